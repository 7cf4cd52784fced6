/*
 * Takes the wizard from the splash to its last page by clicking its buttons, and checks the page
 * index, the button texts and the recorded messages at each stop. The same two buttons serve
 * throughout: TBInstall is "INSTALL!" on the splash and Back afterwards, TBHomepage is "Homepage"
 * and then Next, Install or Finish. Other tests cover a missing license, pages made after the
 * splash is shown, a run that fails and is repeated, and the texts, links and tab order. The
 * layout at a high resolution is checked by a disabled test that HighDpiTest starts in a child
 * process, with the expected value in an environment variable.
 */
#include "Application.h"
#include "Dpi.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "LicenseFrame.h"
#include "Text.h"
#include "WelcomeFrame.h"
#include "WizardFixture.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The back fields describe TBInstall and the next fields TBHomepage. The table below opens with an
// empty row so that its index is the page number.
struct Row {
    const char* back;
    bool backEnabled;
    const char* next;
    bool nextEnabled;
};

// What the Back and Next buttons show on pages 1 to 8 with the license accepted.
const Row Rows[] = {
    {},
    {"< Back", false, "Next >", true},
    {"< Back", true, "Next >", true},
    {"< Back", true, "Next >", true},
    {"< Back", true, "Next >", true},
    {"< Back", true, "Next >", true},
    {"< Back", true, "Install", true},
    {"< Back", false, "Install", true},
    {"< Back", false, "Finish", true},
};

void ExpectButtons(const TFrameMain& frame, const Row& row) {
    EXPECT_EQ(frame.TBInstall.Text(), row.back);
    EXPECT_EQ(frame.TBInstall.Enabled(), row.backEnabled);
    EXPECT_EQ(frame.TBHomepage.Text(), row.next);
    EXPECT_EQ(frame.TBHomepage.Enabled(), row.nextEnabled);
}

// Only the page on show has a visible window (the form itself stays hidden in these tests).
void ExpectPageShown(const TFrameMain& frame, int index) {
    EXPECT_EQ(frame.PageIndex, index);
    // Needs all eight pages, so it does not suit a window whose license was missing, where
    // Pages[2] is null. The style bit is read because IsWindowVisible would be false for every
    // page of a hidden form.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ((GetWindowLongW(frame.Pages[i]->Handle(), GWL_STYLE) & WS_VISIBLE) != 0, i == index)
            << "page " << i;
}

// A client rectangle starts at 0, 0, so its right and bottom are the width and height.
SIZE ClientSize(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

// Unchecked: the window must have been made with a license file, or there is no page 2 to refer
// to.
TFrameLicense& LicensePage(const TFrameMain& frame) {
    return static_cast<TFrameLicense&>(*frame.Pages[2]);
}

// Counts the WM_PAINT messages of a window it subclasses.
LRESULT CALLBACK CountPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR count) {
    // The count is the address of an int owned by the test, so the subclass has to be removed
    // before that int goes out of scope. The message is still passed on, as an unpainted window
    // would keep asking for WM_PAINT.
    if (message == WM_PAINT)
        ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

TEST_F(WizardTest, SplashThenPagesWithTheirRowsForwardAndBack) {
    CreateFrame();
    EXPECT_EQ(frame->PageIndex, 0);
    // The splash and eight pages.
    EXPECT_EQ(PageStates.size(), 9u);
    ExpectButtons(*frame, {"INSTALL!", true, "Homepage", true});
    EXPECT_EQ(frame->TBExitSetup.Text(), "Exit setup");
    EXPECT_EQ(ClientSize(frame->Handle()).cx, Scale(514));
    // The tool bar takes 30 units and the splash 297; on the pages the 297 becomes 480 and the
    // width goes from 514 to 640.
    EXPECT_EQ(ClientSize(frame->Handle()).cy, Scale(30 + 297));
    RECT window{};
    GetWindowRect(frame->Handle(), &window);

    Click(frame->TBInstall);
    ExpectPageShown(*frame, 1);
    ExpectButtons(*frame, Rows[1]);
    EXPECT_EQ(ClientSize(frame->Handle()).cx, Scale(640));
    EXPECT_EQ(ClientSize(frame->Handle()).cy, Scale(30 + 480));
    RECT grown{};
    GetWindowRect(frame->Handle(), &grown);
    // The window grows to the right and downwards; its top left corner stays where it was.
    EXPECT_EQ(grown.left, window.left);
    EXPECT_EQ(grown.top, window.top);
    EXPECT_EQ(frame->ToolBar1.DeviceRect().top, Scale(480)) << "the tool bar is under the page";

    // Called directly because Click passes over the disabled Back button. The handler itself must
    // also refuse to return from page 1 to the splash.
    frame->BackClick();
    ExpectPageShown(*frame, 1);

    Click(frame->TBHomepage);
    ExpectPageShown(*frame, 2);
    ExpectButtons(*frame, {"< Back", true, "Next >", false});
    Click(frame->TBHomepage);
    EXPECT_EQ(frame->PageIndex, 2) << "Next is disabled until the license is accepted";

    Click(LicensePage(*frame).Button1);
    ExpectButtons(*frame, Rows[2]);
    // Stops at page 6, where the next click would be Install and start a run.
    for (int page = 3; page <= 6; ++page) {
        Click(frame->TBHomepage);
        ExpectPageShown(*frame, page);
        ExpectButtons(*frame, Rows[page]);
    }
    // On the way back page 2 must show Next enabled, since the license was accepted on the way
    // forward.
    for (int page = 5; page >= 1; --page) {
        Click(frame->TBInstall);
        ExpectPageShown(*frame, page);
        ExpectButtons(*frame, Rows[page]);
    }
    // This holds when the tests run as administrator; otherwise INSTALL! would have added the
    // warning that the next test expects.
    EXPECT_TRUE(messages.empty());
}

TEST_F(WizardTest, ANonAdministratorIsWarnedOnceAndTheWizardOpensAnyway) {
    CreateFrame();
    {
        // Lives for this one click, since the rights are looked at when the splash is left.
        ScopedDenyOnlyAdministrators user;
        Click(frame->TBInstall);
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "You might need to login as administrator to carry out the installation.");
    EXPECT_EQ(messages[0].caption, "Quorvel Setup");
    EXPECT_EQ(messages[0].flags, static_cast<UINT>(MB_OK));
    ExpectPageShown(*frame, 1);
    // On to the license and back to page 1: showing the welcome page again must not repeat the
    // warning.
    Click(frame->TBHomepage);
    Click(frame->TBInstall);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(WizardTest, AcceptingAndDecliningChangeNextAtOnceAndAreKept) {
    CreateFrame();
    Click(frame->TBInstall);
    Click(frame->TBHomepage);
    TFrameLicense& license = LicensePage(*frame);
    // Ends with accepting, so that the state found after leaving the page differs from the one a
    // new page starts with.
    for (bool accept : {true, false, true}) {
        Click(accept ? license.Button1 : license.Button2);
        ExpectButtons(*frame, {"< Back", true, "Next >", accept});
    }
    Click(frame->TBInstall);
    Click(frame->TBHomepage);
    ExpectButtons(*frame, {"< Back", true, "Next >", true});
}

TEST_F(WizardTest, ExitSetupEndsTheProgramFromTheSplash) {
    CreateFrame();
    Click(frame->TBExitSetup);
    EXPECT_TRUE(Application.Terminated);
}

TEST_F(WizardTest, AMissingLicenseLeavesTheSplashWithoutInstall) {
    // SetUp has deleted any license file, so passing null here leaves none. The box is already
    // recorded when the constructor returns.
    CreateFrame(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The reason is taken from the system's own message, so the comparison does not depend on the
    // language of Windows.
    EXPECT_EQ(messages[0].text,
              "Cannot open file \"" + licensePath + "\". " + SystemMessage(ERROR_FILE_NOT_FOUND) +
                  ". Keep setup.exe, Setup.dat, Uninstaller.dat and license.txt together in "
                  "one folder.");
    EXPECT_EQ(messages[0].caption, "Quorvel Setup");
    EXPECT_EQ(messages[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(frame->PageIndex, 0);
    EXPECT_FALSE(frame->TBInstall.Enabled());
    EXPECT_TRUE(frame->TBHomepage.Enabled());
    EXPECT_TRUE(frame->TBExitSetup.Enabled());
    // The pages are made in order: the license page failed, but the welcome page before it exists
    // and must stay hidden.
    EXPECT_EQ(frame->Pages[2], nullptr);
    EXPECT_FALSE(GetWindowLongW(frame->Pages[1]->Handle(), GWL_STYLE) & WS_VISIBLE)
        << "no page covers the splash";

    Click(frame->TBInstall);
    EXPECT_EQ(frame->PageIndex, 0);
    Click(frame->TBExitSetup);
    EXPECT_TRUE(Application.Terminated);
}

// Setup shows the splash before it makes the pages; the window ends as the constructor's does, also when the
// settings or a page fail.
TEST_F(WizardTest, PagesMadeAfterTheSplashEndAsThoseOfTheConstructor) {
    // Entry 0 stands for page 1, hence the page - 1 in the check below.
    const std::vector<bool> every(8, true), none(8, false);
    std::vector<bool> welcomeOnly = none;
    welcomeOnly[0] = true;
    const struct {
        const char* name;
        const char* license;
        bool settingsFail;
        std::vector<bool> pages;
    } cases[] = {{"every page", "Quorvel license\r\n", false, every},
                 {"no license", nullptr, false, welcomeOnly},
                 {"settings fail", "Quorvel license\r\n", true, none}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        RECT windows[2]{};
        std::vector<std::string> texts[2];
        for (int way = 0; way < 2; ++way) {
            const TPagesCreation when =
                way == 0 ? TPagesCreation::InConstructor : TPagesCreation::AfterSplash;
            SCOPED_TRACE(way == 0 ? "in the constructor" : "after the splash");
            // The file written for the previous way or case would otherwise still be there when
            // this one is meant to have none.
            DeleteFileW(Wide(licensePath).c_str());
            if (test.license)
                WriteFile(licensePath, test.license);
            messages.clear();
            std::function<void()> adjust;
            // Throws while the window prepares its settings, which comes before the first page:
            // this case expects no page at all.
            if (test.settingsFail)
                adjust = [] { throw std::runtime_error("No settings"); };
            frame = std::make_unique<TFrameMain>(adjust, when);
            if (when == TPagesCreation::AfterSplash) {
                EXPECT_EQ(frame->Pages[1], nullptr) << "no page before the splash is shown";
                frame->ShowSplashThenCreatePages();
                EXPECT_TRUE(IsWindowVisible(frame->Handle()));
            }
            for (int page = 1; page <= 8; ++page)
                EXPECT_EQ(frame->Pages[page] != nullptr, test.pages[page - 1]) << "page " << page;
            EXPECT_EQ(frame->TBInstall.Enabled(), test.pages == every);
            // Measured before the click below, which makes the window larger when it leads to page
            // 1.
            GetWindowRect(frame->Handle(), &windows[way]);
            for (const ShownMessage& message : messages)
                texts[way].push_back(message.text);
            Click(frame->TBInstall);
            EXPECT_EQ(frame->PageIndex, test.pages == every ? 1 : 0);
            // Done by hand for each window, in the order TearDown uses, because TearDown runs once
            // for all six windows of this test.
            frame.reset();
            ReleaseInstallSettings();
        }
        EXPECT_TRUE(EqualRect(&windows[0], &windows[1])) << "the same size and place";
        EXPECT_EQ(texts[0], texts[1]);
        // A window with all its pages raises no box; either failure raises exactly one, whichever
        // way the pages are made.
        EXPECT_EQ(texts[0].size(), test.pages == every ? 0u : 1u);
    }
}

// The splash is on the screen and painted while the pages are made; "INSTALL!" takes no click before
// every page is made, not even under the error box of one that failed.
TEST_F(WizardTest, TheSplashIsPaintedBeforeThePagesAndInstallWaitsForThem) {
    // CreateFrame would make the pages in the constructor. The license file is left out on
    // purpose: the box raised for it gives the test a moment in the middle of making the pages.
    frame = std::make_unique<TFrameMain>(nullptr, TPagesCreation::AfterSplash);
    int paints = 0;
    ASSERT_TRUE(SetWindowSubclass(frame->Handle(), CountPaints, 1, reinterpret_cast<DWORD_PTR>(&paints)));
    bool visible = false;
    // The -1 values stay if no box comes, so the checks below would fail instead of passing
    // unnoticed.
    int paintsBefore = -1, pagesMade = -1, pageAfterClick = -1;
    // Takes the place of the fixture's recorder to look at the window while the box would be open.
    Application.OnMessageBox = [&](const std::string& text, const std::string& caption, UINT flags) {
        messages.push_back({text, caption, flags});
        visible = IsWindowVisible(frame->Handle());
        // Copied now, as paints that come after the box must not count as proof that the splash
        // was painted first.
        paintsBefore = paints;
        pagesMade = static_cast<int>(std::count_if(frame->Pages.begin(), frame->Pages.end(),
                                                   [](const auto& page) { return page != nullptr; }));
        // INSTALL! has to be disabled at this point, so the click must leave the window on the
        // splash.
        Click(frame->TBInstall);
        pageAfterClick = frame->PageIndex;
        return IDOK;
    };
    frame->ShowSplashThenCreatePages();
    // The paint counter is a local variable, while the window lives on until TearDown.
    RemoveWindowSubclass(frame->Handle(), CountPaints, 1);
    ASSERT_EQ(messages.size(), 1u) << "the license is missing";
    EXPECT_EQ(messages[0].text.rfind("Cannot open file \"" + licensePath + "\"", 0), 0u) << messages[0].text;
    EXPECT_TRUE(visible);
    EXPECT_GE(paintsBefore, 1);
    // The welcome page alone: the license page is the one that failed.
    EXPECT_EQ(pagesMade, 1) << "the box comes while the pages are made";
    EXPECT_EQ(pageAfterClick, 0);
    EXPECT_EQ(frame->PageIndex, 0);
    EXPECT_FALSE(frame->TBInstall.Enabled());
    EXPECT_TRUE(frame->TBHomepage.Enabled());
}

// A run that fails is reported, leaves the wizard on the ready page, and Install runs it again.
TEST_F(WizardTest, AFailedRunReturnsToTheReadyPageAndInstallRunsAgain) {
    const std::string payload = temp.Path() + "\\payload";
    CreateDirectoryW(Wide(payload).c_str(), nullptr);
    WriteFile(payload + "\\Quorvel.exe", "product");
    WriteFile(payload + "\\Uninstaller.exe", "uninstaller");
    // The archives go where CreateFrame points SourceFolder, the temporary folder.
    MakeArchive(temp.Path() + "\\Setup.dat", payload, {"Quorvel.exe"});
    MakeArchive(temp.Path() + "\\Uninstaller.dat", payload, {"Uninstaller.exe"});
    CreateFrame();
    // The process id keeps this group apart from that of another test process and from a real one
    // in the same start menu.
    const std::string group = "Quorvel Wizard Test " + std::to_string(GetCurrentProcessId());
    StartMenuFolder = group;
    CreateDesktopIcon = false;
    PlayMusic = false;
    // A drive that does not exist: the folder cannot be made.
    ProgramFolder = "Q:\\Quorvel";

    Click(frame->TBInstall);
    Click(frame->TBHomepage);
    Click(LicensePage(*frame).Button1);
    // Four clicks lead from page 2 to page 6; the one after the loop is Install and starts the
    // run.
    for (int page = 3; page <= 6; ++page)
        Click(frame->TBHomepage);
    Click(frame->TBHomepage);
    ASSERT_EQ(messages.size(), 1u);
    // The destination page let this folder through, so the failure comes from the run. The words
    // after the colon are the system's reason and are left open.
    EXPECT_EQ(messages[0].text.rfind("Cannot create the folder \"Q:\\Quorvel\\\": ", 0), 0u)
        << messages[0].text;
    EXPECT_EQ(messages[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    ExpectPageShown(*frame, 6);
    ExpectButtons(*frame, Rows[6]);

    Click(frame->TBInstall);
    ExpectPageShown(*frame, 5);
    // Page 5 lies behind the destination page, so the new folder is set directly; the two clicks
    // below are Next and Install.
    ProgramFolder = temp.Path() + "\\Program";
    Click(frame->TBHomepage);
    Click(frame->TBHomepage);
    // Page 7 is shown during the run, so a finished run goes from page 6 to page 8 within one
    // click.
    ExpectPageShown(*frame, 8);
    ExpectButtons(*frame, Rows[8]);
    // Still the message of the first run: the second one raised none.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(ReadFile(temp.Path() + "\\Program\\Quorvel.exe"), "product");
    EXPECT_TRUE(Exists(temp.Path() + "\\Program\\setup.log"));

    Click(frame->TBHomepage);
    EXPECT_TRUE(Application.Terminated);
    // The start menu group lies outside the temporary folder and has to be removed separately.
    RemoveTree(GetShellFolder(sfPrograms) + group);
}

TEST_F(WizardTest, PageTextsAreWindowTexts) {
    CreateFrame();
    // Compared exactly, with the double periods and the blanks at the line ends; a corrected
    // wording has to be changed here as well.
    EXPECT_EQ(StaticTexts(frame->Pages[1]->Handle()),
              (std::vector<std::string>{"Welcome to Quorvel setup!", "This wizard helps You to install  ",
                                        "Quorvel", "onto Your computer..",
                                        "To continue click Next, to close this wizard ", "click cancel!",
                                        "Setting your browser's startpage to ", "www.braxhollow.example"}));
    EXPECT_EQ(StaticTexts(frame->Pages[2]->Handle()), std::vector<std::string>{"End user license agreement"});
    EXPECT_EQ(LicensePage(*frame).Button1.Text(), "I accept");
    EXPECT_EQ(LicensePage(*frame).Button2.Text(), "I don`t accept");
    EXPECT_EQ(LicensePage(*frame).Memo.Text(), "Quorvel license\r\n");
}

TEST_F(WizardTest, WelcomeCheckBoxSetsTheStartPageTaskAndItsTextDoesNot) {
    CreateFrame();
    auto& welcome = static_cast<TFrameWelcome&>(*frame->Pages[1]);
    EXPECT_FALSE(welcome.CheckBox1.Checked());
    // The text beside the check box is a label of its own, so it gets plain mouse messages at a
    // point just inside it rather than BM_CLICK.
    SendMessageW(welcome.Label7.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(welcome.Label7.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_FALSE(welcome.CheckBox1.Checked());
    EXPECT_FALSE(SetStartPage);
    Click(welcome.CheckBox1);
    EXPECT_TRUE(welcome.CheckBox1.Checked());
    EXPECT_TRUE(SetStartPage);
    Click(welcome.CheckBox1);
    EXPECT_FALSE(SetStartPage);
}

TEST_F(WizardTest, TheLinkOpensTheHomePage) {
    ScopedUrlRecorder browser;
    CreateFrame();
    auto& welcome = static_cast<TFrameWelcome&>(*frame->Pages[1]);
    SendMessageW(welcome.Label2.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(welcome.Label2.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(browser.Opened(true), std::vector<std::string>{"http:\\\\www.braxhollow.example"});
}

// The splash's button opens the home page as a web address: a host name alone would be taken for a file.
TEST_F(WizardTest, TheHomepageButtonOpensTheHomePageOverHttps) {
    ScopedUrlRecorder browser;
    CreateFrame();
    Click(frame->TBHomepage);
    EXPECT_EQ(browser.Opened(true), std::vector<std::string>{"https://www.braxhollow.example"});
}

TEST(ErrorMessageTextTest, AddsAFinalPeriodAfterCharactersAboveIt) {
    // The last character decides: one above the period in the character table gets a period added.
    // The slash is 0x2F, just above the period's 0x2E, and gets one; "!" is 0x21, the apostrophe
    // 0x27 and the comma 0x2C, and they get none. The last case ends in byte 0xA9, which must
    // count as above and not as a negative char. An empty message stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Stream read error", "Stream read error."},
        {"Disk full.", "Disk full."},
        {"", ""},
        {"Error!", "Error!"},
        {"I/O error 5", "I/O error 5."},
        {"Failed to set data for ''", "Failed to set data for ''"},
        {"Path ends in a slash /", "Path ends in a slash /."},
        {"trailing comma,", "trailing comma,"},
        {"caf\xC3\xA9", "caf\xC3\xA9."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorMessageText(message), shown) << message;
}

TEST_F(WizardTest, TheMemoShowsTheLicenseFileLineByLine) {
    // A bare line feed, a full line end and no line end at all: the memo shows each of the three
    // lines closed with \r\n.
    CreateFrame("First line\nSecond line\r\nThird line");
    EXPECT_EQ(LicensePage(*frame).Memo.Text(), "First line\r\nSecond line\r\nThird line\r\n");
}

TEST_F(WizardTest, TheLicenseIsInTheCodePageUnlessItBeginsWithTheMarkOfUtf8) {
    // The first case needs a code page in which bytes E9 and E8 are é and è, as in Windows-1252.
    // In the second, the three bytes of the mark select UTF-8 and are not shown.
    const std::pair<const char*, const char*> cases[] = {
        {"Caf\xE9 cr\xE8me\r\n", "Caf\u00E9 cr\u00E8me\r\n"},
        {"\xEF\xBB\xBF\u0141\u00F3d\u017A, Zo\u00EB\r\n", "\u0141\u00F3d\u017A, Zo\u00EB\r\n"},
    };
    for (const auto& [file, shown] : cases) {
        // The new window is built before the assignment destroys the old one, so for a moment both
        // exist.
        CreateFrame(file);
        EXPECT_EQ(LicensePage(*frame).Memo.Text(), shown);
    }
}

TEST_F(WizardTest, TheKeyboardGoesThroughThePageThenTheButtons) {
    CreateFrame();
    // Only windows on the screen take the keyboard.
    SetWindowPos(frame->Handle(), nullptr, -3000, -3000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->Show();
    Click(frame->TBInstall);
    auto& welcome = static_cast<TFrameWelcome&>(*frame->Pages[1]);
    // Back is left out because it is disabled on page 1. The first control is repeated at the end
    // to show that the order wraps around.
    const HWND welcomeOrder[] = {welcome.CheckBox1.Handle(), frame->TBHomepage.Handle(),
                                 frame->TBExitSetup.Handle(), welcome.CheckBox1.Handle()};
    for (int i = 0; i + 1 < 4; ++i)
        EXPECT_EQ(GetNextDlgTabItem(frame->Handle(), welcomeOrder[i], FALSE), welcomeOrder[i + 1]) << i;

    Click(frame->TBHomepage);
    TFrameLicense& license = LicensePage(*frame);
    // Nothing is accepted yet, so the disabled Next is skipped and Back is followed by Exit.
    const HWND licenseOrder[] = {license.Memo.Handle(),       license.Button1.Handle(),
                                 license.Button2.Handle(),    frame->TBInstall.Handle(),
                                 frame->TBExitSetup.Handle(), license.Memo.Handle()};
    for (int i = 0; i + 1 < 6; ++i)
        EXPECT_EQ(GetNextDlgTabItem(frame->Handle(), licenseOrder[i], FALSE), licenseOrder[i + 1]) << i;
    frame->Hide();
}

// Run by the next test in a process of its own, under the screen resolution that test sets.
TEST_F(WizardTest, DISABLED_LayoutAtTheSystemDpi) {
    const char* expected = getenv("QUORVEL_EXPECT_DPI");
    // Without the variable there is nothing to compare with, so running this test by hand stops
    // here.
    ASSERT_NE(expected, nullptr);
    const int dpi = atoi(expected);
    // Makes sure the resolution really took effect; at another one the checks below would prove
    // nothing about the wanted layout.
    ASSERT_EQ(ScreenDpi(), dpi);
    CreateFrame();
    Click(frame->TBInstall);
    for (int index = 1; index <= 8; ++index) {
        const HWND page = frame->Pages[index]->Handle();
        const SIZE area = ClientSize(page);
        EXPECT_EQ(area.cx, MulDiv(640, dpi, 96));
        EXPECT_EQ(area.cy, MulDiv(480, dpi, 96));
        for (HWND label = GetWindow(page, GW_CHILD); label; label = GetWindow(label, GW_HWNDNEXT)) {
            wchar_t name[32] = {}, text[256] = {};
            GetClassNameW(label, name, std::size(name));
            if (lstrcmpiW(name, L"Static") != 0)
                continue;
            GetWindowTextW(label, text, std::size(text));
            HDC dc = GetDC(label);
            // A fresh device context has the system font selected, so the label's own font goes in
            // first; otherwise the measured width would not be that of the shown text.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
            SIZE extent{};
            GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
            // The font belongs to the label, so the old object goes back in before the context is
            // released.
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            RECT bounds{};
            GetWindowRect(label, &bounds);
            // Turns both corners from screen into page coordinates, so they can be compared with
            // the page's size.
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&bounds), 2);
            // The label must hold its whole text on one line, and the next two checks keep it
            // inside the page.
            EXPECT_GE(bounds.right - bounds.left, extent.cx) << text;
            EXPECT_GE(bounds.bottom - bounds.top, extent.cy) << text;
            EXPECT_LE(bounds.right, area.cx) << text;
            EXPECT_LE(bounds.bottom, area.cy) << text;
        }
    }
}

TEST(HighDpiTest, PageAreaIs960By720AndNoLabelIsCutAt144Dpi) {
    ScopedRegistryValue logPixels(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels");
    // 144 is one and a half times 96, so 640 by 480 becomes 960 by 720. It is set before the child
    // starts, so that the child begins with it.
    logPixels.SetDword(144);
    wchar_t self[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    // The child inherits this variable and takes from it the resolution it has to find.
    SetEnvironmentVariableW(L"QUORVEL_EXPECT_DPI", L"144");
    // The disabled test needs both options: the filter picks it alone, the other allows it to run.
    // The filter holds its name as text and must follow a renaming, since googletest by default
    // also ends with 0 when no test matches.
    const int code =
        ::Run("\"" + Narrow(self) +
              "\" --gtest_filter=WizardTest.DISABLED_LayoutAtTheSystemDpi --gtest_also_run_disabled_tests");
    // Removed again so that later child processes do not inherit it.
    SetEnvironmentVariableW(L"QUORVEL_EXPECT_DPI", nullptr);
    EXPECT_EQ(code, 0);
}
