#pragma once

#include "WizardPage.h"

// Page 8: the end; Next ("Finish") ends the program.
class TFrameComplete : public TWizardPage {
  public:
    explicit TFrameComplete(TWinContainer* Parent);
};
