#pragma once

#include "WizardPage.h"

// Page 5: the optional tasks.
class TFrameAdditional : public TWizardPage {
  public:
    explicit TFrameAdditional(TWinContainer* Parent);
};
