#include "Removal.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "FolderPaths.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "NameText.h"
#include "PathChecks.h"
#include "Product.h"
#include "RunSteps.h"
#include "Text.h"

#include <windows.h>
#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>

namespace {

std::string WithoutSeparator(std::string folder) {
    while (folder.size() > 3 && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::string ParentOf(const std::string& folder) {
    const std::size_t end = folder.find_last_of('\\');
    return end == std::string::npos ? std::string() : folder.substr(0, end);
}

// Setup makes its settings folder below the profiles root or the shared application data, moved to the
// program folder's drive (where the folders up to that drive's root are its own too). Empty when the
// folder is not that one.
std::string SettingsRoot(const std::string& settings) {
    TSettingsPlace place = DefaultSettingsPlace();
    const bool moved = place.Root.size() >= 3 && place.Root[1] == ':' && settings.size() >= 3 &&
                       settings[1] == ':' && !SameText(place.Root.substr(0, 1), settings.substr(0, 1));
    if (moved) {
        place.Root[0] = settings[0];
        place.Folder[0] = settings[0];
    }
    if (!SameText(settings, place.Folder + "\\"))
        return {};
    return moved ? settings.substr(0, 3) : place.Root;
}

class TRemoval {
  public:
    std::vector<std::string> Left;

    // True when the file is gone.
    bool File(const std::string& path) {
        if (DeleteFileW(Wide(path).c_str()))
            return Gone(path);
        return Keep(path, GetLastError());
    }

    // A folder goes only when it is empty and a real folder (not a link to another place).
    bool Folder(const std::string& folder) {
        const DWORD attributes = GetFileAttributesW(Wide(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return true;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return false;
        if (RemoveDirectoryW(Wide(folder).c_str()))
            return Gone(folder);
        const DWORD error = GetLastError();
        if (error == ERROR_DIR_NOT_EMPTY)
            Left.push_back(folder + ": it holds files that setup did not install");
        else
            Keep(folder, error);
        return false;
    }

    // The folder, then the parents that setup may have made for it, up to (not including) root.
    void FolderAndEmptyParents(const std::string& folder, const std::string& root) {
        std::string current = WithoutSeparator(folder);
        if (!Folder(current))
            return;
        const std::string prefix = root.empty() || root.back() == '\\' ? root : root + "\\";
        for (current = ParentOf(current);
             !prefix.empty() && current.size() >= prefix.size() && StartsWithText(current, prefix);
             current = ParentOf(current)) {
            const DWORD attributes = GetFileAttributesW(Wide(current).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
                !RemoveDirectoryW(Wide(current).c_str()) || StillThere(current))
                return;
        }
    }

    void Note(const std::string& line) { Left.push_back(line); }

  private:
    // A delete that succeeds may leave the name: another program holds it open with delete sharing (it
    // goes when that one closes it), or the system refused to remove it (Wine when Linux does).
    static bool StillThere(const std::string& path) {
        if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES)
            return true;
        const DWORD error = GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    }

    // After a delete that succeeded: false, reported, when the path is still there.
    bool Gone(const std::string& path) {
        if (!StillThere(path))
            return true;
        Left.push_back(path +
                       ": it is still there after being deleted: another program holds it open, or the "
                       "system refused to remove it");
        return false;
    }

    // False when the path is still there.
    bool Keep(const std::string& path, DWORD error) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return true;
        Left.push_back(path + ": " + SystemMessage(error));
        return false;
    }
};

// The product's sub-folders by their paths with case folded.
using TFolders = std::map<std::string, std::string>;

// True when every file of the product is gone. Folders gets the sub-folders of their names.
bool RemoveProgramFiles(TRemoval& removal, const TSetupLog& log, const std::vector<std::string>& files,
                        TFolders& folders) {
    bool gone = true;
    for (const std::string& name : files) {
        try {
            CheckEntryName(name);
        } catch (const EArchiveError& error) {
            removal.Note(std::string(error.what()) + " (in the list of installed files; not removed)");
            continue;
        }
        // A link planted where a sub-folder was would lead the removal to someone else's file.
        try {
            CheckNoLinks(log.ProgramFolder, name);
        } catch (const EArchiveError& error) {
            removal.Note(error.what());
            gone = false;
            continue;
        }
        gone = removal.File(log.ProgramFolder + ToPlatformPath(name)) && gone;
        ReachedStep("removed");
        for (const std::string& folder : EntryFolderPaths(log.ProgramFolder, name))
            folders.emplace(FoldedCase(folder), folder);
    }
    return gone;
}

// The product's sub-folders, deepest first, each when it is empty; one that holds a file of the user's
// stays and is reported, and so do the folders above it, unreported.
void RemoveSubFolders(TRemoval& removal, const TFolders& folders) {
    std::vector<std::string> deepestFirst;
    for (const auto& [folded, folder] : folders)
        deepestFirst.push_back(folder);
    // A folder's path is longer than the path of any folder above it.
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::vector<std::string> kept;
    for (const std::string& folder : deepestFirst) {
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const std::string& below) { return StartsWithText(below, folder + "\\"); }))
            continue;
        if (!removal.Folder(folder))
            kept.push_back(folder);
    }
}

// A link goes only when it is still this installation's own: another installation may have taken its
// place since.
void RemoveOwnLink(TRemoval& removal, const std::string& link, const std::string& target,
                   const std::string& workingDir) {
    if (GetFileAttributesW(Wide(link).c_str()) != INVALID_FILE_ATTRIBUTES &&
        ShortcutPointsAt(link, target, workingDir))
        removal.File(link);
}

// From where the installation's scope put them: the user's own Start Menu and desktop, or those of all users.
void RemoveLinks(TRemoval& removal, const TSetupLog& log, const std::string& exePath, TInstallScope scope) {
    if (GroupNameProblem(log.StartMenuFolder).empty()) {
        const std::string group = GetProgramsFolder(scope) + "\\" + log.StartMenuFolder;
        RemoveOwnLink(removal, group + "\\" + log.ProductName + ".lnk", exePath, log.ProgramFolder);
        RemoveOwnLink(removal, group + "\\Uninstall " + log.ProductName + ".lnk",
                      log.ProgramFolder + "Uninstaller.exe", log.ProgramFolder);
        removal.Folder(group);
    } else {
        removal.Note("The Start Menu folder \"" + log.StartMenuFolder +
                     "\" of the setup log is not a folder name; " + "its links were not removed");
    }
    RemoveOwnLink(removal, GetDesktopFolder(scope) + "\\" + log.ProductName + ".lnk", exePath,
                  log.ProgramFolder);
}

void RemoveAssociation(TRemoval& removal, const TSetupLog& log, const std::string& exePath,
                       TInstallScope scope) {
    if (!log.ExtensionAssociated || log.Extension.empty() ||
        log.Extension.find_first_of("\\/") != std::string::npos ||
        !FileAssociationPointsAt(log.Extension, exePath, scope))
        return;
    for (const std::string& key : RemoveFileAssociation(log.Extension, scope))
        removal.Note(key + ": the key holds other keys or cannot be deleted");
}

void RemoveUninstallerAndFolder(TRemoval& removal, const TSetupLog& log, const std::string& uninstallerPath,
                                TInstallScope scope) {
    removal.File(uninstallerPath);
    try {
        removal.FolderAndEmptyParents(log.ProgramFolder, scope == TInstallScope::AllUsers
                                                             ? GetProgramFilesDir()
                                                             : GetUserProgramFilesDir());
    } catch (const std::exception& error) {
        removal.Note(error.what());
    }
}

} // namespace

TInstallScope InstalledScope(const TSetupLog& log) {
    const TInstallScope own = GetInstallScope();
    // Without its entry (a run cut short before the registry reached the disk), an installation in the
    // user's own folder for programs is the user's alone.
    const bool usersOwn = StartsWithText(log.ProgramFolder, WithSeparator(GetUserProgramFilesDir()));
    const TInstallScope installed = FindUninstallEntry(log.ProductName, log.ProgramFolder)
                                        .value_or(usersOwn ? TInstallScope::CurrentUser : own);
    if (installed == TInstallScope::AllUsers && own != TInstallScope::AllUsers)
        throw std::runtime_error(std::string(Product::Name) +
                                 " was installed for all users of this computer, and only an administrator "
                                 "can remove it. Start the uninstaller with \"Run as administrator\", or ask "
                                 "an administrator to remove it.");
    return installed;
}

TRemovalResult RemoveInstallation(const TSetupLog& Log, const std::vector<std::string>& Files,
                                  const std::string& UninstallerPath, TInstallScope Scope,
                                  bool DeferUninstaller) {
    TRemoval removal;
    // While a file of the product stays, so does every way to find and remove it again.
    TFolders folders;
    if (!RemoveProgramFiles(removal, Log, Files, folders))
        return {false, removal.Left};
    RemoveSubFolders(removal, folders);

    const std::string exePath = Log.ProgramFolder + Log.ProductName + ".exe";
    // A step that fails is reported and the others still run.
    auto step = [&removal](auto&& action) {
        try {
            action();
        } catch (const std::exception& error) {
            removal.Note(error.what());
        }
    };
    step([&] { RemoveLinks(removal, Log, exePath, Scope); });
    step([&] { RemoveAssociation(removal, Log, exePath, Scope); });
    // The entry goes only when it is still this installation's own.
    if (FindUninstallEntry(Log.ProductName, Log.ProgramFolder) == Scope &&
        !RemoveUninstallEntry(Log.ProductName, Scope))
        removal.Note("The entry of " + Log.ProductName + " among the installed programs cannot be deleted");
    removal.File(Log.ProgramFolder + "setup.log");
    removal.File(Log.ProgramFolder + FileListName);
    if (!DeferUninstaller)
        RemoveUninstallerAndFolder(removal, Log, UninstallerPath, Scope);
    // With the settings folder go the folders that setup made for it, when they are empty.
    step([&] {
        const std::string settingsRoot = SettingsRoot(Log.SettingsFolder);
        if (!settingsRoot.empty())
            removal.FolderAndEmptyParents(Log.SettingsFolder, settingsRoot);
        else if (EndsWithText(Log.SettingsFolder,
                              std::string("\\") + Product::Maker + "\\" + Log.ProductName + "\\"))
            removal.Folder(WithoutSeparator(Log.SettingsFolder));
    });
    return {true, removal.Left};
}

std::vector<std::string> RemoveUninstallerAndFolder(const TSetupLog& Log, const std::string& UninstallerPath,
                                                    TInstallScope Scope) {
    TRemoval removal;
    RemoveUninstallerAndFolder(removal, Log, UninstallerPath, Scope);
    return removal.Left;
}
