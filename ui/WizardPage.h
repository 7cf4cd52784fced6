#pragma once

#include "Frame.h"
#include "Image.h"

// One 640x480 page of the wizard, with the page background filling it.
class TWizardPage : public TFrame {
  public:
    explicit TWizardPage(TWinContainer* Parent);

    TImage Image1;

    // Called when the user presses Next on this page; false, or an error, keeps the wizard here.
    virtual bool CheckBeforeNext() { return true; }

    // The control that takes the keyboard focus while the Next button is disabled, if any.
    virtual TWinControl* FocusWithoutNext() { return nullptr; }

  protected:
    void ShowBackground();
};
