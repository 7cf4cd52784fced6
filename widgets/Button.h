#pragma once

#include "Font.h"
#include "WinControl.h"

#include <functional>

// A push button.
class TButton : public TWinControl {
  public:
    TButton(TWinContainer* Parent, int Left, int Top, int Width, int Height, const std::string& Caption,
            const TFont& Font);

    std::function<void()> OnClick;

  protected:
    // kind: BS_PUSHBUTTON, or BS_OWNERDRAW for a button that draws itself.
    TButton(TWinContainer* Parent, const std::string& Caption, const TFont& Font, DWORD kind);

    void Command(WORD notification) override;
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
