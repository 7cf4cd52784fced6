// The time from starting a program to its first visible top-level window, then ends the program and
// whatever it started. Windows only (run under Wine with a display, as bench/peers --first-window does).
//   bench_first_window PROGRAM [ARGUMENT...]
// Prints the seconds, the window's class and its title; exits with 1 when the program ended, or showed
// nothing within a minute.

#include "KernelHandle.h"
#include "RestOfCommandLine.h"
#include "Text.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace {

struct TSearch {
    HANDLE Job;
    DWORD ProgramId;
    HWND Found = nullptr;
    DWORD FoundId = 0;
    // Read at once: the window goes with its program.
    std::string ClassName;
    std::string Title;
};

std::string TextOfWindow(HWND window, bool className) {
    wchar_t text[256] = {};
    if (className)
        GetClassNameW(window, text, 256);
    else
        GetWindowTextW(window, text, 256);
    return Narrow(text);
}

bool InJob(HANDLE job, DWORD processId) {
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    BOOL inJob = FALSE;
    return process && IsProcessInJob(process.get(), job, &inJob) && inJob;
}

BOOL CALLBACK LookAt(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<TSearch*>(context);
    if (!IsWindowVisible(window))
        return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // A program that starts another one to show its window counts too.
    if (processId != search.ProgramId && !InJob(search.Job, processId))
        return TRUE;
    search.Found = window;
    search.FoundId = processId;
    search.ClassName = TextOfWindow(window, true);
    search.Title = TextOfWindow(window, false);
    return FALSE;
}

} // namespace

int main() {
    std::wstring commandLine = RestOfCommandLine();
    if (commandLine.empty()) {
        std::fputs("usage: bench_first_window PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    // Whatever the program starts is ended with it, also when this program is ended first.
    const UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job ||
        !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        std::fprintf(stderr, "bench_first_window: no job object: error %lu\n", GetLastError());
        return 1;
    }
    LARGE_INTEGER frequency{}, start{}, now{};
    QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    QueryPerformanceCounter(&start);
    // Suspended until it is in the job, so that nothing it starts escapes.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &started)) {
        std::fprintf(stderr, "bench_first_window: CreateProcessW failed: error %lu\n", GetLastError());
        return 1;
    }
    const UniqueKernelHandle program(started.hProcess);
    const UniqueKernelHandle thread(started.hThread);
    if (!AssignProcessToJobObject(job.get(), program.get())) {
        std::fprintf(stderr, "bench_first_window: AssignProcessToJobObject failed: error %lu\n",
                     GetLastError());
        TerminateProcess(program.get(), 1);
        return 1;
    }
    ResumeThread(thread.get());
    TSearch search{job.get(), started.dwProcessId, nullptr, 0, {}, {}};
    double seconds = 0;
    bool ended = false;
    for (;;) {
        EnumWindows(LookAt, reinterpret_cast<LPARAM>(&search));
        QueryPerformanceCounter(&now);
        seconds =
            static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
        if (search.Found || seconds > 60)
            break;
        // Polls about once a millisecond; the wait also sees the program end.
        if (WaitForSingleObject(program.get(), 1) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
    }
    TerminateJobObject(job.get(), 1);
    WaitForSingleObject(program.get(), 10000);
    if (!search.Found) {
        std::fprintf(stderr, "bench_first_window: %s after %.3f s without a visible window\n",
                     ended ? "the program ended" : "nothing shown", seconds);
        return 1;
    }
    std::printf("first visible window after %.4f s: class \"%s\", title \"%s\", %s\n", seconds,
                search.ClassName.c_str(), search.Title.c_str(),
                search.FoundId == started.dwProcessId ? "the program's own" : "of a process it started");
    return 0;
}
