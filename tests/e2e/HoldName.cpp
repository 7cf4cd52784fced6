// Holds a mutex of the given name with an access list that lets nobody else in, as a mutex that another
// user made first would be. Prints "held" once it holds it, and lets go when its standard input ends.
//   hold_name NAME

#include "KernelHandle.h"
#include "RestOfCommandLine.h"

#include <windows.h>
#include <cstdio>

int main() {
    const std::wstring name = RestOfCommandLine();
    if (name.empty()) {
        std::fputs("usage: hold_name NAME\n", stderr);
        return 2;
    }
    SECURITY_DESCRIPTOR nobody{};
    ACL empty{};
    InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE);
    SECURITY_ATTRIBUTES security{sizeof security, &nobody, FALSE};
    const UniqueKernelHandle held(CreateMutexW(&security, FALSE, name.c_str()));
    if (!held || GetLastError() == ERROR_ALREADY_EXISTS) {
        std::fprintf(stderr, "hold_name: the name is taken or cannot be made: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char rest[256];
    while (std::fgets(rest, sizeof rest, stdin))
        ;
    return 0;
}
