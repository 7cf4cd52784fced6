#include "ToolBar.h"

#include "ToolButton.h"

TToolBar::TToolBar(TWinContainer* Parent, int Height, int ButtonWidth, int ButtonHeight, const TFont& Font)
    : TWinContainer(Parent, WS_CHILD | WS_VISIBLE, 0), Font(Font), buttonWidth_(ButtonWidth),
      buttonHeight_(ButtonHeight) {
    SetSize(0, Height);
}

void TToolBar::Arrange(std::initializer_list<TToolItem> items) {
    const int top = (Height() - buttonHeight_) / 2;
    int left = 0;
    for (const TToolItem& item : items) {
        if (item.Button) {
            item.Button->SetBounds(left, top, buttonWidth_, buttonHeight_);
            left += buttonWidth_;
        } else {
            left += item.Separator;
        }
    }
}
