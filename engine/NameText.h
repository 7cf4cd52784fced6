#pragma once

#include <string>

// Archive names are stored as bytes in the system code page of the machine that installs them. Inside the
// program they are UTF-8, so that separators and name checks work on characters, never on the bytes of a
// multi-byte code page. Linux, where the archive code is tested, stands in for a Western Windows (code
// page 1252).

// Throws EArchiveError when the bytes are not text in the code page.
std::string NameFromArchive(const std::string& Bytes);

// The name with its case folded as Windows folds file names, so that two names Windows would take for
// one compare equal.
std::string FoldedCase(const std::string& Name);
