#pragma once

// Everything that describes the one installation this program performs. Process-wide: the pages and
// the installation run read and write these variables directly, on the one user-interface thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "InstallAccessories.h"

class TPicture;

// Optional tasks.
extern bool SetStartPage;
extern bool CreateDesktopIcon;
extern bool AssociateExtension;
extern bool PlayMusic;
// The Start Menu group with its two links; none after /NOICONS.
extern bool CreateProgramGroup;

// The optional tasks by the names that the command line and the installation's record give them.
enum class TTask { DesktopIcon, Association, StartPage };
std::optional<TTask> TaskNamed(const std::string& Name);
// The setting that a task turns on.
bool& TaskSetting(TTask Task);
// The tasks now chosen, by name, separated by commas.
std::string ChosenTaskNames();

extern std::string ProductName;
extern std::string ProgramFolder;
extern std::string SettingsFolder;
extern std::string StartMenuFolder;
extern std::string ExeName;
extern std::string HomePage;
extern std::string Extension;
extern std::string SourceFolder;
extern std::string LicenseFile;
extern std::string CurrentUser;
// This setup's own version, from its version resource ("1.1.0.0"); empty when it carries none.
extern std::string ProductVersion;

// For whom this installation is made, decided once from the process's rights: it chooses the default
// program folder, and where the entry among the installed programs and the file type go.
extern TInstallScope InstallScope;

// A folder (canonical, see CanonicalFolder) that already held other files and that the user agreed to
// install into all the same; the run refuses any other such folder.
extern std::string FolderWithOtherFilesAccepted;

extern const char* const MusicPageAddress;

// The same, and also a special folder of the Programs menu (Startup would start the product at every
// logon), by its name or, for a group that exists, by its long form and where it leads, or a name so
// long that a link's path in the group would not fit.
std::string StartMenuGroupProblem(const std::string& Name);

// The folder's full path as Windows resolves it (".", "..", doubled separators and "/"), the drive letter
// in capitals, ending with "\\".
std::string FullFolderPath(const std::string& Folder);

// The destination folder as the installation uses and records it (FullFolderPath). Raises with the
// reason for a folder that is no full path, is written in a form for programs ("\\?\", "\\.\", "\??\"),
// or holds a name that Windows would alter or refuse.
std::string CanonicalFolder(const std::string& Folder);

// The folder the installation proposes for its scope (without a final "\\").
std::string DefaultProgramFolder();

// An installation of the product that is still there: its entry among the installed programs, of all
// users or of this user, names a folder that holds its setup log. With what it chose, for the next run.
struct TEarlierInstallation {
    std::string Folder; // canonical, ending with "\\"
    TInstallScope Scope = TInstallScope::AllUsers;
    // As its entry shows it; empty when it records none.
    std::string Version;
    std::string StartMenuFolder;
    bool NoStartMenuFolder = false;
    bool ExtensionAssociated = false;
    // The tasks by name, separated by commas; none when the installation did not record them.
    std::optional<std::string> Tasks;
};
std::optional<TEarlierInstallation> FindEarlierInstallation();

// Its folder only.
std::optional<std::string> FindExistingInstallation();

// The earlier installation's folder, mode, Start Menu folder and tasks become the settings' values: an
// upgrade or a repair keeps them unless told otherwise.
void TakeEarlierChoices(const TEarlierInstallation& Earlier);

// Why this run may not go over the earlier installation, or empty when it may: it is installed in the
// other mode; or it is newer than ProductVersion, unless AllowDowngrade.
extern bool AllowDowngrade;
std::string ModeProblem(const TEarlierInstallation& Earlier);
std::string DowngradeProblem(const TEarlierInstallation& Earlier);

// The canonical destination; raises, saying why and what to do, for an empty or unusable folder, the
// Windows folder or one inside it, a drive's or share's root, a shared folder of the system itself
// (Program Files, the 64-bit one too, the profiles, ...), and any folder but that of an existing
// installation. A folder is refused under any of its names: as typed, with its short (8.3) names in full,
// and where it leads through links, junctions and substituted or mapped drives.
std::string CheckedDestination(const std::string& Folder);

// While one lives, the system's folders that CheckedDestination refuses are read by the first check for
// every check until it ends: reading them costs dozens of look-ups, and a silent run checks its
// destination, then, moments later, the run checks it again before anything is made.
class TSystemFoldersRead {
  public:
    TSystemFoldersRead();
    ~TSystemFoldersRead();
    TSystemFoldersRead(const TSystemFoldersRead&) = delete;
    TSystemFoldersRead& operator=(const TSystemFoldersRead&) = delete;
};

// Whether the folder (ending with "\\") holds a setup log of the product that names it.
bool HoldsInstallation(const std::string& Folder);

// Whether the folder (ending with "\\") exists and holds anything, and is neither an installation of the
// product nor the folder of a run of setup cut short.
bool HoldsOtherFiles(const std::string& Folder);

// Whether the folder holds other files, one of which a product file (of the archives in SourceFolder)
// would replace, and the user has not agreed to install into it all the same.
bool NeedsConsentForOtherFiles(const std::string& Folder);

// The question that asks for that agreement (Yes to install all the same).
std::string OtherFilesQuestion(const std::string& Folder);

// The message for one of setup's own files (beside setup.exe) that cannot be opened; call right after
// the failure. A missing one is named with the advice to keep the setup files together.
std::string SetupFileError(const std::string& Path);

struct TButtonState {
    std::string Caption;
    bool Enabled = false;
};

// Element 0 is the Back button, element 1 the Next button.
using TPageButtons = std::array<TButtonState, 2>;

// One row per wizard page; row 0 exists from initialisation and is never shown.
extern std::vector<TPageButtons> PageStates;

// Set by the main window: after a row of PageStates was replaced, and after a complete installation.
extern std::function<void()> OnPageStateChanged;
extern std::function<void()> OnInstalled;

// Set by the main window: how far the installation run is. Done rises to Total, the size of both
// archives together; Status names the file being written, or the step under way after the archives.
// Called up to once per chunk of extracted data: it must return at once when it has nothing to do.
extern std::function<void(std::int64_t Done, std::int64_t Total, const std::string& Status)>
    OnInstallProgress;

// Set by the main window: a file the run must replace is in use or read-only (Message says which and
// ends with "then click Retry."). True to look again, false to give up the run, which then changes
// nothing. Without it the run gives up at once.
extern std::function<bool(const std::string& Message)> OnFileInUse;

// Set by the main window or the silent run: programs started from the program folder hold files the run
// must replace (Programs names them, "Quorvel" or "Quorvel, Helper"). True to close them, which the run
// then does and waits for, before it asks OnFileInUse. Without it, or without CloseApplications, nothing
// is closed.
extern std::function<bool(const std::string& Programs)> OnCloseApplications;
extern bool CloseApplications;
// Those that do not close are ended; those closed are started again after the run, whatever its end.
extern bool ForceCloseApplications;
extern bool RestartApplications;

// The background every page shows; owned by the main window.
extern TPicture* PageBackground;

void InitInstallSettings();
void ReleaseInstallSettings();

int AddPageButtons(const std::string& BackCaption, const std::string& NextCaption, bool BackEnabled,
                   bool NextEnabled);
void SetPageButtons(int Index, const std::string& BackCaption, const std::string& NextCaption,
                    bool BackEnabled, bool NextEnabled);

// The whole installation, from the settings: folders, both archives, the chosen tasks, the program group
// with its two links and setup.log. All or nothing: it stops at the first failure and puts back
// everything it had made or changed, the earlier installation's files byte for byte.
void RunInstallation();

// The bytes of the fourteen-line setup.log that the run writes into ProgramFolder.
std::string SetupLogBytes();
