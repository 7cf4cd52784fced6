#pragma once

#include "Button.h"

class TToolBar;

// A flat button of a tool bar: only its caption until the mouse is over it or it is pressed.
class TToolButton : public TButton {
  public:
    TToolButton(TToolBar* Bar, const std::string& Caption);

  protected:
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void DrawItem(const DRAWITEMSTRUCT& item) override;

  private:
    bool hot_ = false;
};
