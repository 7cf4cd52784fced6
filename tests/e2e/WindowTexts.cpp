// Prints what a screen reader would find in the top-level window of a given title: one line per child
// window, "<class> <enabled> <visible> <text>", tab-separated, in UTF-8. Exit status 1 when there is no
// such window.
#include "Text.h"
#include "WideArguments.h"

#include <windows.h>
#include <cstdio>

namespace {

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    wchar_t name[64] = {}, text[512] = {};
    GetClassNameW(child, name, std::size(name));
    // An edit box keeps its text itself, which only it can answer from another process; the others'
    // texts are the system's to give.
    DWORD_PTR length = 0;
    if (lstrcmpiW(name, L"Edit") != 0 ||
        !SendMessageTimeoutW(child, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                             SMTO_ABORTIFHUNG, 2000, &length))
        GetWindowTextW(child, text, std::size(text));
    std::printf("%s\t%d\t%d\t%s\n", Narrow(name).c_str(), IsWindowEnabled(child) ? 1 : 0,
                IsWindowVisible(child) ? 1 : 0, Narrow(text).c_str());
    return TRUE;
}

} // namespace

int main() {
    const std::vector<std::wstring> arguments = WideArguments();
    if (arguments.size() != 1) {
        std::fputs("usage: window_texts TITLE\n", stderr);
        return 2;
    }
    HWND window = FindWindowW(nullptr, arguments[0].c_str());
    if (!window)
        return 1;
    EnumChildWindows(window, PrintChild, 0);
    return 0;
}
