#pragma once

#include "InstallAccessories.h"

#include <string>

// Follows the journal of a run of setup cut short in Folder (ending with "\"), before setup or the
// uninstaller does anything else there: the run is undone, or of a kept run only its backups go
// (RecoverFiles, StagedFiles.h; Leave as there). For all users, only a journal that no one but an
// administrator could have written is followed, since it moves and deletes files with an
// administrator's rights. Raises a message for the user. Returns whether there was a journal.
bool RecoverInterruptedRun(const std::string& Folder, TInstallScope Scope, const std::string& Leave = {});
