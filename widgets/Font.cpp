#include "Font.h"

#include "Dpi.h"

#include <stdexcept>

FontHandle CreateFontFor(const TFontSpec& spec) {
    // A negative height asks for the character height without the internal leading.
    FontHandle font(CreateFontA(-Scale(spec.Height), 0, 0, 0, spec.Bold ? FW_BOLD : FW_NORMAL, FALSE,
                                spec.Underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                spec.Name.c_str()));
    if (!font)
        throw std::runtime_error("Cannot create the font " + spec.Name);
    return font;
}
