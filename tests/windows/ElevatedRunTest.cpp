#include "InstallRunFixture.h"
#include "KernelHandle.h"
#include "RegistryFixture.h"
#include "StagedFiles.h"
#include "TextFiles.h"

#include <aclapi.h>
#include <functional>
#include <gmock/gmock.h>
#include <map>
#include <sddl.h>

namespace {

using testing::HasSubstr;

const ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                 GENERIC_ALL;

// The groups of ordinary users that the access list of the path allows to change it, as SDDL names.
std::vector<std::string> UsersWhoMayChange(const std::string& path) {
    PACL list = nullptr;
    UniqueLocalMemory descriptor;
    EXPECT_EQ(GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &list, nullptr, descriptor.put()),
              ERROR_SUCCESS);
    std::vector<std::string> groups;
    for (DWORD index = 0; list && index < list->AceCount; ++index) {
        void* entry = nullptr;
        GetAce(list, index, &entry);
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
            (allowed->Header.AceFlags & INHERIT_ONLY_ACE) || !(allowed->Mask & ChangeRights))
            continue;
        for (const auto& [type, name] : {std::pair{WinWorldSid, "WD"},
                                         {WinAuthenticatedUserSid, "AU"},
                                         {WinBuiltinUsersSid, "BU"},
                                         {WinInteractiveSid, "IU"}})
            if (IsWellKnownSid(const_cast<DWORD*>(&allowed->SidStart), type))
                groups.push_back(name);
    }
    return groups;
}

std::map<std::string, std::string> ProductFiles(const std::string& program) {
    std::map<std::string, std::string> bytes;
    for (const char* name : {"Quorvel.exe", "readme.txt", "empty.dat", "Uninstaller.exe", "setup.log"})
        bytes[name] = Exists(program + name) ? ReadFile(program + name) : "<missing>";
    return bytes;
}

class ElevatedRunTest : public InstallRunTest {
  protected:
    std::string Journal() const { return ProgramFolder + Layout::Journal; }
};

TEST_F(ElevatedRunTest, AnAllUsersFolderBelowADrivesRootIsClosedToOrdinaryUsers) {
    const std::string folder = "C:\\QuorvelAU " + std::to_string(GetCurrentProcessId());
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    LetEveryoneChange(folder);
    ASSERT_FALSE(UsersWhoMayChange(folder).empty()) << "the test's folder starts open to everyone";
    ProgramFolder = folder;
    FolderWithOtherFilesAccepted = folder + "\\";

    ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");

    EXPECT_THAT(UsersWhoMayChange(folder), testing::IsEmpty());
    EXPECT_THAT(UsersWhoMayChange(folder + "\\Quorvel.exe"), testing::IsEmpty());
    EXPECT_THAT(UsersWhoMayChange(folder + "\\Uninstaller.exe"), testing::IsEmpty());
    RemoveTree(folder);
}

// Whoever may write the journal must not decide what a run moves or deletes: lines naming files outside
// the program folder or backups that no run names so are left alone and reported.
TEST_F(ElevatedRunTest, APlantedJournalChangesNothingButTheRunsOwnFilesAndIsReported) {
    InstallScope = TInstallScope::CurrentUser;
    ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");
    const std::string program = ProgramFolder, victim = temp.Path() + "\\victim.txt";
    WriteFile(victim, "someone else's");
    WriteFile(program + "~qv5.tmp", "left by a run");
    WriteFile(Journal(), "tmp\t" + program + "~qv5.tmp\n" + "new\t" + victim + "\n" + "new\t" + program +
                             "..\\..\\..\\victim.txt\n" + "bak\t" + program + "readme.txt\t" + program +
                             "Quorvel.exe\n" + "bak\t" + victim + "\t" + program + "Quorvel.exe\n");
    const auto before = ProductFiles(program);

    const std::string error = ErrorOf(RunInstallation);

    EXPECT_THAT(error, HasSubstr("The journal of an earlier run in \"" + program + "\" named files"));
    EXPECT_THAT(error, HasSubstr("new " + victim));
    EXPECT_EQ(ReadFile(victim), "someone else's");
    EXPECT_EQ(ProductFiles(program), before);
    EXPECT_FALSE(Exists(program + "~qv5.tmp")) << "the run's own line is followed";
    EXPECT_FALSE(Exists(Journal()));
    EXPECT_EQ(ErrorOf(RunInstallation), "<no error>") << "the next run goes on";
}

// For all users, a journal in a folder that users may change could be anyone's: it is not followed, and
// the folder is not taken for the product's.
TEST_F(ElevatedRunTest, AnAllUsersRunFollowsNoJournalOfAFolderOthersMayChange) {
    ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");
    const std::string program = ProgramFolder;
    LetEveryoneChange(program);
    WriteFile(Journal(), "new\t" + program + "Quorvel.exe\n");
    const auto before = ProductFiles(program);

    EXPECT_THAT(ErrorOf(RunInstallation),
                HasSubstr("The folder \"" + program.substr(0, program.size() - 1) +
                          "\" already exists and holds files, and users who are not administrators may "
                          "change it"));
    EXPECT_EQ(ProductFiles(program), before);
    EXPECT_TRUE(Exists(Journal()));
}

// Where only administrators could have written it, an all-users run's journal is followed like any other.
TEST_F(ElevatedRunTest, AnAllUsersRunFollowsTheJournalOfAFolderClosedToUsers) {
    ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");
    const std::string program = ProgramFolder;
    WriteFile(program + "~qv5.tmp", "left by a run");
    WriteFile(Journal(), "tmp\t" + program + "~qv5.tmp\n");
    const auto before = ProductFiles(program);

    EXPECT_EQ(ErrorOf(RunInstallation), "<no error>");
    EXPECT_FALSE(Exists(program + "~qv5.tmp"));
    EXPECT_FALSE(Exists(Journal()));
    EXPECT_EQ(ProductFiles(program), before);
}

// A folder that a user made beforehand, with a setup log and file list of their own and a library beside
// them, is no earlier installation: for all users it is refused, not taken over, and stays as it was.
TEST_F(ElevatedRunTest, AFolderAUserPreparedIsNotTakenOver) {
    const std::string program = ProgramFolder + "\\";
    for (const std::string& folder :
         {temp.Path() + "\\Program Files", temp.Path() + "\\Program Files\\Braxhollow", ProgramFolder})
        ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    LetEveryoneChange(ProgramFolder);
    WriteFile(program + "setup.log", ExpectedLog(program, SettingsFolder + "\\", "0"));
    WriteFile(program + "Uninstaller.lst", "planted.dll\r\n");
    WriteFile(program + "planted.dll", "theirs");
    ScopedRegistryValue location{HKEY_LOCAL_MACHINE, UninstallKey, "InstallLocation"};
    location.SetString(program);

    EXPECT_FALSE(HoldsInstallation(program)) << "a log that anyone could have written tells of nothing";
    EXPECT_FALSE(FindEarlierInstallation());
    EXPECT_THAT(ErrorOf(RunInstallation), HasSubstr("already exists and holds files, and users who are not "
                                                    "administrators may change it"));
    EXPECT_EQ(ReadFile(program + "planted.dll"), "theirs");
    EXPECT_FALSE(Exists(program + "Quorvel.exe"));
    EXPECT_EQ(installed, 0);
}

// For all users, every folder above the program folder must be closed to users: one open to them could be
// renamed and a folder of their own put in its place, whose uninstaller the machine's entry runs.
TEST_F(ElevatedRunTest, AFolderAboveThatUsersMayChangeIsRefusedBeforeAnythingIsMade) {
    const std::string apps = temp.Path() + "\\Apps";
    ASSERT_TRUE(CreateDirectoryW(Wide(apps).c_str(), nullptr));
    WriteFile(apps + "\\other.txt", "another program's");
    LetEveryoneChange(apps);
    ProgramFolder = apps + "\\Quorvel";

    EXPECT_EQ(ErrorOf(RunInstallation),
              "Setup cannot install Quorvel for all users into \"" + apps +
                  "\\Quorvel\\\": users who are not administrators may change the folder \"" + apps +
                  "\" above it, so they could put a folder of their own in its place. Please choose a folder "
                  "inside \"" +
                  GetProgramFilesDir() + "\", or a folder that only administrators may change.");
    EXPECT_FALSE(Exists(apps + "\\Quorvel"));
    EXPECT_FALSE(Exists(SettingsFolder));
}

// The settings folder's own levels (the maker's and the product's folders) are the product's: an empty one
// that users made is made again closed to them, one that holds their files or is a link is refused.
TEST_F(ElevatedRunTest, TheSettingsFoldersOwnLevelsAreClosedToUsers) {
    const std::string maker = SettingsFolder.substr(0, SettingsFolder.rfind('\\'));
    const std::string elsewhere = temp.Path() + "\\elsewhere";
    for (const std::string& folder :
         {temp.Path() + "\\All Users", maker.substr(0, maker.rfind('\\')), elsewhere})
        ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::string error;
    } cases[] = {
        {"empty, made by a user",
         [&] {
             CreateDirectoryW(Wide(maker).c_str(), nullptr);
             LetEveryoneChange(maker);
         },
         "<no error>"},
        {"holding the empty settings folder of a user's own installation",
         [&] {
             CreateDirectoryW(Wide(maker).c_str(), nullptr);
             CreateDirectoryW(Wide(SettingsFolder).c_str(), nullptr);
             LetEveryoneChange(maker);
         },
         "<no error>"},
        {"holding a user's file",
         [&] {
             CreateDirectoryW(Wide(maker).c_str(), nullptr);
             WriteFile(maker + "\\theirs.txt", "theirs");
             LetEveryoneChange(maker);
         },
         "The folder \"" + maker + "\" already exists and holds files"},
        {"a link",
         [&] { MakeLinuxLink(maker.substr(0, maker.rfind('\\') + 1), "Braxhollow", "../../elsewhere"); },
         "The folder \"" + maker + "\" is a link to another place"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        const std::string error = ErrorOf(RunInstallation);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        if (c.error == "<no error>") {
            EXPECT_THAT(UsersWhoMayChange(maker), testing::IsEmpty());
            EXPECT_THAT(UsersWhoMayChange(SettingsFolder), testing::IsEmpty());
        } else {
            EXPECT_FALSE(Exists(ProgramFolder + "\\Quorvel.exe"));
        }
        EXPECT_FALSE(Exists(elsewhere + "\\Quorvel"));
        DeleteInstallationKeys();
        RemoveTree(temp.Path() + "\\Program Files");
        if (!RemoveDirectoryW(Wide(maker).c_str()))
            RemoveTree(maker);
        ProgramFolder = temp.Path() + "\\Program Files\\Braxhollow\\Quorvel";
    }
}

// The journal's deletion after a first installation fails (a scanner holds it, sharing all but its
// deletion): the next run must not take the whole product for a run to undo.
TEST_F(ElevatedRunTest, AKeptRunsJournalThatStayedUndoesNothing) {
    UniqueFileHandle held;
    OnInstallProgress = [&](std::int64_t, std::int64_t, const std::string& status) {
        if (status == "Writing setup.log" && !held)
            held.reset(CreateFileW(Wide(Journal()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    };
    ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");
    OnInstallProgress = nullptr;
    ASSERT_TRUE(held);
    const std::string program = ProgramFolder;
    ASSERT_TRUE(Exists(Journal()));
    EXPECT_EQ(ReadFile(Journal()), "") << "what could not be deleted is emptied";
    const auto installed = ProductFiles(program);

    EXPECT_THAT(ErrorOf(RunInstallation),
                HasSubstr("Nothing can be done while the journal of an earlier run is there"))
        << "a run writes a journal of its own, so it waits for the held one to go";
    EXPECT_EQ(ProductFiles(program), installed);
    held.reset();
    EXPECT_EQ(ErrorOf(RunInstallation), "<no error>");
    EXPECT_EQ(ProductFiles(program), installed);
    EXPECT_FALSE(Exists(Journal()));
}

} // namespace
