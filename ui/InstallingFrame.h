#pragma once

#include "Label.h"
#include "ProgressBar.h"
#include "WizardPage.h"

#include <cstdint>
#include <string>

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

    // The bar in proportion of Done to Total, and the status line.
    void ShowProgress(std::int64_t Done, std::int64_t Total, const std::string& Status);
};
