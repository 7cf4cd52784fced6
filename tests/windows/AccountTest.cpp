/*
 * Compares the account helpers with what Windows reports, and checks that the install scope
 * follows the administrator membership in force.
 */
#include "InstallAccessories.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <lmcons.h>

namespace {

TEST(AccountTest, UserNameIsTheSystemsWithoutItsTerminator) {
    wchar_t name[UNLEN + 1] = {};
    // Counted in wide characters, with room for the terminator beyond the longest user name.
    DWORD size = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(name, &size));
    const std::string user = GetCurrentUserName();
    EXPECT_EQ(user, Narrow(name));
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(user.find('\0'), std::string::npos);
}

// An elevated administrator installs for all users; a filtered token (or a standard user's) for its user.
TEST(AccountTest, AdministratorAndAllUsersOnlyWhileTheMembershipIsInForce) {
    EXPECT_TRUE(IsAdministrator()) << "Wine's normal token holds the Administrators group";
    EXPECT_EQ(GetInstallScope(), TInstallScope::AllUsers);
    {
        // Lives only to the end of this block; the two checks after it rely on the earlier token
        // being in force again.
        ScopedDenyOnlyAdministrators filtered;
        EXPECT_FALSE(IsAdministrator()) << "a deny-only membership counts";
        EXPECT_EQ(GetInstallScope(), TInstallScope::CurrentUser);
    }
    EXPECT_TRUE(IsAdministrator()) << "the process token is back";
    EXPECT_EQ(GetInstallScope(), TInstallScope::AllUsers);
}

} // namespace
