/*
 * Wraps a system check box that toggles itself on a click: the window holds the state, and the
 * parent container passes clicks and colour requests back here.
 */
#include "CheckBox.h"

TCheckBox::TCheckBox(TWinContainer* Parent, int Left, int Top, int Width, int Height, COLORREF Background)
    : TWinControl(Parent), background_(Background), brush_(CreateSolidBrush(Background)) {
    SetBounds(Left, Top, Width, Height);
    CreateHandle(L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0);
}

bool TCheckBox::Checked() const {
    return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool Checked) {
    SendMessageW(Handle(), BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::Command(WORD notification) {
    if (notification == BN_CLICKED && OnClick)
        OnClick();
}

HBRUSH TCheckBox::CtlColor(HDC dc) {
    // Windows only borrows the returned brush, so brush_ stays its owner.
    SetBkColor(dc, background_);
    return brush_.get();
}
