/*
 * Holds a control's bounds, alignment and visibility, and reports changes to the subclass through
 * BoundsChanged and VisibleChanged and to the parent through Realign. A control enters its
 * parent's lists when constructed and leaves them when destroyed, so the parent must outlive it.
 */
#include "Control.h"

#include "Container.h"
#include "Dpi.h"

TControl::TControl(TWinContainer* Parent) : parent_(Parent) {
    if (parent_)
        parent_->Add(this);
}

TControl::~TControl() {
    if (parent_)
        parent_->Remove(this);
}

void TControl::SetBounds(int Left, int Top, int Width, int Height) {
    left_ = Left;
    top_ = Top;
    width_ = Width;
    height_ = Height;
    BoundsChanged();
    if (parent_ && align_ == TAlign::Top)
        parent_->Realign();
}

void TControl::SetAlign(TAlign Align) {
    align_ = Align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetVisible(bool Visible) {
    if (visible_ == Visible)
        return;
    visible_ = Visible;
    // Before Realign, which stacks in the order that this changes.
    if (parent_ && Visible)
        parent_->Shown(this);
    VisibleChanged();
    if (parent_ && align_ == TAlign::Top)
        parent_->Realign();
}

SIZE TControl::DeviceSize() const {
    return {Scale(width_), Scale(height_)};
}

RECT TControl::DeviceRect() const {
    const int x = Scale(left_), y = Scale(top_);
    SIZE size = DeviceSize();
    // The width is the container's current one, whatever width_ says.
    if (align_ == TAlign::Top && parent_) {
        RECT client{};
        GetClientRect(parent_->Handle(), &client);
        size.cx = client.right;
    }
    return {x, y, x + size.cx, y + size.cy};
}
