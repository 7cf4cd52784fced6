// Tries what another program of the user might do to a file that setup has checked: open it for writing,
// delete it, rename it. Prints one line per attempt and ends with the number of attempts that succeeded.
//   try_change PATH

#include "Text.h"
#include "WideArguments.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace {

int Report(const char* what, bool done) {
    std::printf("%s: %s\n", what,
                done ? "done" : ("refused (" + SystemMessage(GetLastError()) + ")").c_str());
    return done ? 1 : 0;
}

} // namespace

int main() {
    const std::vector<std::wstring> arguments = WideArguments();
    if (arguments.size() != 1) {
        std::fputs("usage: try_change PATH\n", stderr);
        return 100;
    }
    const std::wstring& path = arguments[0];
    int succeeded = 0;
    succeeded +=
        Report("open for writing",
               static_cast<bool>(UniqueFileHandle(CreateFileW(
                   path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))));
    succeeded += Report("delete", DeleteFileW(path.c_str()) != 0);
    succeeded += Report("rename", MoveFileW(path.c_str(), (path + L".moved").c_str()) != 0);
    return succeeded;
}
