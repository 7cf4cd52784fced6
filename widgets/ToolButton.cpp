#include "ToolButton.h"

#include "Text.h"
#include "ToolBar.h"

TToolButton::TToolButton(TToolBar* Bar, const std::string& Caption)
    : TButton(Bar, Caption, Bar->Font, BS_OWNERDRAW) {}

bool TToolButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_MOUSEMOVE:
        if (!hot_) {
            hot_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
            TrackMouseEvent(&track);
            InvalidateRect(Handle(), nullptr, FALSE);
        }
        return false;
    case WM_MOUSELEAVE:
        hot_ = false;
        InvalidateRect(Handle(), nullptr, FALSE);
        return false;
    default:
        return TButton::HandleMessage(message, wParam, lParam, result);
    }
}

void TToolButton::DrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT bounds = item.rcItem;
    const bool disabled = item.itemState & ODS_DISABLED;
    const bool pressed = item.itemState & ODS_SELECTED;
    FillRect(dc, &bounds, GetSysColorBrush(COLOR_BTNFACE));
    if (!disabled && (pressed || hot_))
        DrawEdge(dc, &bounds, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);

    const std::string caption = Text();
    RECT text = bounds;
    if (pressed)
        OffsetRect(&text, 1, 1);
    HGDIOBJ old = SelectObject(dc, HFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    const std::wstring wide = Wide(caption);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);

    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        InflateRect(&bounds, -3, -3);
        DrawFocusRect(dc, &bounds);
    }
}
