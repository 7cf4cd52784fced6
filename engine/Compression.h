#pragma once

#include "ArchiveError.h"

#include <string>

// Extracts every entry of the payload archive at ArchivePath into the existing folder TargetFolder,
// creating or overwriting the files. No folders are created: a sub-folder named by an entry must exist.
// Throws EArchiveError; files written before the failure stay.
void ExtractArchive(const std::string& ArchivePath, const std::string& TargetFolder);
