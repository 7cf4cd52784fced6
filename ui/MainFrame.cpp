#include "MainFrame.h"

#include "AdditionalFrame.h"
#include "Application.h"
#include "CompleteFrame.h"
#include "DestinationFrame.h"
#include "Dpi.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "InstallingFrame.h"
#include "LicenseFrame.h"
#include "PageStyle.h"
#include "ReadyFrame.h"
#include "StartMenuFrame.h"
#include "VerifiedInput.h"
#include "WelcomeFrame.h"
#include "resource.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

const char AdministratorWarning[] = "You might need to login as administrator to carry out the installation.";

// The pictures' versions at twice their size are drawn only above 96 DPI: below, decoding them would
// only delay the splash.
TBitmap32 LargeJpegResource(int id) {
    return ScreenDpi() > 96 ? LoadJpegResource(id) : TBitmap32{};
}

} // namespace

TFrameMain::TFrameMain(std::function<void()> AdjustSettings, TPagesCreation When)
    : TForm("Quorvel Setup", MainFont(), TFormKind::Main), Image1(this, 0, 0, 514, 297),
      Image2(this, 0, 0, 640, 480), ToolBar1(this, 30, 85, 24, {"MS Sans Serif", 14, true}),
      TBInstall(&ToolBar1, "INSTALL!"), TBHomepage(&ToolBar1, "Homepage"),
      TBExitSetup(&ToolBar1, "Exit setup"), adjustSettings_(std::move(AdjustSettings)) {
    SetIcon(IDI_QUORVEL);
    Image1.SetPicture(TPicture(LoadBitmapResource(IDR_SPLASH), LargeJpegResource(IDR_SPLASH_2X)));
    Image1.SetAlign(TAlign::Top);
    if (When == TPagesCreation::InConstructor)
        LoadPageBackground();
    Image2.Hide();
    ToolBar1.SetAlign(TAlign::Top);
    ToolBar1.Arrange({201, TBInstall, 12, TBHomepage, 11, TBExitSetup});
    TBHomepage.OnClick = [this] { HomePageClick(); };
    TBExitSetup.OnClick = [this] { ExitInstallClick(); };

    if (When == TPagesCreation::InConstructor) {
        DoCreate([this] { FormCreate(); });
        OfferInstallWithAllPages();
    } else {
        // What the splash shows and its size come first; an error here leaves no pages to make.
        DoCreate([this] {
            PrepareSplash();
            pagesPending_ = true;
        });
        if (!pagesPending_)
            OfferInstallWithAllPages();
    }
    CentreOnScreen();
}

TFrameMain::~TFrameMain() {
    OnPageStateChanged = nullptr;
    OnInstalled = nullptr;
    OnInstallProgress = nullptr;
    OnFileInUse = nullptr;
    OnCloseApplications = nullptr;
    PageBackground = nullptr;
}

void TFrameMain::FormCreate() {
    PrepareSplash();
    CreatePages();
}

// The message loop starts after the pages, so no click can reach a page still to be made; only the error
// box of a page that fails runs a loop before, while "INSTALL!" has no click yet.
void TFrameMain::ShowSplashThenCreatePages() {
    Show();
    Update();
    if (!pagesPending_)
        return;
    pagesPending_ = false;
    LoadPageBackground();
    DoCreate([this] { CreatePages(); });
    OfferInstallWithAllPages();
}

void TFrameMain::LoadPageBackground() {
    Image2.SetPicture(TPicture(LoadJpegResource(IDR_BACKGROUND), LargeJpegResource(IDR_BACKGROUND_2X)));
}

void TFrameMain::OfferInstallWithAllPages() {
    const bool all =
        std::all_of(Pages.begin() + 1, Pages.end(), [](const auto& page) { return page != nullptr; });
    TBInstall.OnClick = all ? std::function<void()>([this] { InstallClick(); }) : nullptr;
    TBInstall.SetEnabled(all);
}

void TFrameMain::PrepareSplash() {
    InitInstallSettings();
    if (adjustSettings_)
        adjustSettings_();
    OnPageStateChanged = [this] { CaptionUpdate(); };
    OnInstalled = [this] { Installed(); };
    OnInstallProgress = [this](std::int64_t Done, std::int64_t Total, const std::string& Status) {
        InstallProgress(Done, Total, Status);
    };
    OnFileInUse = [](const std::string& Message) {
        return Application.MessageBox(Message, Application.Title, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY;
    };
    OnCloseApplications = [](const std::string& Programs) {
        return Application.MessageBox("Setup must close " + Programs +
                                          " to update it. Close it and continue?",
                                      Application.Title, MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    // A request to close during the installation run waits for its end: no install is left half-done.
    OnCloseQuery = [this] {
        closeRequested_ = installing_;
        return !installing_;
    };
    PageBackground = &Image2.Picture();
    Image1.SetSize(514, 297);
    SetClientSize(514, ToolBar1.Height() + 297);
}

void TFrameMain::CreatePages() {
    Pages[PageNumber::Welcome] = std::make_unique<TFrameWelcome>(this);
    Pages[PageNumber::License] = std::make_unique<TFrameLicense>(this);
    Pages[PageNumber::Destination] = std::make_unique<TFrameDestination>(this);
    Pages[PageNumber::StartMenu] = std::make_unique<TFrameStartMenu>(this);
    Pages[PageNumber::Tasks] = std::make_unique<TFrameAdditional>(this);
    Pages[PageNumber::Ready] = std::make_unique<TFrameReady>(this);
    Pages[PageNumber::Installing] = std::make_unique<TFrameInstalling>(this);
    Pages[PageNumber::Finish] = std::make_unique<TFrameComplete>(this);
    for (int i = PageNumber::Welcome; i <= PageNumber::Finish; ++i) {
        Pages[i]->Hide();
        Pages[i]->SetBounds(0, 0, 640, 480);
        Pages[i]->SetAlign(TAlign::Top);
    }
    // The keyboard reaches the page's controls first, then the buttons under it.
    ToolBar1.SendToBack();
    PageIndex = 0;
}

TWizardPage& TFrameMain::Page(int index) const {
    if (index < 1 || index >= static_cast<int>(Pages.size()) || !Pages[index])
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return *Pages[index];
}

void TFrameMain::InstallClick() {
    if (!IsAdministrator())
        Application.MessageBox(AdministratorWarning, Application.Title, MB_OK);
    TBInstall.OnClick = [this] { BackClick(); };
    TBHomepage.OnClick = [this] { NextClick(); };
    Image1.Hide();
    Image2.SetSize(640, 480);
    Image2.Show();
    SetClientSize(640, ToolBar1.Height() + 480);
    NextClick();
}

void TFrameMain::HomePageClick() {
    // A host name alone would be looked for as a file in the current folder.
    ShellOpen("https://" + HomePage);
}

void TFrameMain::ExitInstallClick() {
    Application.Terminate();
}

void TFrameMain::NextClick() {
    if (PageIndex > 0 && !Page(PageIndex).CheckBeforeNext())
        return;
    if (PageIndex == PageNumber::Finish)
        ExitInstallClick();
    if (PageIndex > 0)
        Page(PageIndex).Hide();
    PageIndex = std::min(PageIndex + 1, PageNumber::Finish);
    if (PageIndex == PageNumber::Installing) {
        Page(PageIndex).Show();
        CaptionUpdate();
        TBHomepage.SetEnabled(false);
        // The page shows before the run takes the thread.
        Update();
        RunInstallationFromReadyPage();
    }
    Page(PageIndex).Show();
    CaptionUpdate();
}

// A run that fails leaves the user on the ready page, free to go back, change the folder and install
// again; the error goes on to the default handler. One that met a file setup.exe does not vouch for ends
// the wizard after its message: no other folder makes that file good. A close asked for meanwhile happens
// after the run.
void TFrameMain::RunInstallationFromReadyPage() {
    installing_ = true;
    pacer_.Start(TProgressPacer::Clock::now());
    lastStatus_.clear();
    auto ended = [this] {
        installing_ = false;
        if (closeRequested_)
            ExitInstallClick();
    };
    try {
        RunInstallation();
    } catch (...) {
        if (PageIndex == PageNumber::Installing) {
            Page(PageIndex).Hide();
            PageIndex = PageNumber::Ready;
            Page(PageIndex).Show();
            CaptionUpdate();
        }
        ended();
        // A file that is not the one setup.exe vouches for stays so: the refusal, then the end.
        if (DifferingSetupFile()) {
            Application.HandleException();
            ExitInstallClick();
            return;
        }
        throw;
    }
    ended();
}

void TFrameMain::InstallProgress(std::int64_t Done, std::int64_t Total, const std::string& Status) {
    lastStatus_ = Status;
    const TProgressPacer::Clock::time_point begin = TProgressPacer::Clock::now();
    if (!pacer_.PumpDue(begin))
        return;
    const bool update = pacer_.UpdateDue(begin);
    if (update)
        static_cast<TFrameInstalling&>(Page(PageNumber::Installing)).ShowProgress(Done, Total, Status);
    Application.ProcessMessagesWithoutInput();
    pacer_.Pumped(begin, TProgressPacer::Clock::now(), update);
}

void TFrameMain::BackClick() {
    Page(PageIndex).Hide();
    PageIndex = std::max(PageIndex - 1, PageNumber::Welcome);
    Page(PageIndex).Show();
    CaptionUpdate();
}

void TFrameMain::Installed() {
    installed_ = true;
    // The page ends full and on the last step, whatever the pacing held back.
    if (PageIndex == PageNumber::Installing && !lastStatus_.empty())
        static_cast<TFrameInstalling&>(Page(PageNumber::Installing)).ShowProgress(1, 1, lastStatus_);
    Page(PageIndex).Hide();
    ++PageIndex;
    Page(PageIndex).Show();
    CaptionUpdate();
}

void TFrameMain::CaptionUpdate() {
    const TPageButtons& row = PageStates.at(PageIndex);
    TBInstall.SetText(row[0].Caption);
    TBHomepage.SetText(row[1].Caption);
    TBInstall.SetEnabled(row[0].Enabled);
    TBHomepage.SetEnabled(row[1].Enabled);
    KeepFocus();
}

// A control that is disabled or hidden loses the keyboard focus to nobody: give it to Next when it can
// take it, else to the page's own choice, so that the keyboard alone always goes on. Never to Exit setup,
// where Enter would end the program.
void TFrameMain::KeepFocus() {
    const HWND focus = GetFocus();
    if (GetActiveWindow() != Handle() || (focus && focus != Handle() && IsChild(Handle(), focus) &&
                                          IsWindowEnabled(focus) && IsWindowVisible(focus)))
        return;
    TWinControl* next = PageIndex > 0 ? Page(PageIndex).FocusWithoutNext() : nullptr;
    for (TWinControl* control :
         {static_cast<TWinControl*>(&TBHomepage), next, static_cast<TWinControl*>(&TBInstall)})
        if (control && IsWindowEnabled(control->Handle()) && IsWindowVisible(control->Handle())) {
            SetFocus(control->Handle());
            return;
        }
}
