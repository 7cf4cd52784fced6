#include "OneRun.h"
#include "InstallAccessories.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

using testing::StartsWith;

const std::string Refused =
    "Another setup or uninstall of Quorvel is running. Wait until it ends, then try again.";

// This process, as a refused run names the holder.
std::string ThisProcess() {
    return " It is \"" + GetOwnProgramPath() + "\", process " + std::to_string(GetCurrentProcessId()) +
           ", run by " + GetCurrentUserName() + ".";
}

// A mutex of that name in the namespace every session shares, with an access list that lets nobody else
// in, as another user's would be.
UniqueKernelHandle Squat(const wchar_t* name) {
    SECURITY_DESCRIPTOR nobody{};
    InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION);
    ACL empty{};
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE);
    SECURITY_ATTRIBUTES security{sizeof security, &nobody, FALSE};
    UniqueKernelHandle squatter(CreateMutexW(&security, FALSE, name));
    EXPECT_TRUE(squatter);
    EXPECT_FALSE(UniqueKernelHandle(CreateMutexW(nullptr, FALSE, name))) << "the squatter lets others in";
    return squatter;
}

// One setup or uninstaller at a time on the computer: a second claim is refused while the first is held,
// naming its holder; once that is let go, the next claim is made.
TEST(OneRunTest, ASecondClaimIsRefusedAndNamesTheHolder) {
    {
        const TOneRunClaim first = ClaimOneRun();
        ASSERT_TRUE(first);
        const TOneRunClaim second = ClaimOneRun();
        EXPECT_FALSE(second);
        EXPECT_EQ(second.Refusal(), Refused + ThisProcess());
    }
    EXPECT_TRUE(ClaimOneRun());
}

// The name that earlier versions held, which any user could make first so that every run stopped: it
// blocks nothing now.
TEST(OneRunTest, AnObjectOfTheOldSharedNameBlocksNoClaim) {
    const UniqueKernelHandle squatter = Squat(L"Global\\Braxhollow.Quorvel.Setup");
    EXPECT_TRUE(ClaimOneRun());
}

// The same person's runs for all users and for themselves alone exclude each other, either way round.
TEST(OneRunTest, AnElevatedRunAndItsUsersOwnRunExcludeEachOther) {
    {
        const TOneRunClaim elevated = ClaimOneRun();
        ASSERT_TRUE(elevated);
        ScopedDenyOnlyAdministrators user;
        ASSERT_FALSE(IsAdministrator());
        const TOneRunClaim own = ClaimOneRun();
        EXPECT_FALSE(own);
        EXPECT_EQ(own.Refusal(), Refused + ThisProcess());
    }
    std::optional<ScopedDenyOnlyAdministrators> user(std::in_place);
    const TOneRunClaim own = ClaimOneRun();
    ASSERT_TRUE(own);
    user.reset();
    ASSERT_TRUE(IsAdministrator());
    EXPECT_FALSE(ClaimOneRun());
}

// The uninstaller's copy inherits the claim: held while the copy lives, after its original let go.
TEST(OneRunTest, AClaimHandedToAChildStaysHeldWhileTheChildLives) {
    PROCESS_INFORMATION child{};
    {
        const TOneRunClaim original = ClaimOneRun();
        ASSERT_TRUE(original);
        const TOneRunClaim handed = original.Inheritable();
        // Suspended, the child holds what it inherited and runs nothing.
        std::wstring commandLine = L"cmd.exe /c exit";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                   nullptr, nullptr, &startup, &child));
    }
    const UniqueKernelHandle process(child.hProcess), thread(child.hThread);
    EXPECT_FALSE(ClaimOneRun());
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), INFINITE);
    EXPECT_TRUE(ClaimOneRun());
}

// Where the system makes no private namespaces (Wine), the lock's own shared name stands in, which
// another program may take first: the claim then cannot be made and says so, rather than wait for a run
// that is none.
TEST(OneRunTest, WithoutPrivateNamespacesATakenNameIsReportedAsAnError) {
    if (const HANDLE boundary = CreateBoundaryDescriptorW(L"OneRunTest", 0)) {
        DeleteBoundaryDescriptor(boundary);
        GTEST_SKIP() << "this system makes private namespaces";
    }
    const UniqueKernelHandle squatter = Squat(L"Global\\Braxhollow.Quorvel.Setup.Administrators");
    EXPECT_THAT(ErrorOf([] { ClaimOneRun(); }),
                StartsWith("Cannot make sure that no other setup or uninstall of Quorvel is running: "));
}

} // namespace
