/*
 * Turns a finished distribution into a winget package: a zip of its files, and manifests that
 * carry the zip's hash. CheckWingetOptions judges the arguments alone; WingetFacts reads the setup
 * program and holds it against the version asked for, and its result is what WingetFiles and
 * WriteWingetPackage take. These two derive the file names in the same way, so the names listed
 * are the names written as long as both get the same identifier and facts.
 */
#include "winget_package.h"

#include "ArchiveError.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "Product.h"
#include "StdioFile.h"
#include "setup_digests.h"
#include "usage_error.h"
#include "winget_manifests.h"
#include "zip_writer.h"

#include <algorithm>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxIdLength = 128, MaxIdPartLength = 32, MaxIdParts = 8, MaxUrlLength = 2048;
constexpr std::size_t MinLicenseLength = 3, MaxLicenseLength = 512;

bool IsPrintableAscii(char C) {
    return C >= 0x20 && C < 0x7f;
}

bool IsIdCharacter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' || C == '_';
}

bool IsPackageIdentifier(std::string_view Id) {
    if (Id.size() > MaxIdLength)
        return false;
    std::size_t Parts = 0;
    // The bound includes Id.size() so that a trailing dot shows as an empty part: in "A." the
    // second pass starts at 2 and fails. "A.B" moves Start from 0 to 2 to 4 and counts 2 parts.
    // When no dot follows, find gives npos and substr stops at the end of Id.
    for (std::size_t Start = 0; Start <= Id.size(); ++Parts) {
        const std::string_view Part = Id.substr(Start, Id.find('.', Start) - Start);
        if (Part.empty() || Part.size() > MaxIdPartLength ||
            !std::all_of(Part.begin(), Part.end(), IsIdCharacter))
            return false;
        Start += Part.size() + 1;
    }
    return Parts >= 2 && Parts <= MaxIdParts;
}

bool IsInstallerUrl(const std::string& Url) {
    // The length of the scheme, or 0 for neither of the two. An address that is nothing but its
    // scheme is refused by the size comparison.
    const std::size_t Scheme = Url.starts_with("https://") ? 8 : Url.starts_with("http://") ? 7 : 0;
    return Scheme > 0 && Url.size() > Scheme && Url.size() <= MaxUrlLength &&
           std::all_of(Url.begin(), Url.end(), [](char C) { return IsPrintableAscii(C) && C != ' '; });
}

std::string ZipName(const PeFacts& Setup) {
    return std::string(Product::Name) + "-" + VersionText(Setup.Version) + ".zip";
}

// The payload archives are zlib streams already: deflating them again would only cost time.
bool IsCompressed(const std::string& Name) {
    return Name.ends_with(".dat");
}

// The license's name as winget shows it: the text's first line when it can be one (printable ASCII of the
// length the schema allows), else "Proprietary".
std::string LicenseName(const std::string& Path) {
    UniqueFile Input(OpenFile(Path, "rb"));
    if (!Input)
        ThrowFileError("Cannot open file", Path);
    // The 8 bytes beyond the limit leave room for a byte order mark and let an overlong line show
    // as such: of 520 bytes read, 517 remain without the mark, still more than 512.
    std::string Line(MaxLicenseLength + 8, '\0');
    Line.resize(std::fread(Line.data(), 1, Line.size(), Input.get()));
    if (std::ferror(Input.get()))
        throw EArchiveError("Stream read error");
    // The mark is not ASCII, so leaving it in would turn every license that starts with one into
    // "Proprietary".
    if (Line.starts_with("\xEF\xBB\xBF"))
        Line.erase(0, 3);
    // Text without a line end gives npos, for which erase would throw; the minimum makes it erase
    // nothing instead.
    Line.erase(std::min(Line.find_first_of("\r\n"), Line.size()));
    Line.erase(0, std::min(Line.find_first_not_of(' '), Line.size()));
    // For a line that is empty by now, npos + 1 wraps round to 0, and nothing is erased.
    Line.erase(Line.find_last_not_of(' ') + 1);
    const bool Fits = Line.size() >= MinLicenseLength && Line.size() <= MaxLicenseLength &&
                      std::all_of(Line.begin(), Line.end(), IsPrintableAscii);
    return Fits ? Line : "Proprietary";
}

} // namespace

void CheckWingetOptions(const WingetOptions& Options) {
    if (!IsPackageIdentifier(Options.Id))
        throw UsageError{"the winget package identifier must be like Publisher.Package: 2 to 8 parts "
                         "separated by dots, each of 1 to 32 letters, digits, \"-\" or \"_\", and 128 "
                         "characters at most, not \"" +
                         Options.Id + "\""};
    if (Options.InstallerUrl && !IsInstallerUrl(*Options.InstallerUrl))
        throw UsageError{"the zip's address must start with http:// or https:// and be printable ASCII "
                         "without spaces, 2048 characters at most, not \"" +
                         *Options.InstallerUrl + "\""};
}

fs::path WingetFolder(const fs::path& Out) {
    return Out.parent_path() / PathOf(TextOf(Out.filename()) + "-winget");
}

PeFacts WingetFacts(const WingetOptions& Options, const std::string& SetupPath) {
    PeFacts Facts = ReadPeFacts(SetupPath);
    // Compared as parsed versions, not as text. Without a version in the options, the program's
    // own is taken as it is.
    if (Options.Version && ParseVersion(*Options.Version) != Facts.Version)
        throw EArchiveError("The winget package was asked for version " + *Options.Version + ", but \"" +
                            SetupPath + "\" is version " + VersionText(Facts.Version) +
                            ": the manifests describe the setup.exe they install");
    return Facts;
}

std::vector<std::string> WingetFiles(const std::string& Id, const PeFacts& Setup) {
    std::vector<std::string> Names = WingetManifestNames(Id);
    Names.insert(Names.begin(), ZipName(Setup));
    return Names;
}

void WriteWingetPackage(const WingetOptions& Options, const PeFacts& Setup, const fs::path& Folder,
                        const std::vector<std::string>& Distribution, const fs::path& License) {
    std::vector<ZipMember> Members;
    for (const std::string& Name : Distribution)
        Members.push_back({Name, Folder / PathOf(Name), !IsCompressed(Name)});
    const std::string Zip = TextOf(Folder / PathOf(ZipName(Setup)));
    // The zip has to be finished before FileSha256 reads it below, since the manifests record the
    // hash of the file as it is downloaded.
    WriteZip(Zip, Members);

    const WingetPackage Package{
        Options.Id,         VersionText(Setup.Version),
        Setup.Architecture, Options.InstallerUrl.value_or("https://example.invalid/" + ZipName(Setup)),
        FileSha256(Zip),    LicenseName(TextOf(License))};
    for (const WingetManifest& Manifest : WingetManifests(Package))
        WriteWholeFile(TextOf(Folder / PathOf(Manifest.Name)), Manifest.Text);
}
