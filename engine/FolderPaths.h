#pragma once

#include <cstddef>
#include <string>

// Small rules of Windows paths that the installation and the uninstaller share.

// "X:" at its start.
bool HasDrive(const std::string& Path);

// Where the folders below the root begin: after "X:\" or "\\server\share\"; npos for no full path.
std::size_t RootLength(const std::string& Path);

// The folder with one "\" at its end (none added to an empty text).
std::string WithSeparator(std::string Folder);

// Every "/" a "\".
std::string WithBackslashes(std::string Path);

// Whether the text begins with the prefix, or ends with the suffix, case ignored as Windows compares names.
bool StartsWithText(const std::string& Text, const std::string& Prefix);
bool EndsWithText(const std::string& Text, const std::string& Suffix);

// Why a Start Menu group cannot have this name (one folder below the Programs folder), or empty when
// it can: the name alone.
std::string GroupNameProblem(const std::string& Name);
