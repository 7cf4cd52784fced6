#pragma once

#include "WizardPage.h"

// Page 3: where the product goes.
class TFrameDestination : public TWizardPage {
  public:
    explicit TFrameDestination(TWinContainer* Parent);
};
