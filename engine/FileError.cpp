#include "FileError.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include "Text.h"

#include <windows.h>
#endif

std::string FileErrorMessage(const char* What, const std::string& Path) {
    const std::string Start = std::string(What) + " \"" + Path + "\". ";
#ifdef _WIN32
    // The C library keeps the system's error: its own errno names fewer causes.
    if (const DWORD Error = GetLastError())
        return Start + SystemMessage(Error) + ".";
#endif
    return Start + std::strerror(errno);
}
