#pragma once

#include "WizardPage.h"

// Page 6: ready to install; Next starts the installation run.
class TFrameReady : public TWizardPage {
  public:
    explicit TFrameReady(TWinContainer* Parent);
};
