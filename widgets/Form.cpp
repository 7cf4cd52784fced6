/*
 * Builds top-level windows of two kinds, main window and dialog, and runs a form modally.
 * ShowModal has its own message loop, which ends once a handler, or HandleMessage on a dialog's
 * close box, sets ModalResult to something other than 0. HandleMessage also restores the keyboard
 * focus on activation and ends the application when a main form is destroyed.
 */
#include "Form.h"

#include "Application.h"
#include "Dpi.h"

namespace {

DWORD StyleOf(TFormKind kind) {
    return kind == TFormKind::Main ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_CAPTION | WS_SYSMENU;
}

DWORD ExStyleOf(TFormKind kind) {
    return kind == TFormKind::Main ? 0 : WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
}

} // namespace

TForm::TForm(const std::string& Caption, const TFont& Font, TFormKind Kind, HWND Owner)
    : TWinContainer(nullptr, StyleOf(Kind), ExStyleOf(Kind), Owner), Font(Font), kind_(Kind) {
    SetText(Caption);
}

void TForm::SetClientSize(int Width, int Height) {
    RECT window{0, 0, Scale(Width), Scale(Height)};
    // Grows the rectangle outwards by the frame: with borders of 8, a client width of 400 gives
    // left -8 and right 408, so the window is 416 wide.
    AdjustWindowRectEx(&window, GetWindowLongW(Handle(), GWL_STYLE), FALSE,
                       GetWindowLongW(Handle(), GWL_EXSTYLE));
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetScreenPosition(int Left, int Top) {
    SetWindowPos(Handle(), nullptr, Scale(Left), Scale(Top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOnScreen() {
    RECT work{}, window{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(Handle(), &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    // The work area need not start at 0, as with a taskbar on the left, so its corner is added.
    // From 0 to 1920, a window 800 wide goes to 560.
    SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetIcon(int resourceId) {
    auto load = [resourceId](int width, int height) {
        return IconHandle(static_cast<HICON>(LoadImageW(
            GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, width, height, 0)));
    };
    bigIcon_ = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    smallIcon_ = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    // The window uses these handles without owning them, so the members must keep the icons alive.
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
}

int TForm::ShowModal() {
    HWND owner = GetWindow(Handle(), GW_OWNER);
    if (owner)
        EnableWindow(owner, FALSE);
    // Cleared first, as the result of an earlier run would end the loop at once.
    ModalResult = 0;
    Show();
    SetActiveWindow(Handle());
    MSG message;
    bool quit = false;
    while (ModalResult == 0) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            quit = true;
            break;
        }
        Application.Dispatch(message);
    }
    // The owner comes back before the form goes, so that it is the window activated next.
    if (owner)
        EnableWindow(owner, TRUE);
    Hide();
    // This loop has taken WM_QUIT out of the queue; posting it again lets the loop outside end
    // too.
    if (quit)
        PostQuitMessage(static_cast<int>(message.wParam));
    return ModalResult;
}

void TForm::DoCreate(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        Application.HandleException();
    }
}

bool TForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_ACTIVATE:
        // Keyboard focus comes back to where it was, or to the first control that takes it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            lastFocus_ = GetFocus();
        } else if (!HIWORD(wParam)) {
            // The high word is set while the window is minimised. The remembered control may have
            // been destroyed, hidden or disabled since, hence the checks before it gets the focus.
            HWND focus = lastFocus_ && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_) &&
                                 IsWindowEnabled(lastFocus_)
                             ? lastFocus_
                             : GetNextDlgTabItem(Handle(), nullptr, FALSE);
            ::SetFocus(focus ? focus : Handle());
        }
        result = 0;
        return true;
    case WM_CLOSE:
        if (OnCloseQuery && !OnCloseQuery()) {
            result = 0;
            return true;
        }
        // Left to the default handling, which destroys the window and so leads to WM_DESTROY
        // below.
        if (kind_ == TFormKind::Main)
            return false;
        // The dialog's window is kept: ShowModal sees the value, leaves its loop and hides the
        // form.
        ModalResult = IDCANCEL;
        result = 0;
        return true;
    case WM_DESTROY:
        if (kind_ == TFormKind::Main)
            Application.Terminate();
        return false;
    default:
        return TWinContainer::HandleMessage(message, wParam, lParam, result);
    }
}
