#pragma once

#include "Label.h"
#include "WizardPage.h"

// Page 8: the end; Next ("Finish") ends the program.
class TFrameComplete : public TWizardPage {
  public:
    explicit TFrameComplete(TWinContainer* Parent);

    TLabel Label1;
    TLabel Label3;
    TLabel Label4;
    TLabel Label5;
};
