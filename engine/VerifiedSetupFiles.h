#pragma once

#include "SetupDigests.h"

#include <string>

// Setup's own files in Folder (ending with "\") against the digests that payload dist put into setup.exe.
// Each is opened at once through one handle that shares neither writing nor deleting, kept until the
// program ends: the license page and the run then read the very files that are checked (HoldForReading).
// The license is checked at once; both archives on a thread of their own, while the splash is shown.
// Raises, before anything is made, for a missing license or archive or a license that differs.
void StartVerifyingSetupFiles(const std::string& Folder, const SetupDigests::Digests& Expected);

// Waits for the check of the archives; raises, naming the first file that differs, every time it is
// called after such a check. Does nothing when no check was started (the kit's setup.exe).
void FinishVerifyingSetupFiles();
