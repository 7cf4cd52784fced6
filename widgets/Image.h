#pragma once

#include "Control.h"
#include "Picture.h"

// A picture placed in a container, drawn as part of the container's background: stretched to the
// image's bounds, or at its own size from the top-left corner. A transparent picture lets the
// background show through wherever it has the colour of its bottom-left pixel.
class TImage : public TControl {
  public:
    TImage(TWinContainer* Parent, int Left, int Top, int Width, int Height);

    void SetPicture(const TPicture& Picture);
    TPicture& Picture() { return picture_; }
    void SetStretch(bool Stretch);
    void SetTransparent(bool Transparent);

    void PaintBackdrop(TBitmap32& canvas) const override;

  protected:
    void BoundsChanged() override;
    void VisibleChanged() override;

  private:
    TPicture picture_;
    bool stretch_ = false;
    bool transparent_ = false;
};
