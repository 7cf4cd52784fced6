#include "FileError.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include "Text.h"

#include <windows.h>
#endif

std::string FileErrorMessage(const char* What, const std::string& Path) {
    const std::string start = std::string(What) + " \"" + Path + "\". ";
#ifdef _WIN32
    // The C library keeps the system's error: its own errno names fewer causes.
    if (const DWORD error = GetLastError())
        return start + SystemMessage(error) + ".";
#endif
    return start + std::strerror(errno);
}
