#include "PendingFile.h"

#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

bool ReplaceWith(const std::string& Source, const std::string& Target) {
#ifdef _WIN32
    // The C library's rename never replaces a file on Windows.
    return MoveFileExA(Source.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(Source.c_str(), Target.c_str()) == 0;
#endif
}
