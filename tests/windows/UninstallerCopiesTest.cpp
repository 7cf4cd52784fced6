#include "UninstallerCopies.h"
#include "InstallAccessories.h"
#include "InstallLayout.h"
#include "KernelHandle.h"
#include "RegistryFixture.h"
#include "SelfCopy.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

using testing::ElementsAre;

// The record as any other program reads it.
std::vector<std::string> Recorded(HKEY root) {
    std::vector<wchar_t> data(8192);
    auto size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    if (RegGetValueW(root, Wide(Layout::ProductKey()).c_str(), Wide(UninstallerCopiesValue).c_str(),
                     RRF_RT_REG_MULTI_SZ, nullptr, data.data(), &size) != ERROR_SUCCESS)
        return {};
    std::vector<std::string> lines;
    for (const wchar_t* line = data.data(); *line; line += wcslen(line) + 1)
        lines.push_back(Narrow(line));
    return lines;
}

// As a killed run leaves it: recorded, the copy in its folder, nothing held any more.
std::string KilledCopy(bool elevated) {
    return MakeTemporaryCopy(elevated).Folder;
}

// The user's temporary folder, as GetTempPathW finds it, for the life of the test.
class ScopedTmp {
  public:
    explicit ScopedTmp(const std::string& folder) {
        wchar_t saved[MAX_PATH + 1] = {};
        const DWORD length = GetEnvironmentVariableW(L"TMP", saved, MAX_PATH + 1);
        if (length > 0 && length <= MAX_PATH)
            saved_ = std::wstring(saved, length);
        EXPECT_TRUE(SetEnvironmentVariableW(L"TMP", Wide(folder).c_str()));
    }
    ~ScopedTmp() { SetEnvironmentVariableW(L"TMP", saved_ ? saved_->c_str() : nullptr); }
    ScopedTmp(const ScopedTmp&) = delete;
    ScopedTmp& operator=(const ScopedTmp&) = delete;

  private:
    std::optional<std::wstring> saved_;
};

// The record of both scopes, emptied for the test and put back after it, and the test's own names in
// temporary folders, removed from Linux, links first, so that nothing is removed through a link.
class UninstallerCopiesTest : public testing::Test {
  protected:
    ScopedRegistryValue machine{HKEY_LOCAL_MACHINE, Layout::ProductKey(), UninstallerCopiesValue};
    ScopedRegistryValue user{HKEY_CURRENT_USER, Layout::ProductKey(), UninstallerCopiesValue};
    const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount());
    std::vector<std::string> planted;

    void SetUp() override {
        machine.Delete();
        user.Delete();
    }

    void TearDown() override {
        for (auto path = planted.rbegin(); path != planted.rend(); ++path) {
            const std::size_t nameStart = path->rfind('\\') + 1;
            RunLinux(path->substr(0, nameStart), "rm -rf " + path->substr(nameStart),
                     [&] { return !Exists(*path); });
        }
    }

    std::string Plant(const std::string& folder, const std::string& name) {
        planted.push_back(folder + name);
        return folder + name;
    }
};

// Found only through the record of its own scope: a standard user's run removes the user's copy and
// leaves the administrators' (and their record) as they are, an elevated run the other way round; a copy
// still held, as while its uninstallation runs, stays. The user's temporary folder goes by its short name,
// as Windows gives it for a long user name.
TEST_F(UninstallerCopiesTest, AKilledCopysFolderGoesAtTheNextRunOfItsOwnScope) {
    const TempFolder userTemporary;
    const std::string longTemporary = userTemporary.Path() + "\\";
    const ScopedTmp shortTemporary(ShortName(userTemporary.Path()) + "\\");
    ASSERT_TRUE(SameText(UninstallerCopiesFolder(TInstallScope::CurrentUser), longTemporary));

    const std::string machineCopy = KilledCopy(true), userCopy = KilledCopy(false);
    TTemporaryCopy running = MakeTemporaryCopy(true);
    ASSERT_THAT(Recorded(HKEY_LOCAL_MACHINE), ElementsAre(machineCopy, running.Folder));
    ASSERT_THAT(Recorded(HKEY_CURRENT_USER), ElementsAre(userCopy));
    ASSERT_TRUE(SameText(userCopy.substr(0, userCopy.rfind('\\') + 1), longTemporary)) << userCopy;
    {
        ScopedDenyOnlyAdministrators standardUser;
        RemoveLeftUninstallerCopies();
    }
    EXPECT_FALSE(Exists(userCopy));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, Layout::ProductKey())) << "an emptied record goes with its key";
    EXPECT_TRUE(Exists(machineCopy + "\\" + Layout::Uninstaller));
    EXPECT_THAT(Recorded(HKEY_LOCAL_MACHINE), ElementsAre(machineCopy, running.Folder));

    const std::string laterUserCopy = KilledCopy(false);
    RemoveLeftUninstallerCopies();
    EXPECT_FALSE(Exists(machineCopy));
    EXPECT_EQ(ReadFile(running.Program), ReadFile(GetOwnProgramPath()));
    EXPECT_THAT(Recorded(HKEY_LOCAL_MACHINE), ElementsAre(running.Folder));
    EXPECT_TRUE(Exists(laterUserCopy + "\\" + Layout::Uninstaller))
        << "an elevated run follows no user's record";
    EXPECT_THAT(Recorded(HKEY_CURRENT_USER), ElementsAre(laterUserCopy));

    running.Held.reset();
    running.HeldFolder.reset();
    RemoveLeftUninstallerCopies();
    EXPECT_FALSE(Exists(running.Folder));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Layout::ProductKey()));
}

// A line that names no copy's own folder where a copy is made (a link to another folder, a folder
// elsewhere or of another name, a file, nothing) is taken off the record, and nothing it names or leads
// to is removed. A copy's folder whose file leads elsewhere keeps its line: the folder stays.
TEST_F(UninstallerCopiesTest, ARecordedPathThatIsNoCopysOwnFolderIsLeftAsItIs) {
    const std::string machineTemporary = UninstallerCopiesFolder(TInstallScope::AllUsers);
    const TempFolder elsewhere;
    const std::string otherName = "quorvel-other-" + id, other = Plant(machineTemporary, otherName);
    ASSERT_TRUE(CreateDirectoryW(Wide(other).c_str(), nullptr));
    WriteFile(other + "\\" + Layout::Uninstaller, "another program");
    WriteFile(other + "\\notes.txt", "mine");
    auto folderWithAProgram = [](const std::string& path) {
        return [path] {
            ASSERT_TRUE(CreateDirectoryW(Wide(path).c_str(), nullptr)) << path;
            WriteFile(path + "\\" + Layout::Uninstaller, "another program");
        };
    };
    const std::string link = Plant(machineTemporary, Layout::UninstallerCopyPrefix() + ("link-" + id)),
                      outside = elsewhere.Path() + "\\" + Layout::UninstallerCopyPrefix() + "outside",
                      inUserTemporary = Plant(UninstallerCopiesFolder(TInstallScope::CurrentUser),
                                              Layout::UninstallerCopyPrefix() + ("user-" + id)),
                      otherPrefix = Plant(machineTemporary, "Other-Uninstall-" + id),
                      file = Plant(machineTemporary, Layout::UninstallerCopyPrefix() + ("file-" + id)),
                      linkedCopy =
                          Plant(machineTemporary, Layout::UninstallerCopyPrefix() + ("linked-copy-" + id)),
                      gone = machineTemporary + Layout::UninstallerCopyPrefix() + "gone-" + id;
    const struct {
        const char* what;
        std::string path;
        std::function<void()> make;
        bool lineStays;
    } cases[] = {
        {"a link to another folder", link,
         [&] { MakeLinuxLink(machineTemporary, link.substr(machineTemporary.size()), otherName); }, false},
        {"a folder outside the temporary folder", outside, folderWithAProgram(outside), false},
        {"a folder in the user's temporary folder", inUserTemporary, folderWithAProgram(inUserTemporary),
         false},
        {"a folder without the copies' prefix", otherPrefix, folderWithAProgram(otherPrefix), false},
        {"a file", file, [&] { WriteFile(file, "another program"); }, false},
        {"a copy's folder whose file is a link to another's", linkedCopy,
         [&] {
             ASSERT_TRUE(CreateDirectoryW(Wide(linkedCopy).c_str(), nullptr));
             MakeLinuxLink(linkedCopy + "\\", Layout::Uninstaller,
                           "../" + otherName + "/" + Layout::Uninstaller);
         },
         true},
        {"nothing", gone, [] {}, false},
    };
    for (const auto& entry : cases) {
        entry.make();
        RecordUninstallerCopy(TInstallScope::AllUsers, entry.path);
    }
    ASSERT_FALSE(HasFatalFailure());

    RemoveLeftUninstallerCopies();
    std::vector<std::string> kept;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        if (entry.path == gone)
            EXPECT_FALSE(Exists(gone));
        else
            EXPECT_EQ(ReadFile(entry.path == file ? file : entry.path + "\\" + Layout::Uninstaller),
                      "another program");
        if (entry.lineStays)
            kept.push_back(entry.path);
    }
    EXPECT_EQ(ReadFile(other + "\\" + Layout::Uninstaller), "another program");
    EXPECT_EQ(ReadFile(other + "\\notes.txt"), "mine");
    EXPECT_EQ(Recorded(HKEY_LOCAL_MACHINE), kept);
}

} // namespace
