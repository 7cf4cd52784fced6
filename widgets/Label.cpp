#include "Label.h"

#include "Container.h"
#include "Text.h"

#include <algorithm>

TLabel::TLabel(TWinContainer* Parent, int Left, int Top, const std::string& Caption, const TFont& Font)
    : TWinControl(Parent), style_(Font) {
    SetBounds(Left, Top, 0, 0);
    // Never wrapped: a word that does not fit would go to a second line, below the window.
    CreateHandle(L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0, Caption);
    SetFont(Font);
    Fit(Caption);
}

// The static paints its new text at once, within its bounds: they are set first.
void TLabel::SetCaption(const std::string& Caption) {
    Fit(Caption);
    SetText(Caption);
}

void TLabel::Fit(const std::string& caption) {
    const ScreenDc screen(GetDC(nullptr));
    HGDIOBJ old = SelectObject(screen.get(), HFont());
    RECT text{};
    const std::wstring wide = Wide(caption);
    DrawTextW(screen.get(), wide.c_str(), static_cast<int>(wide.size()), &text,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.get(), &metrics);
    SelectObject(screen.get(), old);
    textSize_ = {text.right, std::max<LONG>(text.bottom, metrics.tmHeight)};
    // Moving the window repaints whatever it uncovers.
    BoundsChanged();
}

SIZE TLabel::DeviceSize() const {
    return textSize_;
}

void TLabel::Command(WORD notification) {
    if (notification == STN_CLICKED && OnClick)
        OnClick();
}

HBRUSH TLabel::CtlColor(HDC dc) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, style_.TextColor());
    return Parent()->BackdropBrush(dc, *this);
}
