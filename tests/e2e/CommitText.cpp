// Enters text into the focused edit box of the window in front, titled as given, the way an input method
// or an on-screen keyboard delivers what was composed: committed Unicode characters (VK_PACKET), whatever
// the keyboard's layout. Exit status 1 when that window is not in front or its focus is in no edit box.
//   commit_text TITLE TEXT
#include "Text.h"
#include "WideArguments.h"

#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, std::size(name));
    return name;
}

std::wstring TitleOf(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, std::size(title));
    return title;
}

} // namespace

int main() {
    const std::vector<std::wstring> arguments = WideArguments();
    if (arguments.size() != 2) {
        std::fputs("usage: commit_text TITLE TEXT\n", stderr);
        return 2;
    }
    const std::wstring& title = arguments[0];
    const std::wstring& text = arguments[1];

    // The characters go to whichever window has the keyboard: only to the box that was meant.
    HWND front = GetForegroundWindow();
    if (!front || TitleOf(front) != title) {
        std::printf("the window in front is \"%s\", not \"%s\"\n",
                    Narrow(front ? TitleOf(front) : L"").c_str(), Narrow(title).c_str());
        return 1;
    }
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &thread) || !thread.hwndFocus ||
        GetAncestor(thread.hwndFocus, GA_ROOT) != front ||
        lstrcmpiW(ClassOf(thread.hwndFocus).c_str(), L"Edit") != 0) {
        std::printf("the focus of \"%s\" is in no edit box\n", Narrow(title).c_str());
        return 1;
    }

    // Each UTF-16 unit pressed and released; a character outside the basic plane is its two surrogates.
    std::vector<INPUT> inputs;
    for (const wchar_t unit : text)
        for (const DWORD flags : {DWORD{KEYEVENTF_UNICODE}, DWORD{KEYEVENTF_UNICODE | KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = unit;
            input.ki.dwFlags = flags;
            inputs.push_back(input);
        }
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) {
        std::printf("%u of %zu key events sent: %s\n", sent, inputs.size(),
                    SystemMessage(GetLastError()).c_str());
        return 3;
    }
    return 0;
}
