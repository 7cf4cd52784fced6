#pragma once

#include "SetupDigests.h"

#include <string>

// Setup's own files in Folder (ending with "\") against what payload dist put into setup.exe. Each is
// opened at once through one handle that shares neither writing nor deleting, kept until the program
// ends: the license page and the run then read the very files that are checked (HoldForReading).
// Every file's size and the license's digest are checked at once; the archives' blocks, and their indexes,
// as the run reads them (VerifiedInput.h, InflaterPool.h), so that no pass over the archives comes before
// it.
// Raises, before anything is made, for a missing file, one of another size, or a license that differs.
void VerifySetupFiles(const std::string& Folder, const SetupDigests::TRoom& Room);
