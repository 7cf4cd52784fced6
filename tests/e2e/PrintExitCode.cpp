// Runs a program, waits for it and prints its exit code. Linux sees a Windows program's exit code only
// modulo 256, and setup's codes go above it.
//   print_exit_code PROGRAM [ARGUMENT...]
//   print_exit_code --line-from-environment   the whole command line from COMMAND_LINE, exactly as a
//                                             deployment tool writes it (Wine would quote arguments)

#include "KernelHandle.h"
#include "RestOfCommandLine.h"

#include <windows.h>
#include <cstdio>

int main() {
    std::wstring commandLine = RestOfCommandLine();
    if (commandLine == L"--line-from-environment") {
        commandLine.assign(32768, L'\0');
        commandLine.resize(GetEnvironmentVariableW(L"COMMAND_LINE", commandLine.data(), 32768));
    }
    if (commandLine.empty()) {
        std::fputs("usage: print_exit_code PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
        std::fprintf(stderr, "print_exit_code: CreateProcessW failed: error %lu\n", GetLastError());
        return 127;
    }
    CloseHandle(started.hThread);
    const UniqueKernelHandle program(started.hProcess);
    WaitForSingleObject(program.get(), INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(program.get(), &status);
    std::printf("%lu\n", status);
    return 0;
}
