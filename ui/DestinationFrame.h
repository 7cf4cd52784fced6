#pragma once

#include "Button.h"
#include "Edit.h"
#include "Image.h"
#include "Label.h"
#include "WizardPage.h"

// Page 3: where the product goes, typed or chosen with the folder picker.
class TFrameDestination : public TWizardPage {
  public:
    explicit TFrameDestination(TWinContainer* Parent);

    TImage Image2;
    TLabel Label2;
    TLabel Label1;
    TLabel Label5;
    TLabel Label3;
    TLabel Label6;
    TLabel Label7;
    TEdit Edit1;
    TButton Button1;
    TLabel Label4;

    void Edit1Change();
    void Button1Click();

    // The folder must be one the installation may use; one that holds other files is used only when the
    // user says so.
    bool CheckBeforeNext() override;
};
