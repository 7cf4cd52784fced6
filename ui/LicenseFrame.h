#pragma once

#include "Button.h"
#include "Label.h"
#include "Memo.h"
#include "WizardPage.h"

// Page 2: the license text; Next stays disabled until the user accepts it.
class TFrameLicense : public TWizardPage {
  public:
    explicit TFrameLicense(TWinContainer* Parent);

    TLabel Label1;
    TMemo Memo;
    TButton Button1;
    TButton Button2;

    // This page's row in PageStates.
    int LicensePageRow = 0;

    void Button1Click();
    void Button2Click();

    // "I accept", while Next waits for it.
    TWinControl* FocusWithoutNext() override { return &Button1; }
};
