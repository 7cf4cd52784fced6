#pragma once

#include "SetupLogFile.h"

#include <string>
#include <vector>

// Takes back what setup made for the installation that the log describes: the listed files, the
// setup log, the list and the uninstaller at UninstallerPath, the Start Menu links and group, the
// desktop link and the file association when they are still the installation's own, the entry among the
// installed programs, and the folders that are then empty. Never deletes a folder that holds anything, a
// path outside the program folder, or the browser's start page (its old value is unknown).
// Returns what could not be removed, one line each, with the reason.
std::vector<std::string> RemoveInstallation(const TSetupLog& Log, const std::vector<std::string>& Files,
                                            const std::string& UninstallerPath);
