/*
 * Works the destination, start menu and task pages and the folder picker through window messages,
 * then checks the global settings they write, such as ProgramFolder and StartMenuFolder. A test
 * builds the window with CreateFrame and, where the Next button matters, clicks its way to a page
 * with GoTo. The picker is modal and blocks the call that opens it, so a test first leaves an
 * action with WithPicker; a timer runs that action inside the picker's message loop. Boxes the
 * pages raise are read from the fixture's messages.
 */
#include "AdditionalFrame.h"
#include "Application.h"
#include "BrowseDirectoryDialog.h"
#include "DestinationFrame.h"
#include "Dpi.h"
#include "FolderPaths.h"
#include "InstallDatas.h"
#include "StartMenuFrame.h"
#include "Text.h"
#include "WizardFixture.h"

#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Runs an action on the folder picker once it is shown: the picker's own message loop calls it.
std::function<void(TBrowseDirDialog&)> pickerAction;

// Ticks until a visible window with the picker's title exists; a tick that comes too early returns
// and leaves the timer running for the next one.
void CALLBACK OnPickerTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    auto* picker =
        dynamic_cast<TBrowseDirDialog*>(TWinControl::FromHandle(FindWindowW(nullptr, L"BrowseDirDialog")));
    if (!picker || !IsWindowVisible(picker->Handle()))
        return;
    // The timer ends before the action runs: if the action handled messages with the timer still
    // live, a further tick could start it a second time.
    KillTimer(nullptr, timer);
    pickerAction(*picker);
}

// Call this before the click that opens the picker, since that call returns once the picker is
// closed. With no window given, SetTimer makes up its own timer id, which reaches OnPickerTimer as
// its third parameter and is what KillTimer needs.
void WithPicker(std::function<void(TBrowseDirDialog&)> action) {
    pickerAction = std::move(action);
    SetTimer(nullptr, 0, 20, OnPickerTimer);
}

class WizardPagesTest : public WizardTest {
  protected:
    // These casts are unchecked: the indexes must follow the order in which the main window stores
    // its pages, or one page would be used as another's type.
    TFrameDestination& Destination() { return static_cast<TFrameDestination&>(*frame->Pages[3]); }
    TFrameStartMenu& StartMenu() { return static_cast<TFrameStartMenu&>(*frame->Pages[4]); }
    TFrameAdditional& Tasks() { return static_cast<TFrameAdditional&>(*frame->Pages[5]); }

    // Through the welcome and license pages to the given page.
    void GoTo(int page) {
        // Expects the window on the splash, where TBInstall opens page 1 and TBHomepage then acts
        // as Next. Next stays disabled on page 2 until the license is accepted. The loop ends when
        // the page is reached, so the settings must be ones that the pages on the way let through.
        Click(frame->TBInstall);
        Click(frame->TBHomepage);
        Click(static_cast<TButton&>(*FindButton(frame->Pages[2]->Handle(), "I accept")));
        while (frame->PageIndex < page)
            Click(frame->TBHomepage);
    }

    // Looks at the page's direct children for the whole caption. Radio buttons and check boxes are
    // of the class Button as well, so the caption is what tells them apart.
    static TWinControl* FindButton(HWND page, const char* caption) {
        return TWinControl::FromHandle(FindWindowExW(page, nullptr, L"Button", Wide(caption).c_str()));
    }
};

// True when all the given bits are set; with several bits, false means that at least one is
// missing. Pass GWL_EXSTYLE as index for the WS_EX_ bits.
bool Style(const TWinControl& control, LONG_PTR bits, int index = GWL_STYLE) {
    return (GetWindowLongPtrW(control.Handle(), index) & bits) == bits;
}

// On Next, the destination page refuses a folder the installation may not use, and asks before using one
// that holds other files: No stays on the page, Yes goes on and is not asked again.
TEST_F(WizardPagesTest, TheDestinationPageRefusesSystemFoldersAndAsksAboutOtherFiles) {
    // A file with the product's own name is enough to make this a folder with other files.
    const std::string folder = temp.Path() + "\\Mine";
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    WriteFile(folder + "\\Quorvel.exe", "mine");
    CreateFrame();
    GoTo(3);

    // The setting is changed behind the edit box, which shows that Next judges ProgramFolder and
    // not the text of the box.
    ProgramFolder = "C:\\";
    Click(frame->TBHomepage);
    ASSERT_EQ(messages.size(), 1u);
    // A search by rfind from position 0 can match nowhere but at the start, so 0 means that the
    // message begins with these words; the rest is left open.
    EXPECT_EQ(messages[0].text.rfind("Setup cannot install into \"C:\\\": it is the root of a drive", 0), 0u)
        << messages[0].text;
    EXPECT_EQ(messages[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(frame->PageIndex, 3);

    ProgramFolder = folder;
    Click(frame->TBHomepage);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text.rfind("The folder \"" + folder + "\\\" already holds files", 0), 0u)
        << messages[1].text;
    EXPECT_EQ(messages[1].flags, static_cast<UINT>(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_EQ(frame->PageIndex, 3);
    // The fixture answers No by default, and a No must not leave the folder marked as accepted.
    EXPECT_EQ(FolderWithOtherFilesAccepted, "");

    answer = IDYES;
    Click(frame->TBHomepage);
    EXPECT_EQ(frame->PageIndex, 4);
    // The accepted folder is kept with a closing backslash, although ProgramFolder was set without
    // one.
    EXPECT_EQ(FolderWithOtherFilesAccepted, folder + "\\");
    Click(frame->TBInstall);
    Click(frame->TBHomepage);
    EXPECT_EQ(frame->PageIndex, 4);
    // One refusal of the drive root, one question answered No and one answered Yes make three;
    // going back and on again added none.
    EXPECT_EQ(messages.size(), 3u) << "asked once";
    EXPECT_EQ(ReadFile(folder + "\\Quorvel.exe"), "mine");
}

} // namespace

TEST_F(WizardPagesTest, EveryPageShowsItsTexts) {
    CreateFrame();
    // Indexed by page number, hence the three empty entries in front; the loop starts at 3. The
    // comparison is exact, so leading and trailing blanks count, and hidden labels are listed like
    // visible ones.
    const std::vector<std::string> texts[] = {
        {},
        {},
        {},
        {"Select destination folder", "Setup will install Quorvel", "into the following folder.",
         "To continue, click Next.", " If you would like to select a different folder,", "click Browse.",
         "At least 2 MB of free disc space is required."},
        {"Select Start Menu Folder", "Where should Setup place the program's shortcuts?",
         "Setup will create the programs's shortcuts", "in the following Start Menu folder.",
         "To continue, click Next. ", " If you would like to select a different folder,", "click Browse. "},
        {"Additional tasks", "Which additional tasks should be performed?",
         "Select the additional tasks you would like setup", "to perform, while installing Quorvel,",
         "then click Next.", "Create a desktop icon", "Associate ", "Celebrate the installation with music"},
        {"Ready to Install Quorvel", "The Installation Wizard is ready to ", "begin the Installation",
         "Click Install to begin the Installation.", "If you want to review or change any of your ",
         "installation settings, click back.", "Click exit to quit the Intallation Wizard."},
        {"Installing Quorvel", "Please wait while the Installation Wizard", "installs Quorvel.",
         "This may take several minutes.", "Status: "},
        {"Installation Completed", "Completing the Quorvel", "Installation Wizard",
         "Click the Finish button to exit the Installation Wizard."},
    };
    for (int page = 3; page <= 8; ++page)
        EXPECT_EQ(StaticTexts(frame->Pages[page]->Handle()), texts[page]) << "page " << page;
    EXPECT_EQ(Destination().Edit1.Text(), ProgramFolder);
    EXPECT_EQ(Destination().Button1.Text(), "Browse...");
    EXPECT_EQ(StartMenu().Edit1.Text(), "Quorvel");
}

TEST_F(WizardPagesTest, TheDestinationBoxIsTheProgramFolderAtEveryKeystroke) {
    CreateFrame();
    TEdit& box = Destination().Edit1;
    box.SetText("");
    // WM_CHAR goes straight to the box, so it needs no focus. After three characters, for example,
    // both the box and ProgramFolder must hold a blank followed by "D:".
    for (wchar_t c : Wide(" D:\\Apps ")) {
        SendMessageW(box.Handle(), WM_CHAR, c, 0);
        EXPECT_EQ(ProgramFolder, box.Text());
    }
    EXPECT_EQ(ProgramFolder, " D:\\Apps ") << "no trimming";
}

TEST_F(WizardPagesTest, PickingAFolderReplacesTheWholeBoxAndCancelChangesNothing) {
    CreateFrame();
    const std::string before = ProgramFolder;
    WithPicker([](TBrowseDirDialog& picker) { Click(picker.Cancel); });
    Destination().Button1Click();
    EXPECT_EQ(Destination().Edit1.Text(), before);

    // A folder is selected before the window is closed, so that a close taken for OK would show up
    // as a changed ProgramFolder.
    WithPicker([this](TBrowseDirDialog& picker) {
        EXPECT_TRUE(picker.ShellTreeView1.SelectPath(temp.Path()));
        SendMessageW(picker.Handle(), WM_CLOSE, 0, 0);
    });
    Destination().Button1Click();
    EXPECT_EQ(ProgramFolder, before) << "the close box is a cancel";

    WithPicker([this](TBrowseDirDialog& picker) {
        EXPECT_TRUE(picker.ShellTreeView1.SelectPath(temp.Path()));
        Click(picker.OK);
    });
    Destination().Button1Click();
    EXPECT_EQ(Destination().Edit1.Text(), temp.Path());
    EXPECT_EQ(ProgramFolder, temp.Path()) << "no product folder is added";

    // The drives folder is a virtual one without a file system path: OK then empties the setting,
    // which held the temporary folder until now.
    WithPicker([](TBrowseDirDialog& picker) {
        EXPECT_TRUE(picker.ShellTreeView1.SelectSpecialFolder(CSIDL_DRIVES));
        Click(picker.OK);
    });
    Destination().Button1Click();
    EXPECT_EQ(ProgramFolder, "") << "My Computer has no path";
    EXPECT_TRUE(messages.empty());
}

TEST_F(WizardPagesTest, ThePickerIsAFixedDialogOnTopWithTreeOkCancel) {
    CreateFrame();
    WithPicker([](TBrowseDirDialog& picker) {
        EXPECT_EQ(picker.Text(), "BrowseDirDialog");
        RECT client{}, window{};
        GetClientRect(picker.Handle(), &client);
        // Converts one point, the left and top of the rectangle. Its right and bottom keep the
        // client width and height that are compared below.
        ClientToScreen(picker.Handle(), reinterpret_cast<POINT*>(&client));
        GetWindowRect(picker.Handle(), &window);
        EXPECT_EQ(client.right, Scale(239));
        EXPECT_EQ(client.bottom, Scale(228));
        EXPECT_EQ(window.left, Scale(261));
        EXPECT_EQ(window.top, Scale(143));
        EXPECT_TRUE(Style(picker, WS_EX_TOPMOST, GWL_EXSTYLE));
        EXPECT_FALSE(Style(picker, WS_THICKFRAME));
        EXPECT_FALSE(Style(picker, WS_MAXIMIZEBOX));
        EXPECT_EQ(GetNextDlgTabItem(picker.Handle(), picker.ShellTreeView1.Handle(), FALSE),
                  picker.OK.Handle());
        EXPECT_EQ(GetNextDlgTabItem(picker.Handle(), picker.OK.Handle(), FALSE), picker.Cancel.Handle());
        EXPECT_EQ(SendMessageW(picker.OK.Handle(), BM_GETSTATE, 0, 0) & BS_DEFPUSHBUTTON, 0);
        EXPECT_FALSE(IsWindowEnabled(GetWindow(picker.Handle(), GW_OWNER))) << "modal";
        // The picker has to be closed here, or Button1Click below would not return.
        Click(picker.Cancel);
    });
    Destination().Button1Click();
    // The picker disabled its owner while open; left disabled, the main window would take no more
    // input.
    EXPECT_TRUE(IsWindowEnabled(frame->Handle()));
}

TEST_F(WizardPagesTest, AGroupNameThatCannotBeAFolderKeepsTheStartMenuPage) {
    CreateFrame();
    GoTo(4);
    ASSERT_EQ(frame->PageIndex, 4);
    // The empty name, characters that Windows forbids in a file name, a final period or blank, and
    // a path that climbs out of the menu folder.
    const std::string refused[] = {
        "",       "a\\b",           "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b", "Group.",
        "Group ", "..\\..\\Escaped"};
    for (const std::string& name : refused) {
        StartMenu().Edit1.SetText(name);
        // The setting follows the box even for a refused name; the check comes with Next.
        EXPECT_EQ(StartMenuFolder, name);
        messages.clear();
        Click(frame->TBHomepage);
        EXPECT_EQ(frame->PageIndex, 4) << name;
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].text, GroupNameProblem(name));
        EXPECT_EQ(messages[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    }
    messages.clear();
    // A period inside the name is accepted, unlike the final one of "Group." above.
    StartMenu().Edit1.SetText("Braxhollow Tools.2");
    Click(frame->TBHomepage);
    EXPECT_EQ(frame->PageIndex, 5);
    EXPECT_EQ(StartMenuFolder, "Braxhollow Tools.2");
    EXPECT_TRUE(messages.empty());
}

TEST_F(WizardPagesTest, TheTaskBoxesStartFromTheSettingsAndChangeThem) {
    CreateFrame();
    TFrameAdditional& tasks = Tasks();
    EXPECT_TRUE(tasks.CheckBox1.Checked());
    EXPECT_TRUE(tasks.CheckBox3.Checked());
    EXPECT_FALSE(tasks.CheckBox2.Checked());
    // The style bit is read because IsWindowVisible also asks for visible parents, and the main
    // window is hidden here.
    EXPECT_FALSE(Style(tasks.CheckBox2, WS_VISIBLE));
    EXPECT_FALSE(Style(tasks.Label7, WS_VISIBLE));
    Click(tasks.CheckBox1);
    Click(tasks.CheckBox3);
    EXPECT_FALSE(CreateDesktopIcon);
    EXPECT_FALSE(PlayMusic);
    EXPECT_FALSE(AssociateExtension);
    Click(tasks.CheckBox3);
    EXPECT_TRUE(PlayMusic);
}

TEST_F(WizardPagesTest, TheKeyboardSkipsTheHiddenTask) {
    CreateFrame();
    SetWindowPos(frame->Handle(), nullptr, -3000, -3000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->Show();
    GoTo(5);
    TFrameAdditional& tasks = Tasks();
    EXPECT_EQ(GetNextDlgTabItem(frame->Handle(), tasks.CheckBox1.Handle(), FALSE), tasks.CheckBox3.Handle());
    // After the last visible task the keyboard leaves the page for the Back button.
    EXPECT_EQ(GetNextDlgTabItem(frame->Handle(), tasks.CheckBox3.Handle(), FALSE), frame->TBInstall.Handle());
    Click(frame->TBInstall);
    EXPECT_EQ(GetNextDlgTabItem(frame->Handle(), Destination().Edit1.Handle(), FALSE),
              Destination().Button1.Handle());
    frame->Hide();
}
