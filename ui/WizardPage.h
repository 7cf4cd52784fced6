#pragma once

#include "Frame.h"
#include "Image.h"

// One 640x480 page of the wizard, with the page background filling it.
class TWizardPage : public TFrame {
  public:
    explicit TWizardPage(TWinContainer* Parent);

    TImage Image1;

    // Called when the user presses Next on this page; an error keeps the wizard here.
    virtual void CheckBeforeNext() {}

  protected:
    void ShowBackground();
};
