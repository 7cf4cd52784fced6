#include "winget_manifests.h"

#include "ExitCodes.h"
#include "Product.h"

#include <string_view>

namespace {

constexpr char SchemaVersion[] = "1.6.0";

struct ReturnCode {
    int Code;
    const char* Response;
};

// Each exit code of setup with the winget response that says what it means.
constexpr ReturnCode ReturnCodes[] = {
    {ExitCode::FileInUse, "fileInUse"},
    {ExitCode::BadCommandLine, "invalidParameter"},
    {ExitCode::DiskFull, "diskFull"},
    // winget has no response for missing rights; this one sends the user to their administrator.
    {ExitCode::NeedsElevation, "blockedByPolicy"},
    // Nobody can cancel a run that winget starts: its 1602 is the safe No to a folder that holds a file
    // setup would replace, which the help page explains.
    {ExitCode::Cancelled, "custom"},
    {ExitCode::Failed, "contactSupport"},
    {ExitCode::AnotherRun, "installInProgress"},
    {ExitCode::InstalledElsewhere, "alreadyInstalled"},
    {ExitCode::OtherMode, "alreadyInstalled"},
    {ExitCode::Downgrade, "downgrade"},
};

// A double-quoted scalar, so that a version such as 1.10 or a hash of digits only stays text. The values
// are printable ASCII: only the quote and the backslash need escaping.
std::string Quoted(const std::string& Text) {
    std::string Result = "\"";
    for (const char C : Text) {
        if (C == '"' || C == '\\')
            Result += '\\';
        Result += C;
    }
    return Result + "\"";
}

std::string Header(const char* Type, const WingetPackage& Package) {
    return std::string("# yaml-language-server: $schema=https://aka.ms/winget-manifest.") + Type + "." +
           SchemaVersion + ".schema.json\n\nPackageIdentifier: " + Quoted(Package.Id) +
           "\nPackageVersion: " + Quoted(Package.Version) + "\n";
}

std::string Footer(const char* Type) {
    return std::string("ManifestType: ") + Type + "\nManifestVersion: " + SchemaVersion + "\n";
}

std::string VersionManifest(const WingetPackage& Package) {
    return Header("version", Package) + "DefaultLocale: en-US\n" + Footer("version");
}

// One installer of the zip for one scope: setup installs for all users or for the user alone.
std::string ScopedInstaller(const WingetPackage& Package, const char* Scope, const char* ModeSwitch,
                            const char* Elevation) {
    std::string Text = "  - Architecture: " + Package.Architecture + "\n";
    Text += std::string("    Scope: ") + Scope + "\n";
    Text += "    InstallerUrl: " + Quoted(Package.InstallerUrl) + "\n";
    Text += "    InstallerSha256: " + Quoted(Package.InstallerSha256) + "\n";
    Text += std::string(R"(    InstallerSwitches:
      Silent: /VERYSILENT /SUPPRESSMSGBOXES /NORESTART
      SilentWithProgress: /SILENT /SUPPRESSMSGBOXES /NORESTART
      InstallLocation: /DIR="<INSTALLPATH>"
      Log: /LOG="<LOGPATH>"
      Custom: )") +
            ModeSwitch + "\n";
    if (Elevation)
        Text += std::string("    ElevationRequirement: ") + Elevation + "\n";
    return Text;
}

std::string InstallerManifest(const WingetPackage& Package) {
    std::string Text = Header("installer", Package) + R"(InstallerType: zip
NestedInstallerType: exe
NestedInstallerFiles:
  - RelativeFilePath: setup.exe
InstallModes:
  - interactive
  - silent
  - silentWithProgress
UpgradeBehavior: install
ExpectedReturnCodes:
)";
    for (const auto& [Code, Response] : ReturnCodes) {
        Text +=
            "  - InstallerReturnCode: " + std::to_string(Code) + "\n    ReturnResponse: " + Response + "\n";
        if (std::string_view(Response) == "custom")
            Text += "    ReturnResponseUrl: " + Quoted(Product::HelpAddress) + "\n";
    }
    // The Apps & features entry that setup writes; its key is the product's name.
    Text += "AppsAndFeaturesEntries:\n  - DisplayName: " + Quoted(Product::Name) + "\n";
    Text += "    Publisher: " + Quoted(Product::Maker) + "\n";
    Text += "    DisplayVersion: " + Quoted(Package.Version) + "\n";
    Text += "    ProductCode: " + Quoted(Product::Name) + "\n";
    Text += "    InstallerType: exe\n";
    Text += "Installers:\n";
    Text += ScopedInstaller(Package, "machine", "/ALLUSERS", "elevationRequired");
    Text += ScopedInstaller(Package, "user", "/CURRENTUSER", nullptr);
    return Text + Footer("installer");
}

std::string LocaleManifest(const WingetPackage& Package) {
    std::string Text = Header("defaultLocale", Package) + "PackageLocale: en-US\n";
    Text += "Publisher: " + Quoted(Product::Maker) + "\n";
    Text += "PackageName: " + Quoted(Product::Name) + "\n";
    Text += "License: " + Quoted(Package.License) + "\n";
    Text += "ShortDescription: " +
            Quoted(std::string(Product::Name) + ", the Windows desktop program by " + Product::Maker) + "\n";
    return Text + Footer("defaultLocale");
}

} // namespace

std::vector<std::string> WingetManifestNames(const std::string& Id) {
    return {Id + ".yaml", Id + ".installer.yaml", Id + ".locale.en-US.yaml"};
}

std::vector<WingetManifest> WingetManifests(const WingetPackage& Package) {
    const std::vector<std::string> Names = WingetManifestNames(Package.Id);
    return {{Names[0], VersionManifest(Package)},
            {Names[1], InstallerManifest(Package)},
            {Names[2], LocaleManifest(Package)}};
}
