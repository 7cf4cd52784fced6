#include "Removal.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "FolderPaths.h"
#include "HandleRemoval.h"
#include "InstallAccessories.h"
#include "InstallLayout.h"
#include "NameText.h"
#include "PathChecks.h"
#include "Product.h"
#include "RunSteps.h"
#include "SettingsPlace.h"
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

// Where the walks through the program folder start: the folder for programs of the installation's scope
// when the program folder lies inside it (its empty parents up to there go with it), else the folder
// above it.
std::string ProgramRoot(const std::string& programFolder, TInstallScope scope) {
    const std::string folder = WithoutSeparator(programFolder);
    std::string programs;
    try {
        programs =
            WithSeparator(scope == TInstallScope::AllUsers ? GetProgramFilesDir() : GetUserProgramFilesDir());
    } catch (const std::exception&) {
        // Without such a folder, none holds the program folder.
    }
    return !programs.empty() && folder.size() > programs.size() && StartsWithText(folder, programs)
               ? WithoutSeparator(programs)
               : ParentOf(folder);
}

using TOutcome = THandleRemoval::TOutcome;

class TRemoval {
  public:
    std::vector<std::string> Left;

    // True when the file is gone.
    bool File(THandleRemoval& walk, const std::string& path) { return Reported(path, walk.RemoveFile(path)); }

    // A folder goes only when it is empty and a real folder (not a link to another place).
    bool Folder(THandleRemoval& walk, const std::string& folder) {
        const THandleRemoval::TResult result = walk.RemoveEmptyFolder(folder);
        if (result.Outcome == TOutcome::Refused && result.Error == ERROR_DIR_NOT_EMPTY) {
            Note(folder + ": it holds files that setup did not install");
            return false;
        }
        return Reported(folder, result);
    }

    // The folder, then the parents that setup may have made for it, up to (not including) the walk's root.
    void FolderAndEmptyParents(THandleRemoval& walk, const std::string& folder) {
        const std::string current = WithoutSeparator(folder);
        if (Folder(walk, current))
            EmptyFolders(walk, ParentOf(current));
    }

    // The folder and those above it up to the walk's root, each while it is empty and a real folder; what
    // stays is not reported, since setup may not have made it.
    static void EmptyFolders(THandleRemoval& walk, std::string folder) {
        for (; walk.Below(folder); folder = ParentOf(folder))
            if (walk.RemoveEmptyFolder(folder).Outcome != TOutcome::Gone)
                return;
    }

    // Each line once: the files below one link all meet it.
    void Note(const std::string& line) {
        if (std::find(Left.begin(), Left.end(), line) == Left.end())
            Left.push_back(line);
    }

    // True when the path is gone; otherwise why it stays is noted.
    bool Reported(const std::string& path, const THandleRemoval::TResult& result) {
        switch (result.Outcome) {
        case TOutcome::Gone:
            return true;
        case TOutcome::Refused:
            Note(path + ": " + SystemMessage(result.Error));
            break;
        case TOutcome::StillThere:
            Note(path + ": it is still there after being deleted: another program holds it open, or the "
                        "system refused to remove it");
            break;
        case TOutcome::Link:
            Note(result.Link + ": it is a link to another place; it was left as it is");
            break;
        }
        return false;
    }
};

// The product's sub-folders by their paths with case folded.
using TFolders = std::map<std::string, std::string>;

// True when every file of the product is gone. Folders gets the sub-folders of their names.
bool RemoveProgramFiles(TRemoval& removal, THandleRemoval& program, const TSetupLog& log,
                        const std::vector<std::string>& files, TFolders& folders) {
    bool gone = true;
    for (const std::string& name : files) {
        try {
            CheckEntryName(name);
        } catch (const EArchiveError& error) {
            removal.Note(std::string(error.what()) + " (in the list of installed files; not removed)");
            continue;
        }
        const std::string path = log.ProgramFolder + ToPlatformPath(name);
        const THandleRemoval::TResult result = program.RemoveFile(path);
        // A link planted where a sub-folder was would lead the removal to someone else's file: refused as
        // setup refuses it.
        if (result.Outcome == TOutcome::Link && result.Link != path &&
            result.Link.size() > log.ProgramFolder.size()) {
            removal.Note(LinkRefusal(log.ProgramFolder, result.Link));
            gone = false;
        } else {
            gone = removal.Reported(path, result) && gone;
        }
        ReachedStep("removed");
        for (const std::string& folder : EntryFolderPaths(log.ProgramFolder, name))
            folders.emplace(FoldedCase(folder), folder);
    }
    return gone;
}

// The product's sub-folders, deepest first, each when it is empty; one that holds a file of the user's
// stays and is reported, and so do the folders above it, unreported.
void RemoveSubFolders(TRemoval& removal, THandleRemoval& program, const TFolders& folders) {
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
        if (!removal.Folder(program, folder))
            kept.push_back(folder);
    }
}

// A link goes only when it is still this installation's own: another installation may have taken its
// place since.
void RemoveOwnLink(TRemoval& removal, THandleRemoval& folder, const std::string& link,
                   const std::string& target, const std::string& workingDir) {
    if (GetFileAttributesW(Wide(link).c_str()) != INVALID_FILE_ATTRIBUTES &&
        ShortcutPointsAt(link, target, workingDir))
        removal.File(folder, link);
}

// From where the installation's scope put them: the user's own Start Menu and desktop, or those of all users.
void RemoveLinks(TRemoval& removal, const TSetupLog& log, const std::string& exePath, TInstallScope scope) {
    if (GroupNameProblem(log.StartMenuFolder).empty()) {
        const std::string programs = GetProgramsFolder(scope);
        THandleRemoval menu(programs);
        const std::string group = programs + "\\" + log.StartMenuFolder;
        RemoveOwnLink(removal, menu, group + "\\" + log.ProductName + ".lnk", exePath, log.ProgramFolder);
        RemoveOwnLink(removal, menu, group + "\\" + Layout::UninstallLinkName(log.ProductName) + ".lnk",
                      log.ProgramFolder + Layout::Uninstaller, log.ProgramFolder);
        removal.Folder(menu, group);
    } else {
        removal.Note("The Start Menu folder \"" + log.StartMenuFolder +
                     "\" of the setup log is not a folder name; " + "its links were not removed");
    }
    const std::string desktopFolder = GetDesktopFolder(scope);
    THandleRemoval desktop(desktopFolder);
    RemoveOwnLink(removal, desktop, desktopFolder + "\\" + log.ProductName + ".lnk", exePath,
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

void RemoveUninstallerAndFolder(TRemoval& removal, THandleRemoval& program, const TSetupLog& log,
                                const std::string& uninstallerPath) {
    removal.File(program, uninstallerPath);
    removal.FolderAndEmptyParents(program, log.ProgramFolder);
}

// Setup makes its settings folder below the profiles root or the shared application data, moved to the
// program folder's drive (where the folders up to that drive's root are its own too). Its own levels are
// its maker's folder and its own, which any user may have made in the shared application data first: they
// are removed from the folder above them, where only the system's links may lie on the way.
void RemoveSettingsFolder(TRemoval& removal, const std::string& settings) {
    TSettingsPlace place = DefaultSettingsPlace();
    const bool moved = place.Root.size() >= 3 && place.Root[1] == ':' && settings.size() >= 3 &&
                       settings[1] == ':' && !SameText(place.Root.substr(0, 1), settings.substr(0, 1));
    if (moved) {
        place.Root[0] = settings[0];
        place.Folder[0] = settings[0];
    }
    const bool usual = SameText(settings, place.Folder + "\\");
    if (usual && moved) {
        THandleRemoval drive(settings.substr(0, 3));
        removal.FolderAndEmptyParents(drive, settings);
        return;
    }
    const std::string own = OwnSettingsEnd();
    if (!EndsWithText(settings, own))
        return;
    const std::string above = settings.substr(0, settings.size() - own.size());
    {
        THandleRemoval ownLevels(above);
        if (!usual) {
            removal.Folder(ownLevels, WithoutSeparator(settings));
            return;
        }
        removal.FolderAndEmptyParents(ownLevels, settings);
    }
    // Those above that setup made where the system has none of its own (Wine has no "All Users"); the
    // system's links there end it. Once the walk above has let go of them.
    THandleRemoval profiles(place.Root);
    TRemoval::EmptyFolders(profiles, above);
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
    THandleRemoval program(ProgramRoot(Log.ProgramFolder, Scope));
    // While a file of the product stays, so does every way to find and remove it again.
    TFolders folders;
    if (!RemoveProgramFiles(removal, program, Log, Files, folders))
        return {false, removal.Left};
    RemoveSubFolders(removal, program, folders);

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
    step([&] {
        removal.File(program, Log.ProgramFolder + Layout::SetupLog);
        removal.File(program, Log.ProgramFolder + Layout::FileList);
        if (!DeferUninstaller)
            RemoveUninstallerAndFolder(removal, program, Log, UninstallerPath);
    });
    // With the settings folder go the folders that setup made for it, when they are empty.
    step([&] { RemoveSettingsFolder(removal, Log.SettingsFolder); });
    return {true, removal.Left};
}

std::vector<std::string> RemoveUninstallerAndFolder(const TSetupLog& Log, const std::string& UninstallerPath,
                                                    TInstallScope Scope) {
    TRemoval removal;
    try {
        THandleRemoval program(ProgramRoot(Log.ProgramFolder, Scope));
        // A removal cut short may have left the list beside the uninstaller.
        removal.File(program, Log.ProgramFolder + Layout::FileList);
        RemoveUninstallerAndFolder(removal, program, Log, UninstallerPath);
    } catch (const std::exception& error) {
        removal.Note(error.what());
    }
    return removal.Left;
}
