/*
 * Keeps a list of child controls and serves them in three ways: it hands the messages their
 * windows send to the parent back to the child, stacks the top-aligned ones, and composes one
 * background bitmap for its own painting and its children's brushes. A change only drops that
 * bitmap; the next paint or brush request builds it again. Both lists hold the same children
 * without owning them: children_ in order of creation for drawing, alignOrder_ with the last shown
 * first for stacking.
 */
#include "Container.h"

#include "Dib.h"
#include "Pixels.h"

#include <algorithm>
#include <stdexcept>
#include <string>

TWinContainer::TWinContainer(TWinContainer* Parent, DWORD style, DWORD exStyle, HWND owner)
    : TWinControl(Parent) {
    CreateHandle(nullptr, style | WS_CLIPCHILDREN, exStyle | WS_EX_CONTROLPARENT, {}, owner);
}

void TWinContainer::Add(TControl* child) {
    children_.push_back(child);
    alignOrder_.push_back(child);
}

void TWinContainer::Remove(TControl* child) {
    std::erase(children_, child);
    std::erase(alignOrder_, child);
}

void TWinContainer::Shown(TControl* child) {
    std::erase(alignOrder_, child);
    alignOrder_.insert(alignOrder_.begin(), child);
}

// Works in 96-DPI pixels: two visible controls of heights 50 and 30 get the tops 0 and 50. The
// fields are written directly because SetBounds on a top-aligned control would call Realign again
// without end.
void TWinContainer::Realign() {
    int top = 0;
    for (TControl* child : alignOrder_) {
        if (child->align_ != TAlign::Top || !child->visible_)
            continue;
        child->left_ = 0;
        child->top_ = top;
        child->BoundsChanged();
        top += child->height_;
    }
    InvalidateBackdrop();
}

void TWinContainer::InvalidateBackdrop() {
    backdropBrush_.reset();
    backdrop_.reset();
    if (Handle())
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TWinContainer::EnsureBackdrop() {
    RECT client{};
    GetClientRect(Handle(), &client);
    // The client area can be empty, as in a minimised window, but a bitmap needs at least one
    // pixel each way.
    const int width = std::max<LONG>(client.right, 1), height = std::max<LONG>(client.bottom, 1);
    if (backdrop_ && backdropSize_.cx == width && backdropSize_.cy == height)
        return;
    // A COLORREF has red in its low byte, the canvas has blue there: RGB(1, 2, 3) is 0x00030201
    // and becomes 0xFF010203.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    TBitmap32 canvas(width, height,
                     0xFF000000u | GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face));
    // In order of creation, so a later picture covers an earlier one.
    for (const TControl* child : children_)
        if (child->visible_)
            child->PaintBackdrop(canvas);

    BITMAPINFO format = TopDown32(width, height);
    void* bits = nullptr;
    backdrop_.reset(CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!backdrop_ || !bits)
        throw std::runtime_error("Cannot create a bitmap of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels");
    // Rows of 32-bit pixels have no padding and both images start at the top, so one run copies
    // them all.
    std::copy(canvas.Pixels.begin(), canvas.Pixels.end(), static_cast<std::uint32_t*>(bits));
    backdropBrush_.reset(CreatePatternBrush(backdrop_.get()));
    backdropSize_ = {width, height};
}

HBRUSH TWinContainer::BackdropBrush(HDC dc, const TControl& child) {
    EnsureBackdrop();
    const RECT bounds = child.DeviceRect();
    // For a child at device position (20, 30) the origin becomes (-20, -30), so its pixel (0, 0)
    // shows the background's pixel (20, 30). The brush stays the container's and is gone after the
    // next invalidation.
    SetBrushOrgEx(dc, -bounds.left, -bounds.top, nullptr);
    return backdropBrush_.get();
}

void TWinContainer::Paint() {
    // Before BeginPaint, because it can throw and would then leave the painting without its
    // EndPaint.
    EnsureBackdrop();
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    MemoryDc memory(CreateCompatibleDC(dc));
    HGDIOBJ old = SelectObject(memory.get(), backdrop_.get());
    BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, memory.get(), paint.rcPaint.left, paint.rcPaint.top,
           SRCCOPY);
    SelectObject(memory.get(), old);
    EndPaint(Handle(), &paint);
}

bool TWinContainer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_COMMAND:
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            child->Command(HIWORD(wParam));
            result = 0;
            return true;
        }
        return false;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
            if (HBRUSH brush = child->CtlColor(reinterpret_cast<HDC>(wParam))) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        }
        return false;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
        TWinControl* child = FromHandle(header.hwndFrom);
        return child && child != this && child->Notify(header, result);
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (TWinControl* child = FromHandle(item.hwndItem)) {
            child->DrawItem(item);
            result = TRUE;
            return true;
        }
        return false;
    }
    case WM_ERASEBKGND:
        // Claims the erasing as done: Paint covers the whole invalid area, and erasing first would
        // flicker.
        result = 1;
        return true;
    case WM_PAINT:
        Paint();
        result = 0;
        return true;
    case WM_SIZE:
        Realign();
        return false;
    default:
        return false;
    }
}
