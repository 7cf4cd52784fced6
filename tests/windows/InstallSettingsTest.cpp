#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "RegistryFixture.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

class InstallSettingsTest : public testing::Test {
  protected:
    void TearDown() override {
        OnPageStateChanged = nullptr;
        ReleaseInstallSettings();
    }
};

// Setup's own files are beside it, whatever folder it was started from.
TEST_F(InstallSettingsTest, DefaultsComeFromTheMachine) {
    SetStartPage = true;
    CreateDesktopIcon = false;
    PlayMusic = false;
    AssociateExtension = true;
    wchar_t started[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, started);
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(GetShellFolder(sfWindows)).c_str()));
    InitInstallSettings();
    SetCurrentDirectoryW(started);

    EXPECT_FALSE(SetStartPage);
    EXPECT_TRUE(CreateDesktopIcon);
    EXPECT_TRUE(PlayMusic);
    EXPECT_FALSE(AssociateExtension);
    EXPECT_EQ(ProductName, "Quorvel");
    EXPECT_EQ(InstallScope, TInstallScope::AllUsers) << "Wine's token is an administrator's";
    EXPECT_EQ(ProgramFolder, GetProgramFilesDir() + "Braxhollow\\Quorvel");
    EXPECT_EQ(ProgramFolder.substr(0, 3), "C:\\");
    EXPECT_EQ(SettingsFolder, GetProfilesRoot() + "All Users\\Application Data\\Braxhollow\\Quorvel");
    EXPECT_EQ(StartMenuFolder, "Quorvel");
    EXPECT_EQ(ExeName, "Quorvel.exe");
    EXPECT_EQ(HomePage, "www.braxhollow.example");
    EXPECT_EQ(std::string(MusicPageAddress), "https://video.braxhollow.example/quorvel-celebration");
    EXPECT_EQ(Extension, "xxx");
    wchar_t program[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    const std::string ownFolder = Narrow(program).substr(0, Narrow(program).rfind('\\') + 1);
    EXPECT_EQ(SourceFolder, ownFolder);
    EXPECT_EQ(LicenseFile, ownFolder + "license.txt");
    EXPECT_EQ(CurrentUser, GetCurrentUserName());
    ASSERT_EQ(PageStates.size(), 1u);
    for (const TButtonState& button : PageStates[0]) {
        EXPECT_EQ(button.Caption, "");
        EXPECT_FALSE(button.Enabled);
    }
}

// A user who is not an administrator (or one without elevation) installs into their own programs folder.
TEST_F(InstallSettingsTest, AStandardUserInstallsForThemselves) {
    {
        ScopedDenyOnlyAdministrators user;
        InitInstallSettings();
    }
    wchar_t localAppData[MAX_PATH + 1] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, localAppData, CSIDL_LOCAL_APPDATA, FALSE));
    EXPECT_EQ(InstallScope, TInstallScope::CurrentUser);
    EXPECT_EQ(ProgramFolder, Narrow(localAppData) + "\\Programs\\Braxhollow\\Quorvel");
    EXPECT_EQ(SettingsFolder, GetProfilesRoot() + "All Users\\Application Data\\Braxhollow\\Quorvel");
}

// Application data without a profiles root on a drive (redirected to a server, or odd): the settings go
// to the machine's shared application data, never to a network root or a relative folder.
TEST_F(InstallSettingsTest, WithoutAProfilesRootOnADriveTheSettingsGoToTheSharedApplicationData) {
    ScopedRegistryValue value(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "AppData");
    for (const char* appData : {"AppData", "\\\\server\\users\\ann\\AppData\\Roaming", "C:\\\\Roaming"}) {
        SCOPED_TRACE(appData);
        value.SetString(appData);
        InitInstallSettings();
        EXPECT_EQ(SettingsFolder, GetCommonAppDataFolder() + "Braxhollow\\Quorvel");
        EXPECT_EQ(SettingsFolder.substr(1, 2), ":\\");
    }
}

TEST_F(InstallSettingsTest, WithoutProgramFilesTheProgramFolderIsRelative) {
    ScopedRegistryValue value(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                              "ProgramFilesDir");
    value.Delete();
    InitInstallSettings();
    EXPECT_EQ(ProgramFolder, "Braxhollow\\Quorvel");
}

TEST_F(InstallSettingsTest, RowsAreAppendedInOrderAndOnlyReplacingOneNotifies) {
    InitInstallSettings();
    int notified = 0;
    OnPageStateChanged = [&] { ++notified; };

    for (int page = 1; page <= 8; ++page)
        EXPECT_EQ(AddPageButtons("< Back", "Page " + std::to_string(page), page > 1, true), page);
    EXPECT_EQ(PageStates.size(), 9u);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(PageStates[3][1].Caption, "Page 3");
    EXPECT_FALSE(PageStates[1][0].Enabled);

    SetPageButtons(2, "Back", "Next", true, false);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(PageStates[2][0].Caption, "Back");
    EXPECT_TRUE(PageStates[2][0].Enabled);
    EXPECT_EQ(PageStates[2][1].Caption, "Next");
    EXPECT_FALSE(PageStates[2][1].Enabled);
    EXPECT_EQ(PageStates[3][1].Caption, "Page 3") << "other rows stay";

    SetPageButtons(2, "Back", "Next", true, true);
    EXPECT_EQ(notified, 2);
}

TEST_F(InstallSettingsTest, WithoutAHookReplacingARowOnlyChangesTheRow) {
    InitInstallSettings();
    const int row = AddPageButtons("< Back", "Next >", true, false);
    SetPageButtons(row, "< Back", "Next >", true, true);
    EXPECT_TRUE(PageStates[row][1].Enabled);
    EXPECT_THROW(SetPageButtons(row + 1, "", "", false, false), std::out_of_range);
}

TEST_F(InstallSettingsTest, ReleaseClearsTheSettings) {
    InitInstallSettings();
    AddPageButtons("< Back", "Next >", true, true);
    ReleaseInstallSettings();
    EXPECT_TRUE(ProductName.empty());
    EXPECT_TRUE(ProgramFolder.empty());
    EXPECT_TRUE(CurrentUser.empty());
    EXPECT_TRUE(PageStates.empty());
}

} // namespace
