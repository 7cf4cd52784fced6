/*
 * Finds an installation that is already there and turns it into settings or into reasons to refuse
 * the run. An uninstall entry counts only when a setup log can be read in its folder.
 * TakeEarlierChoices overwrites InstallScope with the earlier scope, so ModeProblem can report a
 * conflict only when it is asked before that.
 */
#include "InstallDatas.h"

#include "FileVersion.h"
#include "FolderPaths.h"
#include "Product.h"
#include "SetupLogFile.h"
#include "Text.h"

#include <stdexcept>

namespace {

std::string ScopeText(TInstallScope scope) {
    return scope == TInstallScope::AllUsers ? "for all users" : "for the current user";
}

} // namespace

bool AllowDowngrade = false;

std::optional<TEarlierInstallation> FindEarlierInstallation() {
    // The first usable entry wins: with an installation in both scopes, the one for all users is
    // returned.
    for (TInstallScope scope : {TInstallScope::AllUsers, TInstallScope::CurrentUser}) {
        const std::optional<TUninstallEntry> entry = ReadUninstallEntry(Product::Name, scope);
        // A location without a root would be completed from the current directory by
        // FullFolderPath and could name an unrelated folder.
        if (!entry || RootLength(entry->InstallLocation) == std::string::npos)
            continue;
        // An entry whose folder holds no setup log of ours is no installation that is still there.
        const std::string folder = FullFolderPath(entry->InstallLocation);
        // An elevated run takes no folder that users may change for an installation of its own.
        if (scope == TInstallScope::AllUsers && InstallScope == TInstallScope::AllUsers &&
            !OnlyAdministratorsChange(folder))
            continue;
        TSetupLog log;
        try {
            log = ReadSetupLog(folder);
        } catch (const std::exception&) {
            continue;
        }
        TEarlierInstallation earlier{
            folder,      scope, entry->DisplayVersion, log.StartMenuFolder, false, log.ExtensionAssociated,
            std::nullopt};
        // A start menu folder in the entry marks its recorded choices as usable, and the three are
        // taken together. Without it the log's values stand and Tasks stays unset, which
        // TakeEarlierChoices handles separately.
        if (!entry->StartMenuFolder.empty()) {
            earlier.StartMenuFolder = entry->StartMenuFolder;
            earlier.NoStartMenuFolder = entry->NoStartMenuFolder;
            earlier.Tasks = entry->Tasks;
        }
        return earlier;
    }
    return std::nullopt;
}

std::optional<std::string> FindExistingInstallation() {
    const std::optional<TEarlierInstallation> earlier = FindEarlierInstallation();
    return earlier ? std::optional(earlier->Folder) : std::nullopt;
}

void TakeEarlierChoices(const TEarlierInstallation& Earlier) {
    ProgramFolder = Earlier.Folder.substr(0, Earlier.Folder.size() - 1);
    InstallScope = Earlier.Scope;
    StartMenuFolder = Earlier.StartMenuFolder;
    CreateProgramGroup = !Earlier.NoStartMenuFolder;
    if (!Earlier.Tasks) {
        // Only the file type is in the setup log of an installation that recorded no tasks.
        AssociateExtension = Earlier.ExtensionAssociated;
        return;
    }
    // The list names only the tasks that were chosen, so all three are cleared first; one left out
    // would otherwise keep its present setting.
    for (TTask task : {TTask::DesktopIcon, TTask::Association, TTask::StartPage})
        TaskSetting(task) = false;
    // For "a,b" (size 3) the first pass takes 0 to 1 and the second 2 to 3, where min turns "not
    // found" into the size; start is then 4 and the loop ends. Names that TaskNamed does not know
    // are passed over.
    for (std::size_t start = 0; start <= Earlier.Tasks->size();) {
        const std::size_t end = std::min(Earlier.Tasks->find(',', start), Earlier.Tasks->size());
        if (const std::optional<TTask> task = TaskNamed(Earlier.Tasks->substr(start, end - start)))
            TaskSetting(*task) = true;
        start = end + 1;
    }
}

std::string ModeProblem(const TEarlierInstallation& Earlier) {
    if (Earlier.Scope == InstallScope)
        return {};
    const char* modeSwitch = InstallScope == TInstallScope::AllUsers ? "/ALLUSERS" : "/CURRENTUSER";
    return std::string(Product::Name) + " is installed " + ScopeText(Earlier.Scope) + " in " +
           Earlier.Folder + ". Setup updates an installation only in its own mode: run it without " +
           modeSwitch + ", or uninstall " + Product::Name + " first.";
}

std::string DowngradeProblem(const TEarlierInstallation& Earlier) {
    const std::optional<TVersion> installed = ParseVersion(Earlier.Version);
    const std::optional<TVersion> ours = ParseVersion(ProductVersion);
    // A version that cannot be parsed on either side blocks nothing, nor does an equal one: over
    // an installed 2.1, a 2.0 setup is refused, a 2.1 or 2.2 is not.
    if (AllowDowngrade || !installed || !ours || *installed <= *ours)
        return {};
    return std::string(Product::Name) + " " + Earlier.Version + " is installed in " + Earlier.Folder +
           ", which is newer than this setup's " + ProductVersion +
           ". Setup does not replace a newer version with an older one; start it with /ALLOWDOWNGRADE to "
           "go back to " +
           ProductVersion + ".";
}
