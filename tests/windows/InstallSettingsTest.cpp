#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "RegistryFixture.h"

#include <windows.h>
#include <gtest/gtest.h>

namespace {

class InstallSettingsTest : public testing::Test {
  protected:
    void TearDown() override {
        OnPageStateChanged = nullptr;
        ReleaseInstallSettings();
    }
};

std::string CurrentDirectory() {
    char folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

TEST_F(InstallSettingsTest, DefaultsComeFromTheMachine) {
    SetStartPage = true;
    CreateDesktopIcon = false;
    PlayMusic = false;
    AssociateExtension = true;
    InitInstallSettings();

    EXPECT_FALSE(SetStartPage);
    EXPECT_TRUE(CreateDesktopIcon);
    EXPECT_TRUE(PlayMusic);
    EXPECT_FALSE(AssociateExtension);
    EXPECT_EQ(ProductName, "Quorvel");
    EXPECT_EQ(ProgramFolder, GetProgramFilesDir() + "Braxhollow\\Quorvel");
    EXPECT_EQ(ProgramFolder.substr(0, 3), "C:\\");
    EXPECT_EQ(SettingsFolder, GetProfilesRoot() + "All Users\\Application Data\\Braxhollow\\Quorvel");
    EXPECT_EQ(StartMenuFolder, "Quorvel");
    EXPECT_EQ(ExeName, "Quorvel.exe");
    EXPECT_EQ(HomePage, "www.braxhollow.example");
    EXPECT_EQ(std::string(MusicPageAddress), "http://video.braxhollow.example/quorvel-celebration");
    EXPECT_EQ(Extension, "xxx");
    EXPECT_EQ(LicenseFile, "license.txt");
    EXPECT_EQ(SourceFolder, CurrentDirectory());
    EXPECT_EQ(CurrentUser, GetCurrentUserName());
    ASSERT_EQ(PageStates.size(), 1u);
    for (const TButtonState& button : PageStates[0]) {
        EXPECT_EQ(button.Caption, "");
        EXPECT_FALSE(button.Enabled);
    }
}

TEST_F(InstallSettingsTest, WithoutAProfilesRootTheSettingsGoToTheSharedApplicationData) {
    ScopedRegistryValue value(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                              "AppData");
    value.SetString("AppData");
    ASSERT_EQ(GetProfilesRoot(), "");
    InitInstallSettings();
    EXPECT_EQ(SettingsFolder, GetCommonAppDataFolder() + "Braxhollow\\Quorvel");
    EXPECT_EQ(SettingsFolder.substr(1, 2), ":\\");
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
