#include "PendingFile.h"

#include <cerrno>
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif

bool ReplaceWith(const std::string& Source, const std::string& Target) {
#ifdef _WIN32
    // The C library's rename never replaces a file on Windows.
    if (MoveFileExA(Source.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION ? EACCES : EIO;
    return false;
#else
    return std::rename(Source.c_str(), Target.c_str()) == 0;
#endif
}
