#include "Form.h"

#include "Application.h"
#include "Dpi.h"

TForm::TForm(const std::string& Caption, const TFontSpec& Font, bool MainForm)
    : TWinContainer(nullptr, WS_OVERLAPPEDWINDOW, 0), Font(Font), mainForm_(MainForm) {
    SetText(Caption);
}

void TForm::SetClientSize(int Width, int Height) {
    RECT window{0, 0, Scale(Width), Scale(Height)};
    AdjustWindowRectEx(&window, GetWindowLongA(Handle(), GWL_STYLE), FALSE,
                       GetWindowLongA(Handle(), GWL_EXSTYLE));
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOnScreen() {
    RECT work{}, window{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(Handle(), &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetIcon(int resourceId) {
    auto load = [resourceId](int width, int height) {
        return IconHandle(static_cast<HICON>(LoadImageA(
            GetModuleHandleA(nullptr), MAKEINTRESOURCEA(resourceId), IMAGE_ICON, width, height, 0)));
    };
    bigIcon_ = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    smallIcon_ = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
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
            HWND focus = lastFocus_ && IsChild(Handle(), lastFocus_) && IsWindowVisible(lastFocus_)
                             ? lastFocus_
                             : GetNextDlgTabItem(Handle(), nullptr, FALSE);
            ::SetFocus(focus ? focus : Handle());
        }
        result = 0;
        return true;
    case WM_DESTROY:
        if (mainForm_)
            Application.Terminate();
        return false;
    default:
        return TWinContainer::HandleMessage(message, wParam, lParam, result);
    }
}
