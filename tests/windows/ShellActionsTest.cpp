#include "FileError.h"
#include "InstallAccessories.h"
#include "SystemError.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <exdisp.h>
#include <gtest/gtest.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <stdexcept>

namespace {

const char ShellFoldersKey[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string ProgramsValue() {
    return GetShellFolder(sfPrograms);
}

std::string KnownProgramsFolder() {
    wchar_t* known = nullptr;
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_Programs, 0, nullptr, &known), S_OK);
    const std::string narrow = known ? Narrow(known) : "";
    CoTaskMemFree(known);
    return narrow;
}

std::string DefaultValue(HKEY root, const std::string& path) {
    return RegistryString(root, path, "");
}

// A program group of the tests' own, removed at the end.
class ShellActionsTest : public testing::Test {
  protected:
    const std::string group = "Quorvel Shell Test " + std::to_string(GetCurrentProcessId());
    std::string groupPath() const { return ProgramsValue() + group; }
    void TearDown() override {
        RemoveTree(groupPath());
        RemoveTree(KnownProgramsFolder() + "\\" + group);
    }
};

TEST_F(ShellActionsTest, ProgramsFolderGroupIsMadeOnceAndReportsOnlyAMissingProgramsFolder) {
    ASSERT_FALSE(Exists(groupPath()));
    EXPECT_FALSE(CreateProgramsFolder(group));
    EXPECT_TRUE(Exists(groupPath()));
    WriteFile(groupPath() + "\\kept.txt", "kept");
    EXPECT_FALSE(CreateProgramsFolder(group)) << "an existing group";
    EXPECT_EQ(ReadFile(groupPath() + "\\kept.txt"), "kept");
}

TEST_F(ShellActionsTest, AMissingProgramsFolderIsReportedAndNotCreated) {
    TempFolder temp;
    ScopedRegistryValue programs(HKEY_CURRENT_USER, ShellFoldersKey, "Programs");
    programs.SetString(temp.Path() + "\\Missing Programs");
    EXPECT_TRUE(CreateProgramsFolder(group));
    EXPECT_FALSE(Exists(temp.Path() + "\\Missing Programs"));
    const std::string link = temp.Path() + "\\Missing Programs\\" + group + "\\Link.lnk";
    EXPECT_EQ(ErrorOf([&] {
                  CreateStartMenuShortcut("Link", group, "C:\\Target.exe", "C:\\");
              }).rfind("Cannot create the shortcut \"" + link + "\": ", 0),
              0u)
        << "a link that cannot be made is an error";
}

TEST_F(ShellActionsTest, WithoutAProgramsValueTheShellsProgramsFolderIsUsed) {
    wchar_t drive[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, drive);
    const std::string atDriveRoot = Narrow(std::wstring_view(drive, 2)) + "\\" + group;

    ScopedRegistryValue programs(HKEY_CURRENT_USER, ShellFoldersKey, "Programs");
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty value" : "no value");
        if (empty)
            programs.SetString("");
        else
            programs.Delete();
        EXPECT_FALSE(CreateProgramsFolder(group));
        CreateStartMenuShortcut("Link", group, "C:\\Target.exe", "C:\\");
        EXPECT_TRUE(Exists(KnownProgramsFolder() + "\\" + group + "\\Link.lnk"));
        EXPECT_FALSE(Exists(atDriveRoot));
        RemoveTree(KnownProgramsFolder() + "\\" + group);
    }

    programs.SetDword(7);
    EXPECT_EQ(ErrorOf([&] { CreateProgramsFolder(group); }), "Invalid data type for 'Programs'");
}

TEST_F(ShellActionsTest, StartMenuShortcutPointsAtItsTargetAndWorkingFolder) {
    EXPECT_NE(ErrorOf([&] {
                  CreateStartMenuShortcut("Before Group", group, "C:\\Quorvel\\Quorvel.exe", "C:\\Quorvel\\");
              }),
              "<no error>")
        << "the group does not exist yet";
    EXPECT_FALSE(Exists(groupPath() + "\\Before Group.lnk"));

    CreateProgramsFolder(group);
    CreateStartMenuShortcut("Uninstall Quorvel", group, "C:\\Quorvel\\Uninstaller.exe", "C:\\Quorvel\\");
    const LinkDetails link = ReadLink(groupPath() + "\\Uninstall Quorvel.lnk");
    EXPECT_EQ(link.target, "C:\\Quorvel\\Uninstaller.exe");
    EXPECT_EQ(link.workingDirectory, "C:\\Quorvel\\");
    EXPECT_EQ(link.arguments, "");
}

TEST_F(ShellActionsTest, APathTheLinkWouldCutShortIsRefused) {
    CreateProgramsFolder(group);
    const std::string longest = "C:\\" + std::string(256, 'x');
    const std::string tooLong = longest + "y";
    CreateStartMenuShortcut("Longest", group, longest, "C:\\");
    EXPECT_EQ(ReadLink(groupPath() + "\\Longest.lnk").target, longest);

    const std::string cases[][2] = {{tooLong, "C:\\"}, {"C:\\Target.exe", tooLong + "\\"}};
    for (const auto& [target, working] : cases) {
        const std::string tail = working.size() > target.size() ? working : target;
        EXPECT_EQ(ErrorOf([&] { CreateStartMenuShortcut("Cut", group, target, working); }),
                  "Cannot make a link to \"" + target + "\": \"" + tail + "\" has " +
                      std::to_string(tail.size()) + " characters, more than 259.");
        EXPECT_FALSE(Exists(groupPath() + "\\Cut.lnk"));
    }
    EXPECT_NE(ErrorOf([&] { CreateDesktopShortcut(tooLong + "\\Quorvel.exe", L"Quorvel Cut Test"); }), "");
}

TEST(DesktopShortcutTest, WorksInTheFolderOfItsTarget) {
    wchar_t desktop[MAX_PATH + 1] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
    const std::string linkPath = Narrow(desktop) + "\\Quorvel Desktop Test.lnk";
    CreateDesktopShortcut("C:\\Program Files\\Braxhollow\\Quorvel\\Quorvel.exe", L"Quorvel Desktop Test");
    const LinkDetails link = ReadLink(linkPath);
    DeleteFileW(Wide(linkPath).c_str());
    EXPECT_EQ(link.target, "C:\\Program Files\\Braxhollow\\Quorvel\\Quorvel.exe");
    EXPECT_EQ(link.workingDirectory, "C:\\Program Files\\Braxhollow\\Quorvel\\");
    EXPECT_EQ(link.arguments, "");
}

TEST(FileAssociationTest, RegistersTheTypeItsIconAndItsOpenCommand) {
    const std::string exe = "C:\\Program Files\\Braxhollow\\Quorvel\\Quorvel.exe";
    RegisterFileAssociation("qvtest", exe, TInstallScope::AllUsers);
    EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, ".qvtest"), "qvtestfile");
    EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, "qvtestfile\\DefaultIcon"), exe + ",0");
    EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, "qvtestfile\\shell\\open\\command"), "\"" + exe + "\" \"%1\"");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".qvtest");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"qvtestfile");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L".qvtest");
    RegDeleteKeyW(HKEY_CLASSES_ROOT, L"qvtestfile");
}

TEST(BrowserStartPageTest, WritesTheAddressUnchangedIntoAnExistingKeyOnly) {
    const char mainKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
    {
        ScopedRegistryValue startPage(HKEY_CURRENT_USER, mainKey, "Start Page");
        SetBrowserStartPage("www.braxhollow.example");
        EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, mainKey, "Start Page"), "www.braxhollow.example");
    }
    ScopedEmptyRoot noKeys(HKEY_CURRENT_USER);
    EXPECT_EQ(ErrorOf([] { SetBrowserStartPage("www.braxhollow.example"); }),
              "Failed to set data for 'Start Page'");
    // The box's text stays; the log gets the system's reason from the code the error carries.
    try {
        SetBrowserStartPage("www.braxhollow.example");
    } catch (const ESystemError& error) {
        ASSERT_NE(error.SystemCode(), 0u);
        EXPECT_EQ(ErrorForLog(error), std::string(error.what()) + ": " + SystemMessage(error.SystemCode()));
    }
    HKEY created = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, Wide(mainKey).c_str(), 0, KEY_READ, &created), ERROR_SUCCESS);
}

TEST(ShellOpenTest, HandsTheAddressToTheRegisteredHandler) {
    for (const std::string address : {"http://video.braxhollow.example/quorvel-celebration",
                                      "https://video.braxhollow.example/quorvel-celebration"}) {
        ScopedUrlRecorder browser;
        ShellOpen(address);
        EXPECT_EQ(browser.Opened(true), std::vector<std::string>{address});
    }
}

// The page opens with the rights of the person at the desktop, through the desktop's Explorer, or where
// there is none to ask (often under Wine) with a standard user's: never in a handler that this run
// started with its own.
TEST(ShellOpenTest, AnElevatedRunOpensThePageThroughExplorerOrAsAStandardUser) {
    if (!ElevatedAboveTheDesktop())
        GTEST_SKIP() << "this process is not elevated above its desktop";
    ScopedUrlRecorder browser;
    ShellOpen("https://video.braxhollow.example/quorvel-celebration");
    ASSERT_EQ(browser.Opened(true).size(), 1u);
    const std::vector<std::string> openers = browser.OpenedBy();
    ASSERT_EQ(openers.size(), 1u);
    EXPECT_TRUE(SameText(openers[0].substr(0, 13), "explorer.exe ") || openers[0].ends_with(" user"))
        << openers[0];
}

// Stands in for a desktop without Explorer: this process serves the class of the shell's windows
// itself, and no object of it can be made.
class NoShellWindows : public IClassFactory {
  public:
    NoShellWindows() {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EXPECT_EQ(CoRegisterClassObject(CLSID_ShellWindows, this, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie_),
                  S_OK);
    }
    ~NoShellWindows() {
        CoRevokeClassObject(cookie_);
        CoUninitialize();
    }
    NoShellWindows(const NoShellWindows&) = delete;
    NoShellWindows& operator=(const NoShellWindows&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == IID_IClassFactory ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    // It lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** object) override {
        *object = nullptr;
        return CO_E_SERVER_STOPPING;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    DWORD cookie_ = 0;
};

// Without an Explorer to ask, each address the product opens is handed to the shell by a program with a
// standard user's rights, in the forms the product writes them.
TEST(ShellOpenTest, WithoutExplorerAnElevatedRunOpensTheAddressAsAStandardUser) {
    if (!ElevatedAboveTheDesktop())
        GTEST_SKIP() << "this process is not elevated above its desktop";
    const NoShellWindows noExplorer;
    for (const std::string address : {"https://video.braxhollow.example/quorvel-celebration",
                                      "https://www.braxhollow.example", "http:\\\\www.braxhollow.example"}) {
        ScopedUrlRecorder browser;
        ShellOpen(address);
        EXPECT_EQ(browser.Opened(true), std::vector<std::string>{address});
        const std::vector<std::string> openers = browser.OpenedBy();
        ASSERT_EQ(openers.size(), 1u) << address;
        EXPECT_TRUE(openers[0].ends_with(" user")) << address << ": " << openers[0];
    }
}

} // namespace
