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

// The main window: the splash with its three buttons, then the frame of the eight wizard pages, with
// "INSTALL!" and "Homepage" serving as Back and Next.
class TFrameMain : public TForm {
  public:
    // AdjustSettings runs after the settings get their defaults, before the pages show them.
    explicit TFrameMain(std::function<void()> AdjustSettings = {});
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
    TWizardPage& Page(int index) const;
    void KeepFocus();
    void RunInstallationFromReadyPage();

    bool installing_ = false;
    bool closeRequested_ = false;
    bool installed_ = false;
    std::function<void()> adjustSettings_;
    TProgressPacer pacer_;
    std::string lastStatus_;
};
