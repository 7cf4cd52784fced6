#pragma once

#include "InstallAccessories.h"
#include "SetupLogFile.h"

#include <string>
#include <vector>

// For whom the installation that the log describes was made, from where its entry among the installed
// programs is; without an entry, the user's alone when its folder is in the user's own folder for programs,
// otherwise as this program may act. Raises a message for the user, before anything changes, when it was made
// for all users and this program lacks the rights to remove it.
TInstallScope InstalledScope(const TSetupLog& Log);

struct TRemovalResult {
    // False when a file of the product could not be removed: then nothing else was touched.
    bool FilesRemoved = false;
    // What could not be removed, one line each, with the reason.
    std::vector<std::string> Left;
};

// Takes back what setup made for the installation that the log describes, in the scope it was made
// for. A file or folder counts as gone when its name is, not when its delete succeeded. First the
// listed files; only when every one is gone, the setup log, the list and the uninstaller at
// UninstallerPath, the Start Menu links and group, the desktop link and the file association when
// they are still the installation's own, the entry among the installed programs, and the folders that are
// then empty. So an uninstallation that stops half-way can always be run again. Never deletes a folder
// that holds anything, a path outside the program folder, or the browser's start page (its old value is
// unknown); deletes through handles only (HandleRemoval.h), so that a link found on the way is left as it
// is, with what lies behind it, and named among what stays. With DeferUninstaller the uninstaller and the
// program folder stay, for RemoveUninstallerAndFolder once the program running from there has ended.
TRemovalResult RemoveInstallation(const TSetupLog& Log, const std::vector<std::string>& Files,
                                  const std::string& UninstallerPath, TInstallScope Scope,
                                  bool DeferUninstaller = false);

// The list of files when a removal cut short left it, the uninstaller, and the program folder with the
// empty folders setup made for it; what stays, with why.
std::vector<std::string> RemoveUninstallerAndFolder(const TSetupLog& Log, const std::string& UninstallerPath,
                                                    TInstallScope Scope);
