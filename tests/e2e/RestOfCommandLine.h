#pragma once

#include <windows.h>
#include <cwchar>
#include <string>

// The command line after this program's own name, exactly as given.
inline std::wstring RestOfCommandLine() {
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        line = std::wcschr(line + 1, L'"');
        line = line ? line + 1 : L"";
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}
