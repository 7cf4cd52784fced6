/*
 * Wraps the system's one-line edit box and turns the change notifications that its parent
 * container passes back into calls of OnChange.
 */
#include "Edit.h"

TEdit::TEdit(TWinContainer* Parent, int Left, int Top, int Width, int Height, const TFont& Font)
    : TWinControl(Parent) {
    SetBounds(Left, Top, Width, Height);
    CreateHandle(L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    SetFont(Font);
    // Paths have no length limit of their own.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

void TEdit::Command(WORD notification) {
    if (notification == EN_CHANGE && OnChange)
        OnChange();
}
