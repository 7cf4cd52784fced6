#pragma once

#include "Font.h"

// The wizard's fonts and colours.

// The main window's font, also the license text's.
inline TFont MainFont() {
    return {"MS Sans Serif", 10};
}

inline TFont TitleFont() {
    return {"Arial", 27, false, false, RGB(0, 0, 0)};
}

inline TFont BodyFont(int height) {
    return {"Arial", height};
}

inline TFont LinkFont() {
    return {"Arial", 17, true, true, RGB(0, 0, 255)};
}

inline TFont ControlFont(bool bold = false) {
    return {"MS Sans Serif", 13, bold};
}

const COLORREF CheckBoxColor = RGB(192, 220, 192);
