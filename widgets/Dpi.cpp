#include "Dpi.h"

#include "Handles.h"

int ScreenDpi() {
    // The program is system-DPI aware: the value is fixed for the life of the process.
    static const int dpi = [] {
        const ScreenDc screen(GetDC(nullptr));
        int value = GetDeviceCaps(screen.get(), LOGPIXELSY);
        return value > 0 ? value : 96;
    }();
    return dpi;
}

int Scale(int pixels) {
    return MulDiv(pixels, ScreenDpi(), 96);
}
