#pragma once

#include "UniqueHandle.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

struct StdioFileTraits {
    using Handle = std::FILE*;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle File) noexcept { std::fclose(File); }
};
using UniqueFile = UniqueHandle<StdioFileTraits>;

// Positions are 64-bit so that archives above 2 GiB work on every platform.
inline bool SeekRelative(std::FILE* File, std::int64_t Offset) {
#ifdef _WIN32
    return _fseeki64(File, Offset, SEEK_CUR) == 0;
#else
    return fseeko(File, static_cast<off_t>(Offset), SEEK_CUR) == 0;
#endif
}

inline std::int64_t TellPosition(std::FILE* File) {
#ifdef _WIN32
    return _ftelli64(File);
#else
    return ftello(File);
#endif
}

// "Cannot open file" style message with the operating system's reason; call right after the failure.
inline std::string FileErrorMessage(const char* What, const std::string& Path) {
    const int Error = errno;
    return std::string(What) + " \"" + Path + "\". " + std::strerror(Error);
}
