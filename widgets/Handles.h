#pragma once

#include "UniqueHandle.h"

#include <windows.h>

struct WindowTraits {
    using Handle = HWND;
    static HWND invalid() noexcept { return nullptr; }
    static void close(HWND window) noexcept { DestroyWindow(window); }
};
using WindowHandle = UniqueHandle<WindowTraits>;

template <typename Object> struct GdiTraits {
    using Handle = Object;
    static Object invalid() noexcept { return nullptr; }
    static void close(Object object) noexcept { DeleteObject(object); }
};
using FontHandle = UniqueHandle<GdiTraits<HFONT>>;
using BitmapHandle = UniqueHandle<GdiTraits<HBITMAP>>;
using BrushHandle = UniqueHandle<GdiTraits<HBRUSH>>;

struct MemoryDcTraits {
    using Handle = HDC;
    static HDC invalid() noexcept { return nullptr; }
    static void close(HDC dc) noexcept { DeleteDC(dc); }
};
using MemoryDc = UniqueHandle<MemoryDcTraits>;

struct IconTraits {
    using Handle = HICON;
    static HICON invalid() noexcept { return nullptr; }
    static void close(HICON icon) noexcept { DestroyIcon(icon); }
};
using IconHandle = UniqueHandle<IconTraits>;

// A screen DC for measuring, released with the object.
class ScreenDc {
  public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ~ScreenDc() { ReleaseDC(nullptr, dc_); }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC get() const { return dc_; }

  private:
    HDC dc_;
};
