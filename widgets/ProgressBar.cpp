#include "ProgressBar.h"

#include <commctrl.h>

TProgressBar::TProgressBar(TWinContainer* Parent, int Left, int Top, int Width, int Height)
    : TWinControl(Parent) {
    SetBounds(Left, Top, Width, Height);
    CreateHandle(PROGRESS_CLASSW, WS_CHILD | WS_VISIBLE, 0);
}

int TProgressBar::Position() const {
    return static_cast<int>(SendMessageW(Handle(), PBM_GETPOS, 0, 0));
}

void TProgressBar::SetPosition(int Position) {
    SendMessageW(Handle(), PBM_SETPOS, Position, 0);
}

void TProgressBar::SetMax(int Max) {
    SendMessageW(Handle(), PBM_SETRANGE32, 0, Max);
}
