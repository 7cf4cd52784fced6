#include "Font.h"

#include "Dpi.h"
#include "Text.h"

#include <stdexcept>

FontHandle CreateFontFor(const TFont& style) {
    // A negative height asks for the character height without the internal leading.
    FontHandle font(CreateFontW(-Scale(style.Height), 0, 0, 0, style.Bold ? FW_BOLD : FW_NORMAL, FALSE,
                                style.Underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                Wide(style.Name).c_str()));
    if (!font)
        throw std::runtime_error("Cannot create the font " + style.Name);
    return font;
}
