#include "InstallRunFixture.h"
#include "KernelHandle.h"
#include "StagedFiles.h"
#include "TextFiles.h"

#include <aclapi.h>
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

// As a folder below a drive's root inherits it: every user may change it.
void LetEveryoneChange(const std::string& folder) {
    UniqueLocalMemory descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     descriptor.put(), nullptr));
    PACL list = nullptr;
    BOOL present = FALSE, defaulted = FALSE;
    GetSecurityDescriptorDacl(descriptor.get(), &present, &list, &defaulted);
    std::wstring path = Wide(folder);
    ASSERT_EQ(SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, list, nullptr),
              ERROR_SUCCESS);
}

std::map<std::string, std::string> ProductFiles(const std::string& program) {
    std::map<std::string, std::string> bytes;
    for (const char* name : {"Quorvel.exe", "readme.txt", "empty.dat", "Uninstaller.exe", "setup.log"})
        bytes[name] = Exists(program + name) ? ReadFile(program + name) : "<missing>";
    return bytes;
}

class ElevatedRunTest : public InstallRunTest {
  protected:
    std::string Journal() const { return ProgramFolder + JournalName; }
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

// For all users, a journal in a folder that users may change could be anyone's: it is not followed.
TEST_F(ElevatedRunTest, AnAllUsersRunFollowsNoJournalOfAFolderOthersMayChange) {
    ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");
    const std::string program = ProgramFolder;
    LetEveryoneChange(program);
    WriteFile(Journal(), "new\t" + program + "Quorvel.exe\n");
    const auto before = ProductFiles(program);

    EXPECT_THAT(ErrorOf(RunInstallation),
                HasSubstr("The journal of an earlier run of setup, \"" + Journal() +
                          "\", will not be followed: users who are not administrators"));
    EXPECT_EQ(ProductFiles(program), before);
    EXPECT_TRUE(Exists(Journal()));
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
