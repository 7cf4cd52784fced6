#include "InstallDatas.h"

#include "Compression.h"
#include "FolderPaths.h"
#include "InstallAccessories.h"
#include "Product.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

const std::size_t MaxPath = 259;

// Everything that would otherwise make the run create files in the wrong place, refused before anything
// is created.
void CheckSettings() {
    const std::string folder = CheckedDestination(ProgramFolder);
    if (SourceFolder.empty())
        throw std::runtime_error("The folder that holds Setup.dat and Uninstaller.dat is not known.");
    if (SettingsFolder.empty())
        throw std::runtime_error("The settings folder is empty.");
    // The longest path the run makes in the program folder must fit the system's limit: a shell link
    // would otherwise point at a cut path.
    std::string longest;
    for (const std::string& name :
         {std::string("setup.log"), ExeName, std::string("Uninstaller.exe"), std::string("Uninstaller.lst")})
        if (SystemLength(folder + name) > SystemLength(longest))
            longest = folder + name;
    if (const std::size_t length = SystemLength(longest); length > MaxPath)
        throw std::runtime_error("The destination folder is too long: \"" + longest + "\" has " +
                                 std::to_string(length) + " characters, more than " +
                                 std::to_string(MaxPath) + ". Please choose a shorter folder.");
    if (const std::string problem = StartMenuGroupProblem(StartMenuFolder); !problem.empty())
        throw std::runtime_error(problem);
    for (const char* archive : {"Setup.dat", "Uninstaller.dat"}) {
        const std::string path = WithSeparator(SourceFolder) + archive;
        const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            throw std::runtime_error(SetupFileError(path));
        CloseHandle(file);
    }
    // A file of the user's with the name of one of the product's would be replaced, and later removed.
    if (NeedsConsentForOtherFiles(folder))
        throw std::runtime_error(
            "The folder \"" + folder + "\" already holds files that are not from an installation of " +
            ProductName +
            ", and setup would replace any of them that has the name of one of its files. "
            "Please choose an empty folder.");
    ProgramFolder = folder;
}

// The size of the files in the folder (not below it), in KiB, for the list of installed programs.
unsigned long FolderSizeKiB(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Wide(folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    unsigned long long bytes = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            bytes += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return static_cast<unsigned long>((bytes + 1023) / 1024);
}

// The folders the run makes before its files: each with its missing parents. When one cannot be made,
// those made so far are removed again and the first failure is reported with what to do about it.
class TMadeFolders {
  public:
    TMadeFolders() = default;
    TMadeFolders(const TMadeFolders&) = delete;
    TMadeFolders& operator=(const TMadeFolders&) = delete;
    ~TMadeFolders() {
        if (!kept_)
            for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder)
                RemoveDirectoryW(Wide(*folder).c_str());
    }

    // The folder ends with a backslash.
    void Make(const std::string& folder) {
        // The drive, or the server and share of a UNC path, exist or not; only the folders below are made.
        const std::size_t root = RootLength(folder);
        DWORD error = ERROR_SUCCESS;
        for (std::size_t end = folder.find('\\', root == std::string::npos ? 1 : root);
             end != std::string::npos && error == ERROR_SUCCESS; end = folder.find('\\', end + 1)) {
            const std::string part = folder.substr(0, end);
            if (CreateDirectoryW(Wide(part).c_str(), nullptr))
                made_.push_back(part);
            else if (GetLastError() != ERROR_ALREADY_EXISTS)
                error = GetLastError();
        }
        const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        if (error == ERROR_SUCCESS)
            error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
        throw std::runtime_error(
            "Cannot create the folder \"" + folder + "\": " + SystemMessage(error) + ". " +
            (error == ERROR_ACCESS_DENIED ? "Start setup as an administrator, or choose a folder of your own."
                                          : "Please choose another folder."));
    }

    // The run goes on: the folders stay.
    void Keep() { kept_ = true; }

  private:
    std::vector<std::string> made_;
    bool kept_ = false;
};

std::int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

} // namespace

void RunInstallation() {
    CheckSettings();
    SourceFolder = WithSeparator(SourceFolder);
    SettingsFolder = WithSeparator(SettingsFolder);

    // The settings go to the program's drive; a path without a drive letter keeps its own.
    if (HasDrive(ProgramFolder) && HasDrive(SettingsFolder) && SettingsFolder[0] != ProgramFolder[0])
        SettingsFolder[0] = ProgramFolder[0];

    TMadeFolders folders;
    folders.Make(ProgramFolder);
    folders.Make(SettingsFolder);
    folders.Keep();
    WriteSetupLog();

    const std::string setupArchive = SourceFolder + "Setup.dat";
    const std::string uninstallerArchive = SourceFolder + "Uninstaller.dat";
    const std::int64_t setupSize = FileSize(setupArchive);
    const std::int64_t total = setupSize + FileSize(uninstallerArchive);
    auto report = [total](std::int64_t done, const std::string& status) {
        if (OnInstallProgress)
            OnInstallProgress(std::min(done, total), total, status);
    };
    auto extracted = [&report](std::int64_t before) -> TExtractProgress {
        if (!OnInstallProgress)
            return nullptr;
        return [&report, before](std::int64_t consumed, const std::string& name) {
            report(before + consumed, name);
        };
    };
    ExtractArchive(setupArchive, ProgramFolder, extracted(0));
    ExtractArchive(uninstallerArchive, ProgramFolder, extracted(setupSize));

    const std::string exePath = ProgramFolder + ExeName;
    if (SetStartPage) {
        report(total, "Setting the browser's start page");
        SetBrowserStartPage(HomePage);
    }
    if (CreateDesktopIcon) {
        report(total, "Creating the desktop icon");
        CreateDesktopShortcut(exePath, Wide(ProductName));
    }
    if (AssociateExtension) {
        report(total, "Registering the file type");
        RegisterFileAssociation(Extension, exePath, InstallScope);
    }
    report(total, "Creating the Start Menu shortcuts");
    CreateProgramsFolder(StartMenuFolder);
    CreateStartMenuShortcut(ProductName, StartMenuFolder, exePath, ProgramFolder);
    CreateStartMenuShortcut("Uninstall " + ProductName, StartMenuFolder, ProgramFolder + "Uninstaller.exe",
                            ProgramFolder);
    report(total, "Registering the uninstaller");
    const std::string uninstaller = ProgramFolder + "Uninstaller.exe";
    RegisterUninstallEntry(ProductName,
                           {ProductName, Product::Maker, QUORVEL_DISPLAY_VERSION, ProgramFolder,
                            exePath + ",0", "\"" + uninstaller + "\"", FolderSizeKiB(ProgramFolder)},
                           InstallScope);
    report(total, "Writing setup.log");
    WriteSetupLog();

    if (OnInstalled)
        OnInstalled();
    if (PlayMusic)
        ShellOpen(MusicPageAddress);
}
