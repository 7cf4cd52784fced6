#pragma once

#include "Handles.h"

#include <commctrl.h>
#include <string>

// A font by name and character height in 96-DPI pixels.
struct TFont {
    std::string Name;
    int Height = 0;
    bool Bold = false;
    bool Underline = false;
    // CLR_DEFAULT: the system's window-text colour.
    COLORREF Color = CLR_DEFAULT;

    COLORREF TextColor() const { return Color == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : Color; }
};

FontHandle CreateFontFor(const TFont& style);
