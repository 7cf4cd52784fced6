/*
 * Gives Windows handles owner types that free them with the call their kind needs: a brush by
 * DeleteObject, a memory DC by DeleteDC.
 */
#pragma once

#include "UniqueHandle.h"

#include <windows.h>

using WindowHandle = UniqueHandle<NullHandleTraits<HWND, DestroyWindow>>;
using FontHandle = UniqueHandle<NullHandleTraits<HFONT, DeleteObject>>;
using BitmapHandle = UniqueHandle<NullHandleTraits<HBITMAP, DeleteObject>>;
using BrushHandle = UniqueHandle<NullHandleTraits<HBRUSH, DeleteObject>>;
using MemoryDc = UniqueHandle<NullHandleTraits<HDC, DeleteDC>>;
using IconHandle = UniqueHandle<NullHandleTraits<HICON, DestroyIcon>>;

// The screen's DC, for measuring: ScreenDc screen(GetDC(nullptr)).
struct ScreenDcTraits {
    using Handle = HDC;
    static HDC invalid() noexcept { return nullptr; }
    // A DC from GetDC is released, not deleted, with the same null window.
    static void close(HDC dc) noexcept { ReleaseDC(nullptr, dc); }
};
using ScreenDc = UniqueHandle<ScreenDcTraits>;
