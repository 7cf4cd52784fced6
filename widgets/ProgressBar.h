#pragma once

#include "WinControl.h"

// A progress bar from 0 to Max.
class TProgressBar : public TWinControl {
  public:
    TProgressBar(TWinContainer* Parent, int Left, int Top, int Width, int Height);

    int Position() const;
    void SetPosition(int Position);
    void SetMax(int Max);
};
