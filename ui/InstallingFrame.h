#pragma once

#include "Label.h"
#include "ProgressBar.h"
#include "WizardPage.h"

// Page 7: while the installation runs.
class TFrameInstalling : public TWizardPage {
  public:
    explicit TFrameInstalling(TWinContainer* Parent);

    TLabel Label1;
    TLabel Label3;
    TLabel Label4;
    TLabel Label5;
    TLabel Label6;
    TProgressBar ProgressBar1;
};
