#pragma once

#include "Form.h"
#include "Label.h"
#include "ProgressBar.h"
#include "ProgressPacer.h"

#include <cstdint>
#include <string>

// The one window of a /SILENT run: the product's title, the progress bar and the status line. It takes no
// input and cannot be closed; the run ends it.
class TProgressWindow : public TForm {
  public:
    explicit TProgressWindow(const std::string& ProductName);

    TLabel Title;
    TLabel Status;
    TProgressBar Bar;

    // Shows how far the run is, paced as the wizard's installing page is, and answers the system.
    void ShowProgress(std::int64_t Done, std::int64_t Total, const std::string& Status);

  private:
    TProgressPacer pacer_;
};
