/*
 * Shows a running installation as a bar and a status line. The constructor sets the bar's range to
 * BarSteps, and ShowProgress scales to the same number, so both must keep using that constant.
 */
#include "InstallingFrame.h"

#include "InstallDatas.h"
#include "PageStyle.h"

namespace {

const int BarSteps = 1000;

} // namespace

TFrameInstalling::TFrameInstalling(TWinContainer* Parent)
    : TWizardPage(Parent), Label1(this, 170, 20, "Installing ", TitleFont()),
      Label3(this, 226, 132, "Please wait while the Installation Wizard", BodyFont(20)),
      Label4(this, 226, 156, "installs ", BodyFont(20)),
      Label5(this, 226, 214, "This may take several minutes.", BodyFont(17)),
      Label6(this, 224, 274, "Status: ", BodyFont(17)), ProgressBar1(this, 224, 328, 361, 21) {
    Label1.SetCaption(Label1.Text() + ProductName);
    Label4.SetCaption(Label4.Text() + ProductName + ".");
    ShowBackground();
    AddPageButtons("< Back", "Install", false, true);
    ProgressBar1.SetMax(BarSteps);
}

void TFrameInstalling::ShowProgress(std::int64_t Done, std::int64_t Total, const std::string& Status) {
    // Multiplied before dividing, in 64 bits, to keep the fraction: 1 of 3 gives 1000 / 3 = 333. A
    // Total of zero would divide by zero, so it shows a full bar instead.
    const int position = Total > 0 ? static_cast<int>(Done * BarSteps / Total) : BarSteps;
    if (position != ProgressBar1.Position())
        ProgressBar1.SetPosition(position);
    // A new caption is measured and repainted: only when it changes.
    const std::string caption = "Status: " + Status;
    if (caption != Label6.Text())
        Label6.SetCaption(caption);
}
