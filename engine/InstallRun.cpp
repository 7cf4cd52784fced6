#include "InstallDatas.h"

#include "ArchiveError.h"
#include "ClosedPrograms.h"
#include "Compression.h"
#include "DroppedFiles.h"
#include "FileError.h"
#include "FileVersion.h"
#include "FolderPaths.h"
#include "Format.h"
#include "InstallAccessories.h"
#include "InstallLayout.h"
#include "InterruptedRun.h"
#include "KernelHandle.h"
#include "MadeFolders.h"
#include "NativeFiles.h"
#include "Product.h"
#include "RunSteps.h"
#include "SettingsPlace.h"
#include "SetupLogFile.h"
#include "SideBySide.h"
#include "StagedFiles.h"
#include "Text.h"
#include "TextFiles.h"
#include "ThreadSync.h"

#include <windows.h>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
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
    for (const std::string& name : {std::string(Layout::SetupLog), ExeName, std::string(Layout::Uninstaller),
                                    std::string(Layout::FileList)})
        if (SystemLength(folder + name) > SystemLength(longest))
            longest = folder + name;
    if (const std::size_t length = SystemLength(longest); length > MaxPath)
        throw std::runtime_error("The destination folder is too long: \"" + longest + "\" has " +
                                 std::to_string(length) + " characters, more than " +
                                 std::to_string(MaxPath) + ". Please choose a shorter folder.");
    if (const std::string problem = StartMenuGroupProblem(StartMenuFolder);
        CreateProgramGroup && !problem.empty())
        throw std::runtime_error(problem);
    for (const char* archive : {Layout::SetupArchive, Layout::UninstallerArchive})
        OpenSetupFile(WithSeparator(SourceFolder) + archive);
    if (ProductVersion.empty())
        throw std::runtime_error("This setup program carries no version, so it cannot record one.");
    // Never two installations of the product, nor a newer one replaced unasked.
    if (const std::optional<TEarlierInstallation> earlier = FindEarlierInstallation())
        for (const std::string& problem : {ModeProblem(*earlier), DowngradeProblem(*earlier)})
            if (!problem.empty())
                throw std::runtime_error(problem);
    // A file of the user's with the name of one of the product's would be replaced, and later removed.
    if (NeedsConsentForOtherFiles(folder))
        throw std::runtime_error(
            "The folder \"" + folder + "\" already holds files that are not from an installation of " +
            ProductName +
            ", and setup would replace any of them that has the name of one of its files. "
            "Please choose an empty folder.");
    ProgramFolder = folder;
}

// The size of the files in the folder (ending with "\\"), in bytes; its sub-folders go to Inside.
unsigned long long FilesBytes(const std::wstring& folder, std::vector<std::wstring>& inside) {
    WIN32_FIND_DATAW found;
    const UniqueFindHandle search(FindFirstFileW((folder + L"*").c_str(), &found));
    if (!search)
        return 0;
    unsigned long long bytes = 0;
    do {
        const std::wstring name = found.cFileName;
        // The run's own temporary files and backups are gone when it completes.
        if (name == L"." || name == L".." || name.starts_with(L"~qv") ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            inside.push_back(folder + name + L"\\");
        else
            bytes += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileW(search.get(), &found));
    return bytes;
}

// The size of the files in the folder and its sub-folders, in bytes, for the list of installed programs.
// Several folders are read at once: under Wine each listing waits on the system's server.
unsigned long long FolderBytes(const std::wstring& folder) {
    TMutex mutex;
    TConditionVariable changed;
    std::vector<std::wstring> waiting = {folder};
    unsigned reading = 0;
    unsigned long long bytes = 0;
    RunSideBySide(4, 4, [&](std::size_t) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !waiting.empty() || reading == 0; });
            if (waiting.empty())
                return;
            const std::wstring next = std::move(waiting.back());
            waiting.pop_back();
            ++reading;
            lock.unlock();
            std::vector<std::wstring> inside;
            std::exception_ptr error;
            unsigned long long own = 0;
            try {
                own = FilesBytes(next, inside);
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --reading;
            bytes += own;
            waiting.insert(waiting.end(), inside.begin(), inside.end());
            if (error)
                waiting.clear();
            changed.notify_all();
            if (error)
                std::rethrow_exception(error);
        }
    });
    return bytes;
}

unsigned long KiB(unsigned long long bytes) {
    return static_cast<unsigned long>((bytes + 1023) / 1024);
}

// The day as the list of installed programs shows it: YYYYMMDD.
std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return Digits(now.wYear % 10000u, 4) + Digits(now.wMonth % 100u, 2) + Digits(now.wDay % 100u, 2);
}

std::int64_t SetupFileSize(const std::string& path) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(OpenSetupFile(path).get(), &size))
        return 0;
    return size.QuadPart;
}

// What the run changed outside its files, put back in reverse order unless the run completes.
class TUndo {
  public:
    TUndo() = default;
    TUndo(const TUndo&) = delete;
    TUndo& operator=(const TUndo&) = delete;
    ~TUndo() {
        if (kept_)
            return;
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            try {
                (*step)();
            } catch (const std::exception&) {
                // The run's own failure is the one reported; the rest is still put back.
            }
        }
    }
    void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }
    void Keep() { kept_ = true; }

  private:
    std::vector<std::function<void()>> steps_;
    bool kept_ = false;
};

// The file's bytes, or none when there is no such file.
std::optional<std::string> ReadFileIfAny(const std::string& path) {
    if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    return ReadWholeFile(path);
}

// A file as it is now (a link the run is about to save): its bytes, or that there is none.
std::function<void()> SaveFile(const std::string& path) {
    return [path, bytes = ReadFileIfAny(path)] {
        if (bytes)
            WriteWholeFile(path, *bytes);
        else
            DeleteFileW(Wide(path).c_str());
    };
}

// Why the file cannot be replaced now ("... Close it"), or empty. Only a file that exists matters.
std::string ReplaceProblem(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return "The file \"" + path +
               "\" is read-only, so setup cannot replace it. Clear its read-only attribute";
    // Opened to be written and deleted, shared with nobody: what replacing it needs. Writing also tells a
    // running program's file, which the system lets be renamed but never changed.
    UniqueFileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = file ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION && error != ERROR_ACCESS_DENIED)
        return {};
    if (SameText(path, ProgramFolder + ExeName))
        return ProductName + " is running. Close it";
    return "The file \"" + path + "\" is in use by another program. Close that program";
}

// Before any earlier file is replaced: each one can be. A file held for a moment (a virus scanner, a
// search indexer) is looked at again for about two seconds; the programs of the program folder that hold
// one longer are closed, when that is allowed; a file still held is shown to the user, who may close what
// holds it and retry, or give up the run, which takes back the files staged so far.
void CheckFilesCanBeReplaced(const std::vector<std::string>& paths, TClosedPrograms& closed) {
    bool closing = true;
    for (;;) {
        std::string problem;
        for (const std::string& path : paths) {
            problem = ReplaceProblem(path);
            for (int attempt = 0; !problem.empty() && attempt < 10; ++attempt) {
                Sleep(200);
                problem = ReplaceProblem(path);
            }
            if (!problem.empty())
                break;
        }
        if (problem.empty())
            return;
        if (std::exchange(closing, false) && closed.Close(paths))
            continue;
        if (!OnFileInUse || !OnFileInUse(problem + ", then click Retry."))
            throw std::runtime_error(problem + ", then install again.");
    }
}

// What the run stages as a file of its own.
void StageBytes(TStagedFiles& files, const std::string& path, const std::string& bytes) {
    std::FILE* file = files.Stage(path, bytes.size());
    if (!WriteAll(file, bytes.data(), bytes.size()))
        ThrowWriteError(path);
    files.Close();
}

// Where the levels of the settings folder begin that are the product's own: its maker's and its own
// folders, or on another drive than the system's every level, which setup makes there for it.
std::size_t OwnSettingsLevels() {
    const std::string own = OwnSettingsEnd();
    const std::string usual = WithSeparator(DefaultSettingsPlace().Folder);
    if (HasDrive(usual) && HasDrive(SettingsFolder) &&
        !SameText(usual.substr(0, 1), SettingsFolder.substr(0, 1)))
        return RootLength(SettingsFolder);
    if (EndsWithText(SettingsFolder, own))
        return SettingsFolder.size() - own.size() + 1;
    return SettingsFolder.size() - 1;
}

} // namespace

void RunInstallation() {
    CheckSettings();
    SourceFolder = WithSeparator(SourceFolder);
    SettingsFolder = WithSeparator(SettingsFolder);

    // The settings go to the program's drive; a path without a drive letter keeps its own.
    if (HasDrive(ProgramFolder) && HasDrive(SettingsFolder) && SettingsFolder[0] != ProgramFolder[0])
        SettingsFolder[0] = ProgramFolder[0];

    const std::string setupArchive = SourceFolder + Layout::SetupArchive;
    const std::string uninstallerArchive = SourceFolder + Layout::UninstallerArchive;
    // Declared in this order, undone in the reverse one: the run's other changes, its files, its folders.
    TMadeFolders folders(InstallScope);
    folders.Make(ProgramFolder, ProgramFolder.size() - 1, true);
    folders.Make(SettingsFolder, OwnSettingsLevels(), false);
    // A run cut short in the program folder before is undone first, by its journal.
    RecoverInterruptedRun(ProgramFolder, InstallScope);
    // Only an earlier installation of the product's own list names files of the product.
    std::vector<std::string> earlierNames;
    if (HoldsInstallation(ProgramFolder) && FileExists(ProgramFolder + Layout::FileList))
        earlierNames = ReadFileList(ProgramFolder);
    TDroppedFiles dropped(ProgramFolder, std::move(earlierNames));

    // Started again after the files are committed or taken back.
    TClosedPrograms closed;
    TStagedFiles files(ProgramFolder);
    TUndo undo;
    StageBytes(files, ProgramFolder + Layout::SetupLog, SetupLogBytes());

    const std::int64_t setupSize = SetupFileSize(setupArchive);
    const std::int64_t total = setupSize + SetupFileSize(uninstallerArchive);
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
    StageArchive(setupArchive, ProgramFolder, files, extracted(0));
    StageArchive(uninstallerArchive, ProgramFolder, files, extracted(setupSize));
    files.Finish();
    dropped.Remove(files, [&](const std::string& note) { report(total, note); });
    // Links on the way were refused and both archives checked to their ends while they were staged.
    CheckFilesCanBeReplaced(files.Replaced(), closed);
    files.Commit();

    const std::string exePath = ProgramFolder + ExeName;
    // Made side by side, each once its undo is saved: under Wine every link waits for a process of the
    // menu builder, and walking a tree of many folders costs as much.
    std::vector<std::function<void()>> sideSteps;
    // A folder that held nothing before the run holds what it staged: no walk needed.
    unsigned long sizeKiB = 0;
    if (const std::optional<std::uint64_t> bytes = files.FolderBytes())
        sizeKiB = KiB(*bytes);
    else
        sideSteps.push_back([&sizeKiB] { sizeKiB = KiB(FolderBytes(Wide(ProgramFolder))); });
    if (SetStartPage) {
        report(total, "Setting the browser's start page");
        undo.Add(SaveBrowserStartPage());
        SetBrowserStartPage(HomePage);
    }
    if (CreateDesktopIcon) {
        report(total, "Creating the desktop icon");
        undo.Add(SaveFile(GetDesktopFolder(InstallScope) + "\\" + ProductName + ".lnk"));
        sideSteps.push_back([&exePath] { CreateDesktopShortcut(exePath, Wide(ProductName), InstallScope); });
    }
    if (AssociateExtension) {
        report(total, "Registering the file type");
        undo.Add(SaveFileAssociation(Extension, InstallScope));
        RegisterFileAssociation(Extension, exePath, InstallScope);
    }
    if (CreateProgramGroup) {
        report(total, "Creating the Start Menu shortcuts");
        const std::string group = GetProgramsFolder(InstallScope) + "\\" + StartMenuFolder;
        if (GetFileAttributesW(Wide(group).c_str()) == INVALID_FILE_ATTRIBUTES)
            undo.Add([group] { RemoveDirectoryW(Wide(group).c_str()); });
        CreateProgramsFolder(StartMenuFolder, InstallScope);
        for (const std::string& link : {ProductName, Layout::UninstallLinkName(ProductName)})
            undo.Add(SaveFile(group + "\\" + link + ".lnk"));
        sideSteps.push_back([&exePath] {
            CreateStartMenuShortcut(ProductName, StartMenuFolder, exePath, ProgramFolder, InstallScope);
        });
        sideSteps.push_back([] {
            CreateStartMenuShortcut(Layout::UninstallLinkName(ProductName), StartMenuFolder,
                                    ProgramFolder + Layout::Uninstaller, ProgramFolder, InstallScope);
        });
    }
    report(total, "Registering the uninstaller");
    const std::string uninstaller = ProgramFolder + Layout::Uninstaller;
    undo.Add(SaveUninstallEntry(ProductName, InstallScope));
    const TVersion version = ParseVersion(ProductVersion).value_or(TVersion{});
    RunSideBySide(sideSteps.size(), static_cast<unsigned>(sideSteps.size()),
                  [&sideSteps](std::size_t step) { sideSteps[step](); });
    RegisterUninstallEntry(ProductName,
                           {ProductName, Product::Maker, ProductVersion, ProgramFolder, exePath + ",0",
                            "\"" + uninstaller + "\"", sizeKiB,
                            "\"" + uninstaller + "\" /VERYSILENT /SUPPRESSMSGBOXES", Today(),
                            Product::AboutAddress, Product::HelpAddress, version[0], version[1],
                            StartMenuFolder, !CreateProgramGroup, ChosenTaskNames()},
                           InstallScope);
    ReachedStep("registered");
    report(total, "Writing setup.log");
    // Written again, last, so that its time tells when the installation last wrote anything.
    files.Rewrite(ProgramFolder + Layout::SetupLog, SetupLogBytes());

    files.Keep();
    undo.Keep();
    folders.Keep();
    if (OnInstalled)
        OnInstalled();
    if (PlayMusic)
        ShellOpen(MusicPageAddress);
}
