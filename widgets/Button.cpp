#include "Button.h"

#include "CommonControls.h"

TButton::TButton(TWinContainer* Parent, int Left, int Top, int Width, int Height, const std::string& Caption,
                 const TFont& Font)
    : TButton(Parent, Caption, Font, BS_PUSHBUTTON) {
    SetBounds(Left, Top, Width, Height);
}

TButton::TButton(TWinContainer* Parent, const std::string& Caption, const TFont& Font, DWORD kind)
    : TWinControl(Parent) {
    CreateHandle(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, 0, Caption);
    SetFont(Font);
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
    result = (DefControlSubclassProc(Handle(), message, wParam, lParam) & ~DLGC_UNDEFPUSHBUTTON) |
             DLGC_DEFPUSHBUTTON;
    return true;
}
