#include "Application.h"

#include "Text.h"

#include <exception>

TApplication Application;

std::string ErrorMessageText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

void TApplication::Initialize() {
    // The shell-link object and the shell's folder objects need an apartment on this thread.
    if (!com_)
        com_.emplace();
}

void TApplication::Run() {
    MSG message;
    while (!Terminated && GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
}

void TApplication::Dispatch(MSG& message) {
    // Tab, arrow keys and the space bar move and press as in any dialog.
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root && IsDialogMessageW(root, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void TApplication::Terminate() {
    Terminated = true;
    PostQuitMessage(0);
}

void TApplication::ProcessMessagesWithoutInput() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // System keys stay: Alt+F4 asks to close, which the window may put off.
        const bool keys = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
                          message.message != WM_SYSKEYDOWN && message.message != WM_SYSKEYUP;
        const bool mouse = message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST;
        if (keys || mouse)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TApplication::HandleException() noexcept {
    std::string message;
    try {
        throw;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "Unknown error";
    }
    try {
        MessageBox(ErrorMessageText(message), Title, MB_OK | MB_ICONERROR);
    } catch (...) {
        // Nothing is left to report it with.
    }
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
    if (OnMessageBox)
        return OnMessageBox(Text, Caption, Flags);
    return ::MessageBoxW(GetActiveWindow(), Wide(Text).c_str(), Wide(Caption).c_str(), Flags);
}
