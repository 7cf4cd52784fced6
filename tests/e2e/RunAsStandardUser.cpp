// Runs a program as a standard user of Windows runs it: with this process's token, its Administrators
// group made deny-only (as User Account Control filters an administrator's token; Wine then answers as
// for a user who is not one). The program's children inherit that token. Waits for the program and ends
// with its exit status.
//   run_as_standard_user PROGRAM [ARGUMENT...]

#include "KernelHandle.h"
#include "RestOfCommandLine.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "run_as_standard_user: %s failed: error %lu\n", what, GetLastError());
    return 127;
}

} // namespace

int main() {
    std::wstring commandLine = RestOfCommandLine();
    if (commandLine.empty()) {
        std::fputs("usage: run_as_standard_user PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    UniqueKernelHandle process, restricted;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, process.put()))
        return Fail("OpenProcessToken");
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                  0, 0, 0, 0, &administrators))
        return Fail("AllocateAndInitializeSid");
    SID_AND_ATTRIBUTES denyOnly{administrators, 0};
    const BOOL made =
        CreateRestrictedToken(process.get(), 0, 1, &denyOnly, 0, nullptr, 0, nullptr, restricted.put());
    FreeSid(administrators);
    if (!made)
        return Fail("CreateRestrictedToken");

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessAsUserW(restricted.get(), nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &startup, &started))
        return Fail("CreateProcessAsUserW");
    CloseHandle(started.hThread);
    const UniqueKernelHandle program(started.hProcess);
    WaitForSingleObject(program.get(), INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(program.get(), &status);
    return static_cast<int>(status);
}
