#include "Memo.h"

TMemo::TMemo(TWinContainer* Parent, int Left, int Top, int Width, int Height, const TFont& Font)
    : TWinControl(Parent) {
    SetBounds(Left, Top, Width, Height);
    CreateHandle(L"EDIT",
                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                     ES_READONLY,
                 WS_EX_CLIENTEDGE);
    SetFont(Font);
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

// Read-only is not disabled: the text stays on the window colour.
HBRUSH TMemo::CtlColor(HDC dc) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}
