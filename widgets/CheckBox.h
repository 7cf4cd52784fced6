#pragma once

#include "Handles.h"
#include "WinControl.h"

#include <functional>

// A check box without text of its own, on a plain background colour.
class TCheckBox : public TWinControl {
  public:
    TCheckBox(TWinContainer* Parent, int Left, int Top, int Width, int Height, COLORREF Background);

    bool Checked() const;
    // Changes the box without a click event.
    void SetChecked(bool Checked);

    // After the user changed the box.
    std::function<void()> OnClick;

  protected:
    void Command(WORD notification) override;
    HBRUSH CtlColor(HDC dc) override;

  private:
    COLORREF background_;
    BrushHandle brush_;
};
