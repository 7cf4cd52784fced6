#pragma once

#include "Font.h"

// The wizard's fonts and colours.

// The main window's font, also the license text's.
inline TFontSpec MainFont() {
    return {"MS Sans Serif", 10};
}

inline TFontSpec TitleFont() {
    return {"Arial", 27, false, false, RGB(0, 0, 0)};
}

inline TFontSpec BodyFont(int height) {
    return {"Arial", height};
}

inline TFontSpec LinkFont() {
    return {"Arial", 17, true, true, RGB(0, 0, 255)};
}

inline TFontSpec ControlFont(bool bold = false) {
    return {"MS Sans Serif", 13, bold};
}

const COLORREF CheckBoxColor = RGB(192, 220, 192);
