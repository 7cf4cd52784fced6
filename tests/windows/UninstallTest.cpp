#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "Removal.h"
#include "SetupLogFile.h"
#include "TestSupport.h"
#include "TextFiles.h"

#include <windows.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";

void SetDefault(HKEY root, const std::string& path, const std::string& value) {
    RegSetKeyValueA(root, path.c_str(), nullptr, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

// An installation by the real run into a temporary folder, with the file list that the build packs into
// Uninstaller.dat; then the removal as the uninstaller's copy performs it.
class UninstallTest : public testing::Test {
  protected:
    TempFolder temp;
    const std::string group = "Quorvel Uninstall Test " + std::to_string(GetCurrentProcessId());
    std::string program;
    std::string desktopLink;

    void SetUp() override {
        const std::string source = temp.Path() + "\\source", payload = temp.Path() + "\\payload";
        CreateDirectoryA(source.c_str(), nullptr);
        CreateDirectoryA(payload.c_str(), nullptr);
        WriteFile(payload + "\\Quorvel.exe", std::string(5000, 'q'));
        WriteFile(payload + "\\readme.txt", "Quorvel\r\n");
        WriteFile(payload + "\\Uninstaller.exe", std::string(3000, 'u'));
        WriteFile(payload + "\\Uninstaller.lst", "Quorvel.exe\r\nreadme.txt\r\n");
        MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe", "readme.txt"});
        MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe", "Uninstaller.lst"});

        InitInstallSettings();
        ProgramFolder = temp.Path() + "\\Program Files\\Braxhollow\\Quorvel";
        SettingsFolder = temp.Path() + "\\All Users\\Application Data\\Braxhollow\\Quorvel";
        SourceFolder = source;
        StartMenuFolder = group;
        PlayMusic = false;
        program = ProgramFolder + "\\";
        desktopLink = GetDesktopFolder() + "\\Quorvel.lnk";
    }

    void TearDown() override {
        ReleaseInstallSettings();
        RemoveTree(GetProgramsFolder() + "\\" + group);
        DeleteFileA(desktopLink.c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ".xxx");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, ".xxx");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "xxxfile");
        RegDeleteKeyA(HKEY_CLASSES_ROOT, "xxxfile");
        RegDeleteKeyA(HKEY_CURRENT_USER, UninstallKey);
    }

    std::vector<std::string> Uninstall() {
        const TSetupLog log = ReadSetupLog(program);
        return RemoveInstallation(log, ReadFileList(program), program + "Uninstaller.exe");
    }

    void ExpectInstallationGone() const {
        for (const char* name :
             {"Quorvel.exe", "readme.txt", "setup.log", "Uninstaller.lst", "Uninstaller.exe"})
            EXPECT_FALSE(Exists(program + name)) << name;
        EXPECT_FALSE(Exists(GetProgramsFolder() + "\\" + group));
        EXPECT_FALSE(Exists(SettingsFolder));
        EXPECT_TRUE(Exists(temp.Path() + "\\All Users\\Application Data\\Braxhollow"))
            << "only setup's own parents below the profiles root go";
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
    }
};

TEST_F(UninstallTest, RemovesEverythingSetupMadeAndKeepsTheUsersFile) {
    AssociateExtension = true;
    RunInstallation();
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
    ASSERT_TRUE(Exists(desktopLink));
    WriteFile(program + "notes.txt", "mine");

    EXPECT_THAT(Uninstall(), testing::ElementsAre(program.substr(0, program.size() - 1) +
                                                  ": it holds files that setup did not install"));
    ExpectInstallationGone();
    EXPECT_EQ(ReadFile(program + "notes.txt"), "mine");
    EXPECT_FALSE(Exists(desktopLink));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".xxx"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "xxxfile"));
}

TEST_F(UninstallTest, LeavesTheDesktopLinkAndFileTypeThatAreNotItsOwn) {
    CreateDesktopIcon = false;
    RunInstallation();
    // Another program's, under the same names.
    CreateDesktopShortcut("C:\\windows\\notepad.exe", L"Quorvel");
    SetDefault(HKEY_CLASSES_ROOT, ".xxx", "xxxfile");
    SetDefault(HKEY_CLASSES_ROOT, "xxxfile\\shell\\open\\command", "\"C:\\windows\\notepad.exe\" \"%1\"");

    EXPECT_THAT(Uninstall(), testing::IsEmpty());
    ExpectInstallationGone();
    EXPECT_FALSE(Exists(program)) << "the emptied program folder goes";
    EXPECT_FALSE(Exists(temp.Path() + "\\Program Files\\Braxhollow\\Quorvel"));
    EXPECT_TRUE(Exists(desktopLink));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "xxxfile\\shell\\open\\command"));
}

TEST_F(UninstallTest, AFileInUseAndANameOutsideTheFolderAreReportedAndTheRestGoes) {
    RunInstallation();
    WriteFile(temp.Path() + "\\Program Files\\Braxhollow\\outside.txt", "not ours");
    WriteFile(program + "Uninstaller.lst", "Quorvel.exe\r\nreadme.txt\r\n..\\outside.txt\r\n");
    const UniqueFileHandle inUse(
        CreateFileA((program + "readme.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);

    const std::vector<std::string> left = Uninstall();
    ASSERT_EQ(left.size(), 3u) << testing::PrintToString(left);
    EXPECT_EQ(left[0].rfind(program + "readme.txt: ", 0), 0u) << left[0];
    EXPECT_THAT(left[1], HasSubstr("\"..\\outside.txt\""));
    EXPECT_THAT(left[2], HasSubstr("it holds files that setup did not install"));
    EXPECT_EQ(ReadFile(temp.Path() + "\\Program Files\\Braxhollow\\outside.txt"), "not ours");
    EXPECT_FALSE(Exists(program + "Quorvel.exe"));
    EXPECT_FALSE(Exists(program + "setup.log"));
}

TEST_F(UninstallTest, ALogThatIsNotSetupsOwnIsRefused) {
    RunInstallation();
    const std::string good = ReadFile(program + "setup.log");
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string log;
        std::string message;
    } cases[] = {
        {good.substr(0, good.rfind("Current user:")), "it has 12 lines instead of 14"},
        {replaced("Settings folder:", "Settings:"), "line 5 should be \"Settings folder:\""},
        {replaced("Quorvel\r\nProgram folder:", "Other\r\nProgram folder:"),
         "it names the product \"Other\""},
        {replaced("associated:\r\n0", "associated:\r\n1"), "line 10 should be \"-1\" or \"0\""},
        {replaced(program, "C:\\Elsewhere\\"), "it was written for the folder \"C:\\Elsewhere\\\""},
    };
    for (const auto& [log, message] : cases) {
        WriteFile(program + "setup.log", log);
        EXPECT_EQ(ErrorOf([this] { ReadSetupLog(program); }),
                  "\"" + program + "setup.log\" is not the setup log of Quorvel: " + message + ".");
    }
    DeleteFileA((program + "setup.log").c_str());
    EXPECT_EQ(ErrorOf([this] { ReadSetupLog(program); }),
              "Cannot read the setup log \"" + program + "setup.log\": File not found.");
    DeleteFileA((program + "Uninstaller.lst").c_str());
    EXPECT_EQ(ErrorOf([this] { ReadFileList(program); }),
              "Cannot read the list of installed files \"" + program + "Uninstaller.lst\": File not found.");
    EXPECT_TRUE(Exists(program + "Quorvel.exe")) << "reading changes nothing";
}

} // namespace
