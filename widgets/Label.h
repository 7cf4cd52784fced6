#pragma once

#include "Font.h"
#include "WinControl.h"

#include <functional>

// A line of text, transparent over its container's pictures and sized to its text. A real static
// window, so that screen readers and GetWindowText see the text.
class TLabel : public TWinControl {
  public:
    TLabel(TWinContainer* Parent, int Left, int Top, const std::string& Caption, const TFont& Font);

    void SetCaption(const std::string& Caption);

    // When set, the label takes clicks.
    std::function<void()> OnClick;

  protected:
    SIZE DeviceSize() const override;
    void Command(WORD notification) override;
    HBRUSH CtlColor(HDC dc) override;

  private:
    void Fit(const std::string& caption);

    TFont style_;
    SIZE textSize_{};
};
