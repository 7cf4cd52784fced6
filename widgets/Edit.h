#pragma once

#include "Font.h"
#include "WinControl.h"

#include <functional>

// A one-line edit box.
class TEdit : public TWinControl {
  public:
    TEdit(TWinContainer* Parent, int Left, int Top, int Width, int Height, const TFont& Font);

    // After every change of the text, typed or set.
    std::function<void()> OnChange;

  protected:
    void Command(WORD notification) override;
};
