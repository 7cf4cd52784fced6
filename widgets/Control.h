#pragma once

#include <windows.h>

class TWinContainer;
struct TBitmap32;

enum class TAlign { None, Top };

// Anything placed in a container. Bounds are in 96-DPI pixels, relative to the container's client area.
class TControl {
  public:
    explicit TControl(TWinContainer* Parent);
    virtual ~TControl();
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    TWinContainer* Parent() const { return parent_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int Left, int Top, int Width, int Height);
    void SetSize(int Width, int Height) { SetBounds(left_, top_, Width, Height); }

    // Top-aligned controls are stacked from the container's top, the one shown last first, and span its
    // width.
    TAlign Align() const { return align_; }
    void SetAlign(TAlign Align);

    bool Visible() const { return visible_; }
    void SetVisible(bool Visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // Where the control is on the screen's pixels, in the container's client coordinates.
    RECT DeviceRect() const;

    // Draws the control into its container's background (pictures); windows draw themselves.
    virtual void PaintBackdrop(TBitmap32&) const {}

  protected:
    // For a control whose window is made hidden.
    void StartHidden() { visible_ = false; }

    virtual SIZE DeviceSize() const;
    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}

  private:
    friend class TWinContainer;
    TWinContainer* parent_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::None;
    bool visible_ = true;
};
