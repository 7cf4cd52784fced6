#pragma once

#include "WizardPage.h"

// Page 7: while the installation runs.
class TFrameInstalling : public TWizardPage {
  public:
    explicit TFrameInstalling(TWinContainer* Parent);
};
