#pragma once

#include "UniqueHandle.h"

#include <windows.h>
#include <string>

struct FileTraits {
    using Handle = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE file) noexcept { CloseHandle(file); }
};
using UniqueFileHandle = UniqueHandle<FileTraits>;

// Raises the runtime's text-file message for a system error: "File not found", "Invalid filename", ...
[[noreturn]] void RaiseFileError(DWORD error);
// The same message followed by the file it is about.
[[noreturn]] void RaiseFileError(DWORD error, const std::string& path);

// The whole content of a file; failures raise the text-file messages.
std::string ReadWholeFile(const std::string& path);

// The whole content of one of setup's own files; one that cannot be opened is named (SetupFileError).
std::string ReadSetupFile(const std::string& path);
