#pragma once

#include "WizardPage.h"

// Page 4: the Start Menu group.
class TFrameStartMenu : public TWizardPage {
  public:
    explicit TFrameStartMenu(TWinContainer* Parent);
};
