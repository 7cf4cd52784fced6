#pragma once

#include "Font.h"
#include "WinControl.h"

// Read-only text of many lines, wrapped at the right edge, with a vertical scroll bar.
class TMemo : public TWinControl {
  public:
    TMemo(TWinContainer* Parent, int Left, int Top, int Width, int Height, const TFont& Font);

  protected:
    HBRUSH CtlColor(HDC dc) override;
};
