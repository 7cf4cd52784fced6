#include "Button.h"

#include <commctrl.h>

TButton::TButton(TWinContainer* Parent, int Left, int Top, int Width, int Height, const std::string& Caption,
                 const TFontSpec& Font)
    : TWinControl(Parent), font_(CreateFontFor(Font)) {
    SetBounds(Left, Top, Width, Height);
    CreateHandle("BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, Caption);
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

TButton::TButton(TWinContainer* Parent, const std::string& Caption, const TFontSpec& Font, DWORD kind)
    : TWinControl(Parent), font_(CreateFontFor(Font)) {
    CreateHandle("BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 0, Caption);
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
}

void TButton::Command(WORD notification) {
    if (notification == BN_CLICKED && OnClick)
        OnClick();
}

bool TButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message != WM_GETDLGCODE)
        return TWinControl::HandleMessage(message, wParam, lParam, result);
    // Outside a dialog box nothing makes the focused button the default: claim it, so that Enter
    // presses the button that has the focus, as in a dialog box.
    result =
        (DefSubclassProc(Handle(), message, wParam, lParam) & ~DLGC_UNDEFPUSHBUTTON) | DLGC_DEFPUSHBUTTON;
    return true;
}
