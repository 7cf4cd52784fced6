/*
 * Ties a stdio stream to an owner that closes it, and gives 64-bit tell and seek one spelling on
 * every platform.
 */
#pragma once

#include "FileError.h"
#include "UniqueHandle.h"

#include <cstdint>
#include <cstdio>

struct StdioFileTraits {
    using Handle = std::FILE*;
    static Handle invalid() noexcept { return nullptr; }
    // The result of fclose is dropped, so a failed last flush shows only to a caller that flushes
    // first.
    static void close(Handle file) noexcept { std::fclose(file); }
};
using UniqueFile = UniqueHandle<StdioFileTraits>;

// Positions are 64-bit so that archives above 2 GiB work on every platform.
inline std::int64_t TellPosition(std::FILE* File) {
#ifdef _WIN32
    return _ftelli64(File);
#else
    return ftello(File);
#endif
}

inline bool SeekFile(std::FILE* File, std::uint64_t Position) {
#ifdef _WIN32
    return _fseeki64(File, static_cast<std::int64_t>(Position), SEEK_SET) == 0;
#else
    return fseeko(File, static_cast<off_t>(Position), SEEK_SET) == 0;
#endif
}
