#include "InstallAccessories.h"
#include "UniqueHandle.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <lmcons.h>

namespace {

struct TokenTraits {
    using Handle = HANDLE;
    static HANDLE invalid() noexcept { return nullptr; }
    static void close(HANDLE handle) noexcept { CloseHandle(handle); }
};
using Token = UniqueHandle<TokenTraits>;

// Puts a copy of the process token on the calling thread, with the Administrators group made deny-only,
// as User Account Control does for a filtered token.
class ScopedDenyOnlyAdministrators {
  public:
    ScopedDenyOnlyAdministrators() {
        Token process, impersonation;
        EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, process.put()));
        EXPECT_TRUE(DuplicateTokenEx(process.get(), TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation,
                                     TokenImpersonation, impersonation.put()));
        SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
        PSID administrators = nullptr;
        EXPECT_TRUE(AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                             DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators));
        SID_AND_ATTRIBUTES disable{administrators, 0};
        EXPECT_TRUE(CreateRestrictedToken(impersonation.get(), 0, 1, &disable, 0, nullptr, 0, nullptr,
                                          restricted_.put()));
        FreeSid(administrators);
        EXPECT_TRUE(SetThreadToken(nullptr, restricted_.get()));
    }
    ~ScopedDenyOnlyAdministrators() { RevertToSelf(); }

  private:
    Token restricted_;
};

TEST(AccountTest, UserNameIsTheSystemsWithoutItsTerminator) {
    char name[UNLEN + 1] = {};
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    const std::string user = GetCurrentUserName();
    EXPECT_EQ(user, name);
    EXPECT_FALSE(user.empty());
    EXPECT_EQ(user.find('\0'), std::string::npos);
}

TEST(AccountTest, AdministratorOnlyWhileTheMembershipIsInForce) {
    EXPECT_TRUE(IsAdministrator()) << "Wine's normal token holds the Administrators group";
    {
        ScopedDenyOnlyAdministrators filtered;
        EXPECT_FALSE(IsAdministrator()) << "a deny-only membership counts";
    }
    EXPECT_TRUE(IsAdministrator()) << "the process token is back";
}

} // namespace
