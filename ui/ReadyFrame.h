#pragma once

#include "Label.h"
#include "WizardPage.h"

// Page 6: ready to install; Next ("Install") starts the installation run.
class TFrameReady : public TWizardPage {
  public:
    explicit TFrameReady(TWinContainer* Parent);

    TLabel Label1;
    TLabel Label3;
    TLabel Label4;
    TLabel Label5;
    TLabel Label6;
    TLabel Label2;
    TLabel Label7;
};
