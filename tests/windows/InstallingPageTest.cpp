#include "Application.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "InstallingFrame.h"
#include "LicenseFrame.h"
#include "Text.h"
#include "WizardFixture.h"

#include <gtest/gtest.h>

namespace {

struct Report {
    std::int64_t done, total;
    std::string status;
    bool pageShown, backEnabled, nextEnabled;
};

// The wizard on the ready page, with archives of three files, and every progress report recorded before
// the window's own handler sees it.
class InstallingPageTest : public WizardTest {
  protected:
    std::vector<Report> reports;
    std::string group = "Quorvel Progress Test " + std::to_string(GetCurrentProcessId());

    void SetUp() override {
        WizardTest::SetUp();
        const std::string payload = temp.Path() + "\\payload";
        CreateDirectoryW(Wide(payload).c_str(), nullptr);
        std::string data(3 << 20, '\0');
        unsigned state = 7;
        for (char& c : data) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 16);
        }
        WriteFile(payload + "\\Quorvel.exe", data);
        WriteFile(payload + "\\readme.txt", "Quorvel\r\n");
        WriteFile(payload + "\\Uninstaller.exe", data.substr(0, 200000));
        MakeArchive(temp.Path() + "\\Setup.dat", payload, {"Quorvel.exe", "readme.txt"});
        MakeArchive(temp.Path() + "\\Uninstaller.dat", payload, {"Uninstaller.exe"});
        CreateFrame();
        ProgramFolder = temp.Path() + "\\Program";
        StartMenuFolder = group;
        CreateDesktopIcon = false;
        PlayMusic = false;
        auto windowHook = OnInstallProgress;
        OnInstallProgress = [this, windowHook](std::int64_t done, std::int64_t total,
                                               const std::string& status) {
            const HWND page = frame->Pages[7]->Handle();
            reports.push_back({done, total, status, (GetWindowLongW(page, GWL_STYLE) & WS_VISIBLE) != 0,
                               frame->TBInstall.Enabled(), frame->TBHomepage.Enabled()});
            windowHook(done, total, status);
        };
        Click(frame->TBInstall);
        Click(frame->TBHomepage);
        Click(static_cast<TFrameLicense&>(*frame->Pages[2]).Button1);
        for (int page = 3; page <= 6; ++page)
            Click(frame->TBHomepage);
    }

    void TearDown() override {
        RemoveTree(GetShellFolder(sfPrograms) + group);
        WizardTest::TearDown();
    }

    std::int64_t ArchivesSize() const {
        return static_cast<std::int64_t>(ReadFile(temp.Path() + "\\Setup.dat").size() +
                                         ReadFile(temp.Path() + "\\Uninstaller.dat").size());
    }
};

} // namespace

TEST_F(InstallingPageTest, ProgressRisesToTheTotalOnTheInstallingPageWithBothButtonsOff) {
    ASSERT_EQ(frame->PageIndex, 6);
    Click(frame->TBHomepage);
    EXPECT_EQ(frame->PageIndex, 8);
    // Each file is reported before and after its data (a file of up to 16 MiB is inflated in one go),
    // then each later step.
    std::vector<std::string> names;
    bool partly = false;
    for (const Report& report : reports) {
        if (names.empty() || names.back() != report.status)
            names.push_back(report.status);
        partly = partly || (report.done > 0 && report.done < report.total);
    }
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Quorvel.exe", "readme.txt", "Uninstaller.exe"}));
    EXPECT_TRUE(partly) << "the bar is seen partly filled";
    std::int64_t last = 0;
    for (const Report& report : reports) {
        EXPECT_EQ(report.total, ArchivesSize());
        EXPECT_GE(report.done, last);
        EXPECT_TRUE(report.pageShown);
        EXPECT_FALSE(report.backEnabled);
        EXPECT_FALSE(report.nextEnabled);
        last = report.done;
    }
    EXPECT_EQ(reports.back().done, ArchivesSize());
    EXPECT_EQ(reports.front().status, "Quorvel.exe");
    EXPECT_EQ(reports.back().status, "Writing setup.log");
    auto& installing = static_cast<TFrameInstalling&>(*frame->Pages[7]);
    EXPECT_EQ(installing.ProgressBar1.Position(), 1000) << "the bar is full before the finish page";
    EXPECT_EQ(installing.Label6.Text(), "Status: Writing setup.log");
    EXPECT_TRUE(messages.empty());
}

TEST_F(InstallingPageTest, ClicksDuringTheRunAreIgnored) {
    // Queued now, they reach the window while the run is under way.
    for (const TWinControl* button : {&frame->TBExitSetup, &frame->TBInstall}) {
        PostMessageW(button->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(button->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    Click(frame->TBHomepage);
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE))
        << "the run took the clicks from the queue";
    EXPECT_EQ(frame->PageIndex, 8);
    EXPECT_FALSE(Application.Terminated) << "Exit setup was not taken";
    EXPECT_TRUE(Exists(ProgramFolder + "setup.log"));
}

TEST_F(InstallingPageTest, ACloseDuringTheRunWaitsForItsEnd) {
    PostMessageW(frame->Handle(), WM_CLOSE, 0, 0);
    auto windowHook = OnInstallProgress;
    bool closedDuringRun = false;
    OnInstallProgress = [&](std::int64_t done, std::int64_t total, const std::string& status) {
        windowHook(done, total, status);
        closedDuringRun = closedDuringRun || !IsWindow(frame->Handle()) || Application.Terminated;
    };
    Click(frame->TBHomepage);
    EXPECT_FALSE(closedDuringRun);
    EXPECT_TRUE(IsWindow(frame->Handle()));
    EXPECT_EQ(frame->PageIndex, 8) << "the run went to its end";
    EXPECT_TRUE(Exists(ProgramFolder + "setup.log"));
    EXPECT_TRUE(Application.Terminated) << "then the program ends";
}
