/*
 * Declares a page on which each checkbox has its text in a separate label, so a pair such as
 * CheckBox2 and Label7 must be moved or hidden together.
 */
#pragma once

#include "CheckBox.h"
#include "Label.h"
#include "WizardPage.h"

// Page 5: the optional tasks; the association task is hidden.
class TFrameAdditional : public TWizardPage {
  public:
    explicit TFrameAdditional(TWinContainer* Parent);

    TLabel Label2;
    TLabel Label1;
    TLabel Label3;
    TLabel Label4;
    TLabel Label5;
    TCheckBox CheckBox1;
    TLabel Label6;
    TCheckBox CheckBox2;
    TLabel Label7;
    TCheckBox CheckBox3;
    TLabel Label8;

    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();
};
