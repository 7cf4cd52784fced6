#include "InstallAccessories.h"
#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <lmcons.h>

std::string GetCurrentUserName() {
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size) || size == 0)
        return {};
    // The reported size counts the terminating NUL, which is not part of the name.
    return Narrow(std::wstring_view(name, size - 1));
}

bool IsAdministrator() {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                  0, 0, 0, 0, &administrators))
        return false;
    // The system's check looks at the thread's token when it impersonates, the process's otherwise, and
    // counts only a membership in force: a deny-only group (a filtered token) is not a membership.
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    return member != FALSE;
}

TInstallScope GetInstallScope() {
    return IsAdministrator() ? TInstallScope::AllUsers : TInstallScope::CurrentUser;
}

bool ElevatedAboveTheDesktop() {
    UniqueKernelHandle token;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    DWORD size = 0;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) &&
           GetTokenInformation(token.get(), TokenElevationType, &type, sizeof type, &size) &&
           type == TokenElevationTypeFull;
}
