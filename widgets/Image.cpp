/*
 * Draws a picture into its container's background instead of a window of its own: a change drops
 * the composed background, and PaintBackdrop is called when it is next built.
 */
#include "Image.h"

#include "Container.h"
#include "Dpi.h"

TImage::TImage(TWinContainer* Parent, int Left, int Top, int Width, int Height) : TControl(Parent) {
    // Needs a parent that is not null, since this already reaches it through BoundsChanged.
    SetBounds(Left, Top, Width, Height);
}

void TImage::SetPicture(const TPicture& Picture) {
    picture_ = Picture;
    Parent()->InvalidateBackdrop();
}

void TImage::SetStretch(bool Stretch) {
    stretch_ = Stretch;
    Parent()->InvalidateBackdrop();
}

void TImage::SetTransparent(bool Transparent) {
    transparent_ = Transparent;
    Parent()->InvalidateBackdrop();
}

void TImage::BoundsChanged() {
    Parent()->InvalidateBackdrop();
}

void TImage::VisibleChanged() {
    Parent()->InvalidateBackdrop();
}

void TImage::PaintBackdrop(TBitmap32& canvas) const {
    if (picture_.Empty())
        return;
    const RECT bounds = DeviceRect();
    // Unstretched, a picture 100 pixels wide is drawn 150 wide at 144 DPI.
    const int width = stretch_ ? bounds.right - bounds.left : Scale(picture_.Width());
    const int height = stretch_ ? bounds.bottom - bounds.top : Scale(picture_.Height());
    DrawOver(canvas, picture_.Rendered(width, height, transparent_),
             {bounds.left, bounds.top, bounds.right, bounds.bottom});
}
