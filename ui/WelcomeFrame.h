#pragma once

#include "CheckBox.h"
#include "Label.h"
#include "WizardPage.h"

// Page 1: the greeting, and the offer to make the maker's site the browser's start page.
class TFrameWelcome : public TWizardPage {
  public:
    explicit TFrameWelcome(TWinContainer* Parent);

    TLabel Label1;
    TLabel Label3;
    TLabel Label8;
    TLabel Label4;
    TLabel Label5;
    TLabel Label6;
    TCheckBox CheckBox1;
    TLabel Label7;
    TLabel Label2;

    void CheckBox1Click();
    void Label2Click();
};
