#include "ProgressWindow.h"

#include "Application.h"
#include "PageStyle.h"
#include "resource.h"

namespace {

const int BarSteps = 1000;

} // namespace

TProgressWindow::TProgressWindow(const std::string& ProductName)
    : TForm("Quorvel Setup", MainFont(), TFormKind::Main),
      Title(this, 16, 14, "Installing " + ProductName, TitleFont()),
      Status(this, 16, 56, "Status: Preparing the installation", BodyFont(17)), Bar(this, 16, 84, 400, 21) {
    SetIcon(IDI_QUORVEL);
    SetClientSize(432, 122);
    Bar.SetMax(BarSteps);
    OnCloseQuery = [] { return false; };
    CentreOnScreen();
    pacer_.Start(TProgressPacer::Clock::now());
}

void TProgressWindow::ShowProgress(std::int64_t Done, std::int64_t Total, const std::string& Text) {
    const TProgressPacer::Clock::time_point begin = TProgressPacer::Clock::now();
    if (!pacer_.PumpDue(begin))
        return;
    const bool update = pacer_.UpdateDue(begin) || Done == Total;
    if (update) {
        const int position = Total > 0 ? static_cast<int>(Done * BarSteps / Total) : BarSteps;
        if (position != Bar.Position())
            Bar.SetPosition(position);
        if ("Status: " + Text != Status.Text())
            Status.SetCaption("Status: " + Text);
    }
    Application.ProcessMessagesWithoutInput();
    pacer_.Pumped(begin, TProgressPacer::Clock::now(), update);
}
