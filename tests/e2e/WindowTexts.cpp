// Prints what a screen reader would find in the top-level window of a given title: one line per child
// window, "<class> <enabled> <visible> <text>", tab-separated. Exit status 1 when there is no such window.
#include <windows.h>
#include <cstdio>

namespace {

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
    char name[64] = {}, text[512] = {};
    GetClassNameA(child, name, sizeof name);
    // An edit box keeps its text itself, which only it can answer from another process; the others'
    // texts are the system's to give.
    DWORD_PTR length = 0;
    if (lstrcmpiA(name, "Edit") != 0 ||
        !SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                             2000, &length))
        GetWindowTextA(child, text, sizeof text);
    std::printf("%s\t%d\t%d\t%s\n", name, IsWindowEnabled(child) ? 1 : 0, IsWindowVisible(child) ? 1 : 0,
                text);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: window_texts TITLE\n", stderr);
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    if (!window)
        return 1;
    EnumChildWindows(window, PrintChild, 0);
    return 0;
}
