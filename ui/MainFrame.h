#pragma once

#include "Form.h"
#include "Image.h"
#include "ProgressPacer.h"
#include "ToolBar.h"
#include "ToolButton.h"
#include "WizardPage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The wizard's pages as PageIndex counts them; 0 is the splash.
namespace PageNumber {
inline constexpr int Welcome = 1, License = 2, Destination = 3, StartMenu = 4, Tasks = 5, Ready = 6,
                     Installing = 7, Finish = 8;
} // namespace PageNumber

// When the main window makes its pages: in its constructor, or once the splash is on the screen
// (ShowSplashThenCreatePages), which then comes up without waiting for the pages' windows.
enum class TPagesCreation { InConstructor, AfterSplash };

// The main window: the splash with its three buttons, then the frame of the eight wizard pages, with
// "INSTALL!" and "Homepage" serving as Back and Next.
class TFrameMain : public TForm {
  public:
    // AdjustSettings runs after the settings get their defaults, before the pages show them.
    explicit TFrameMain(std::function<void()> AdjustSettings = {},
                        TPagesCreation When = TPagesCreation::InConstructor);
    ~TFrameMain() override;

    TImage Image1;
    TImage Image2;
    TToolBar ToolBar1;
    TToolButton TBInstall;
    TToolButton TBHomepage;
    TToolButton TBExitSetup;

    // Pages[PageNumber::Welcome] to Pages[PageNumber::Finish]; Pages[0] stays empty.
    std::array<std::unique_ptr<TWizardPage>, PageNumber::Finish + 1> Pages;
    // The page on show, 0 while the splash is shown.
    int PageIndex = 0;

    void FormCreate();
    // Shows and paints the splash, then makes the pages that the constructor left to it. "INSTALL!"
    // does nothing until every page is made.
    void ShowSplashThenCreatePages();
    void InstallClick();
    void HomePageClick();
    void ExitInstallClick();
    void NextClick();
    void BackClick();
    void CaptionUpdate();
    void Installed();
    // The OnInstallProgress hook: the installing page, paced so that it costs the run little.
    void InstallProgress(std::int64_t Done, std::int64_t Total, const std::string& Status);
    // Whether an installation run of this window completed.
    bool InstallationCompleted() const { return installed_; }

  private:
    // FormCreate's two steps: the settings and the splash's size, then the pages.
    void PrepareSplash();
    void CreatePages();
    void LoadPageBackground();
    // The wizard needs every page: after a failed creation only the splash's other two buttons work.
    void OfferInstallWithAllPages();
    TWizardPage& Page(int index) const;
    void KeepFocus();
    void RunInstallationFromReadyPage();

    bool installing_ = false;
    bool closeRequested_ = false;
    bool installed_ = false;
    // The constructor prepared the splash and left the pages to ShowSplashThenCreatePages.
    bool pagesPending_ = false;
    std::function<void()> adjustSettings_;
    TProgressPacer pacer_;
    std::string lastStatus_;
};
