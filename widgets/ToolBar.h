#pragma once

#include "Container.h"
#include "Font.h"

#include <initializer_list>

class TToolButton;

// One place in a tool bar: a button, or a blank separator of a given width.
struct TToolItem {
    TToolItem(int SeparatorWidth) : Separator(SeparatorWidth) {}
    TToolItem(TToolButton& Button) : Button(&Button) {}
    int Separator = 0;
    TToolButton* Button = nullptr;
};

// A flat strip of buttons of one size, laid out left to right.
class TToolBar : public TWinContainer {
  public:
    TToolBar(TWinContainer* Parent, int Height, int ButtonWidth, int ButtonHeight, const TFont& Font);

    void Arrange(std::initializer_list<TToolItem> items);

    const TFont Font;

  private:
    int buttonWidth_;
    int buttonHeight_;
};
