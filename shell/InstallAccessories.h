#pragma once

// The program's dealings with the Windows shell and registry: folder and account lookups, and the
// actions that change the user's desktop environment. Strings are 8-bit text in the system code page.

#include <functional>
#include <optional>
#include <string>
#include <vector>

enum TShellFolderKind {
    sfDesktop = 0,
    sfStartMenu = 1,
    sfPrograms = 2,
    sfStartup = 3,
    sfPersonal = 4,
    sfAppData = 5,
    sfFonts = 6,
    sfSendTo = 7,
    sfRecent = 8,
    sfFavorites = 9,
    sfCache = 10,
    sfCookies = 11,
    sfHistory = 12,
    sfNetHood = 13,
    sfPrintHood = 14,
    sfTemplates = 15,
    sfLocalAppData = 16,
    sfWindows = 17,
    sfSystem = 18,
    sfTemp = 19,
    sfSystemDrive = 20,
    sfProgramFiles = 21,
    sfCommonFiles = 22,
    sfConfigPath = 23,
    sfDevicePath = 24,
    sfMediaPath = 25,
    sfWallPaperDir = 26,
};

// Lookups. Registry keys are only read: a lookup never creates or changes anything.
std::string GetShellFolder(TShellFolderKind Kind);
std::string GetProfilesRoot();
std::string GetProgramFilesDir();
// The 64-bit Program Files and Common Files folders of 64-bit Windows, ending with "\\", which a 32-bit
// program's own lookups give as the x86 ones; those the system does not record are left out.
std::vector<std::string> GetNativeProgramFilesDirs();
std::string GetCurrentUserName();
bool IsAdministrator();
// The machine's shared application data (ProgramData), ending with "\\".
std::string GetCommonAppDataFolder();
// The user's own folder for programs installed for them alone (%LOCALAPPDATA%\Programs), ending with "\\".
std::string GetUserProgramFilesDir();
// Whether this process has the elevated token of a split pair (User Account Control on): the desktop's
// own programs then run unelevated, as the same administrator or as the user who asked one to confirm.
// A token of its own (UAC off, the built-in Administrator, the system) leaves the desktop's shell with
// the rights this run has anyway.
bool ElevatedAboveTheDesktop();
// Whether this process can show a window to a person: not in a service's window station or session 0,
// and with a display (Wine without one makes no window).
bool HasInteractiveDesktop();
// The running program's own file, and its folder ending with "\\".
std::string GetOwnProgramPath();
std::string GetOwnProgramFolder();

// For whom an installation is made: all users (Program Files, the machine's registry) or the user alone
// (their own folders and registry).
enum class TInstallScope { AllUsers, CurrentUser };

// All users when this process's Administrators membership is in force: under User Account Control only
// an elevated administrator's is, without it every administrator's. Everyone else installs for
// themselves.
TInstallScope GetInstallScope();

// Actions. Registry failures raise "Failed to set data for '<value>'" or "Failed to create key <key>".

// The links go where the scope's users see them: for the user alone into the user's own Start Menu and
// desktop, for all users into the Start Menu and desktop that every user's show (FOLDERID_CommonPrograms,
// FOLDERID_PublicDesktop).

// Creates the program group under the scope's Start Menu Programs folder (one level). True when the
// Programs folder itself does not exist.
bool CreateProgramsFolder(const std::string& FolderName, TInstallScope Scope = TInstallScope::CurrentUser);

// Saves <Programs>\<FolderName>\<LinkName>.lnk. Raises "Cannot create the shortcut "<path>": <reason>."
// when it cannot, for example when the group folder does not exist.
void CreateStartMenuShortcut(const std::string& LinkName, const std::string& FolderName,
                             const std::string& TargetPath, const std::string& WorkingDir,
                             TInstallScope Scope = TInstallScope::CurrentUser);

// Saves <desktop>\<LinkName>.lnk, working in the target's folder; raises like CreateStartMenuShortcut.
void CreateDesktopShortcut(const std::string& TargetPath, const std::wstring& LinkName,
                           TInstallScope Scope = TInstallScope::CurrentUser);

// For all users under HKEY_CLASSES_ROOT; for the user alone under their own Software\Classes.
void RegisterFileAssociation(const std::string& Extension, const std::string& ExePath, TInstallScope Scope);
void SetBrowserStartPage(const std::string& Address);

// What a run's registry step changes, saved before it: calling the result puts it back (all or
// nothing). Raises like the steps.
std::function<void()> SaveFileAssociation(const std::string& Extension, TInstallScope Scope);
std::function<void()> SaveBrowserStartPage();
std::function<void()> SaveUninstallEntry(const std::string& KeyName, TInstallScope Scope);

// Makes a folder for an installation for all users, protected from its creation on: its owner the
// administrators, only the system and administrators may change it and what it holds, users may read and
// run; nothing inherited from the folder above, where every user may be allowed to write. As
// CreateDirectoryW: false with the system's error. A drive that keeps no access lists ignores the list.
bool CreateFolderForAllUsers(const std::string& Folder);

// Whether only administrative accounts may change the folder: its owner, and everyone allowed any right
// to change it or what it holds, is the system, the administrators, TrustedInstaller, or the account of
// this run when it runs as an administrator in force.
bool OnlyAdministratorsChange(const std::string& Folder);

// The same for the rights that let one delete or rename what the folder holds (a drive's root lets
// every user add folders, but no one remove those of others).
bool OnlyAdministratorsRemoveFrom(const std::string& Folder);

// A program that runs, by its process and its program file.
struct TRunningProgram {
    unsigned long ProcessId = 0;
    std::string Image;
};

// The programs started from Folder (ending with "\\") that hold any of Files open, as the Restart Manager
// names them; where it names none (Wine's never does), every program started from Folder.
std::vector<TRunningProgram> ProgramsHolding(const std::vector<std::string>& Files,
                                             const std::string& Folder);

// Asks each program to close as the Restart Manager would (the end of its session, then WM_CLOSE, to each
// of its windows on this desktop), waits up to PatienceMs for them all, and ends those still running when
// Force. Returns those that still run.
std::vector<TRunningProgram> ClosePrograms(const std::vector<TRunningProgram>& Programs, bool Force,
                                           unsigned long PatienceMs);

// Starts the program again in Folder, without waiting for it; a failure is ignored.
void StartProgram(const std::string& Image, const std::string& Folder);

// Opens a file, program or web address through the shell; a target that cannot be opened is ignored.
// An elevated run of an administrator whose desktop runs unelevated asks that desktop's Explorer, so that
// what opens has the rights of the person at the desktop; without an Explorer it opens only a web
// address, with the rights of a standard user, and never anything with its own.
void ShellOpen(const std::string& Target);

// The product's entry among the installed programs ("Apps & features"), under
// Software\Microsoft\Windows\CurrentVersion\Uninstall\<KeyName> of HKEY_LOCAL_MACHINE for all users or of
// HKEY_CURRENT_USER for the user alone. Like the file type, it is in the 64-bit registry view from the
// 32-bit program too, so that both programs find the same entry.
struct TUninstallEntry {
    std::string DisplayName;
    std::string Publisher;
    std::string DisplayVersion;
    std::string InstallLocation;
    std::string DisplayIcon;
    std::string UninstallString;
    unsigned long EstimatedSizeKiB = 0;
    // The command that removes it with no person present; none when empty.
    std::string QuietUninstallString;
    // The day of the installation, as YYYYMMDD.
    std::string InstallDate;
    std::string URLInfoAbout;
    std::string HelpLink;
    unsigned long VersionMajor = 0;
    unsigned long VersionMinor = 0;
    // What the installation chose, which a later run of setup keeps: the Start Menu folder, whether there
    // is none, and the optional tasks by name. An entry of an earlier setup has no folder here: it recorded
    // none of them.
    std::string StartMenuFolder;
    bool NoStartMenuFolder = false;
    std::string Tasks;
};
void RegisterUninstallEntry(const std::string& KeyName, const TUninstallEntry& Entry, TInstallScope Scope);

// The entry in the scope's key, as far as it holds the values above; none without one.
std::optional<TUninstallEntry> ReadUninstallEntry(const std::string& KeyName, TInstallScope Scope);

// The InstallLocation of the entry in the scope's key; empty without one.
std::string GetUninstallEntryLocation(const std::string& KeyName, TInstallScope Scope);

// For whom the installation in InstallLocation was made, from where its entry is; none without an entry.
std::optional<TInstallScope> FindUninstallEntry(const std::string& KeyName,
                                                const std::string& InstallLocation);

// What the uninstaller needs to take back what the installation made.

// The scope's Start Menu Programs folder and desktop folder, without a trailing "\".
std::string GetProgramsFolder(TInstallScope Scope = TInstallScope::CurrentUser);
std::string GetDesktopFolder(TInstallScope Scope = TInstallScope::CurrentUser);

// Whether a shell link starts TargetPath in WorkingDir, as the shortcuts of the installation do. A shell
// that keeps a link's path only in the code page (Wine) gives it back with the letters the page lacks
// replaced: such a path counts when it differs only there and the working directory, kept in UTF-16,
// is exact.
bool ShortcutPointsAt(const std::string& LinkPath, const std::string& TargetPath,
                      const std::string& WorkingDir);

// Whether the extension's file type is the one RegisterFileAssociation made for this program.
bool FileAssociationPointsAt(const std::string& Extension, const std::string& ExePath, TInstallScope Scope);

// Deletes the keys RegisterFileAssociation made, deepest first, never a key that holds others, and tells
// the shell. Returns the keys that are left.
std::vector<std::string> RemoveFileAssociation(const std::string& Extension, TInstallScope Scope);

// True when the entry is gone (or was never there).
bool RemoveUninstallEntry(const std::string& KeyName, TInstallScope Scope);
