#include "FileError.h"

#include "ArchiveError.h"

#include <cerrno>
#include <cstring>
#ifdef _WIN32
#include "Text.h"

#include <windows.h>
#endif

std::string FileErrorMessage(const char* What, const std::string& Path) {
    // Read before anything else runs that may change them.
    const int cError = errno;
#ifdef _WIN32
    const DWORD error = GetLastError();
#endif
    const std::string start = std::string(What) + " \"" + Path + "\". ";
#ifdef _WIN32
    // The C library keeps the system's error: its own errno names fewer causes.
    if (error)
        return start + SystemMessage(error) + ".";
#endif
    return start + std::strerror(cError);
}

unsigned long LastFileError() {
#ifdef _WIN32
    return GetLastError();
#else
    return static_cast<unsigned long>(errno);
#endif
}

std::string SystemReason(unsigned long Code) {
#ifdef _WIN32
    return SystemMessage(Code);
#else
    return std::strerror(static_cast<int>(Code));
#endif
}

bool IsDiskFull(unsigned long Code) {
#ifdef _WIN32
    return Code == ERROR_DISK_FULL || Code == ERROR_HANDLE_DISK_FULL;
#else
    return Code == ENOSPC || Code == EDQUOT;
#endif
}

void ThrowFileError(const char* What, const std::string& Path) {
    const unsigned long code = LastFileError();
    throw EArchiveError(FileErrorMessage(What, Path), code, Path, true);
}

void ThrowWriteError(const std::string& Path) {
    throw EArchiveError("Stream write error", LastFileError(), Path);
}

std::string ErrorForLog(const std::exception& Error) {
    const auto* system = dynamic_cast<const ESystemError*>(&Error);
    if (!system || system->MessageNamesFile() || (system->Path().empty() && !system->SystemCode()))
        return Error.what();
    const std::string reason =
        system->SystemCode() ? SystemReason(system->SystemCode()) : "no reason given by the system";
    if (system->Path().empty())
        return std::string(Error.what()) + ": " + reason;
    return std::string(Error.what()) + ": \"" + system->Path() + "\": " + reason;
}
