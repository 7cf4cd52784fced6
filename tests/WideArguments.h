#pragma once

#include "KernelHandle.h"

#include <windows.h>
#include <shellapi.h>
#include <string>
#include <vector>

// A test program's arguments after its own name, in UTF-16, which keeps any letters.
inline std::vector<std::wstring> WideArguments() {
    int count = 0;
    const UniqueLocalMemory held(CommandLineToArgvW(GetCommandLineW(), &count));
    const auto arguments = static_cast<wchar_t**>(held.get());
    if (!arguments || count < 1)
        return {};
    return {arguments + 1, arguments + count};
}
