#pragma once

#include "Edit.h"
#include "Image.h"
#include "Label.h"
#include "WizardPage.h"

// Page 4: the name of the Start Menu group.
class TFrameStartMenu : public TWizardPage {
  public:
    explicit TFrameStartMenu(TWinContainer* Parent);

    TLabel Label2;
    TLabel Label1;
    TImage Image2;
    TLabel Label3;
    TLabel Label5;
    TLabel Label6;
    TLabel Label4;
    TLabel Label7;
    TEdit Edit1;

    void Edit1Change();
    // A group name that cannot be a folder keeps the user on this page.
    bool CheckBeforeNext() override;
};
