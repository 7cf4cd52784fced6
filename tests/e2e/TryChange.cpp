// Tries what another program of the user might do to a file that setup has checked: open it for writing,
// delete it, rename it. Prints one line per attempt and ends with the number of attempts that succeeded.
//   try_change PATH

#include "Text.h"

#include <windows.h>
#include <cstdio>
#include <shellapi.h>
#include <string>

namespace {

int Report(const char* what, bool done) {
    std::printf("%s: %s\n", what,
                done ? "done" : ("refused (" + SystemMessage(GetLastError()) + ")").c_str());
    return done ? 1 : 0;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count != 2) {
        std::fputs("usage: try_change PATH\n", stderr);
        return 100;
    }
    const std::wstring path = arguments[1];
    LocalFree(arguments);
    int succeeded = 0;
    const HANDLE written =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    succeeded += Report("open for writing", written != INVALID_HANDLE_VALUE);
    if (written != INVALID_HANDLE_VALUE)
        CloseHandle(written);
    succeeded += Report("delete", DeleteFileW(path.c_str()) != 0);
    succeeded += Report("rename", MoveFileW(path.c_str(), (path + L".moved").c_str()) != 0);
    return succeeded;
}
