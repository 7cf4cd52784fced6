#pragma once

#include "UniqueHandle.h"

#include <windows.h>

using WindowHandle = UniqueHandle<NullHandleTraits<HWND, DestroyWindow>>;
using FontHandle = UniqueHandle<NullHandleTraits<HFONT, DeleteObject>>;
using BitmapHandle = UniqueHandle<NullHandleTraits<HBITMAP, DeleteObject>>;
using BrushHandle = UniqueHandle<NullHandleTraits<HBRUSH, DeleteObject>>;
using MemoryDc = UniqueHandle<NullHandleTraits<HDC, DeleteDC>>;
using IconHandle = UniqueHandle<NullHandleTraits<HICON, DestroyIcon>>;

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
