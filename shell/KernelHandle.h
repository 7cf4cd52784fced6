#pragma once

#include "UniqueHandle.h"

#include <windows.h>

// A kernel object's handle (process, thread, token, mutex) that CloseHandle closes; null when none.
using UniqueKernelHandle = UniqueHandle<NullHandleTraits<HANDLE, CloseHandle>>;

// Memory the system allocated for the caller (security descriptors, argument lists), freed by LocalFree.
using UniqueLocalMemory = UniqueHandle<NullHandleTraits<void*, LocalFree>>;
