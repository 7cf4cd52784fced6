#pragma once

#include <windows.h>
#include <shlobj.h>
#include <string>

// The path of one of the shell's known folders, as the system gives it; empty when it has none.
std::string KnownFolderPath(REFKNOWNFOLDERID Id);
