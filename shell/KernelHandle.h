#pragma once

#include "UniqueHandle.h"

#include <windows.h>
#include <objbase.h>

// A kernel object's handle (process, thread, token, mutex) that CloseHandle closes; null when none.
using UniqueKernelHandle = UniqueHandle<NullHandleTraits<HANDLE, CloseHandle>>;

// A file or folder opened by CreateFileW, whose "no handle" value is INVALID_HANDLE_VALUE.
struct FileTraits {
    using Handle = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE file) noexcept { CloseHandle(file); }
};
using UniqueFileHandle = UniqueHandle<FileTraits>;

// Memory the system allocated for the caller (security descriptors, argument lists), freed by LocalFree.
using UniqueLocalMemory = UniqueHandle<NullHandleTraits<void*, LocalFree>>;

// Memory that COM and the shell allocated for the caller (names, item lists), freed by CoTaskMemFree.
using UniqueTaskMemory = UniqueHandle<NullHandleTraits<void*, CoTaskMemFree>>;

// A search through a folder's names (FindFirstFileW), ended by FindClose.
struct FindTraits {
    using Handle = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(HANDLE search) noexcept { FindClose(search); }
};
using UniqueFindHandle = UniqueHandle<FindTraits>;
