// The test builds' ReachedStep, linked instead of the programs' empty one: it stops the run where a kill
// must be survivable, for the harness to kill it there.
//   QUORVEL_STOP_AT=<step>:<n>   the n-th time the process reaches <step>, it creates the file named by
//                                QUORVEL_STOPPED and sleeps forever
//   QUORVEL_STEP_LOG=<file>      every step reached is appended to <file>, one a line, as it is reached
// Without them it does nothing.

#include "RunSteps.h"

#include <windows.h>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>

namespace {

std::wstring Variable(const wchar_t* Name) {
    std::wstring Value(32768, L'\0');
    Value.resize(GetEnvironmentVariableW(Name, Value.data(), static_cast<DWORD>(Value.size())));
    return Value;
}

struct TStops {
    std::string Step;
    unsigned long Count = 0;
    std::wstring Stopped;
    std::FILE* Log = nullptr;
    unsigned long Seen = 0;

    TStops() {
        const std::wstring At = Variable(L"QUORVEL_STOP_AT");
        const auto Colon = At.rfind(L':');
        if (Colon != std::wstring::npos) {
            // Step names are ASCII.
            Step.assign(At.begin(), At.begin() + Colon);
            Count = std::wcstoul(At.c_str() + Colon + 1, nullptr, 10);
            Stopped = Variable(L"QUORVEL_STOPPED");
        }
        const std::wstring LogPath = Variable(L"QUORVEL_STEP_LOG");
        if (!LogPath.empty())
            Log = _wfopen(LogPath.c_str(), L"ab");
    }
};

std::mutex Mutex;

} // namespace

void ReachedStep(std::string_view Step) {
    static TStops Stops;
    if (Stops.Count == 0 && !Stops.Log)
        return;
    // Held while stopped: no other thread passes a step after the chosen one.
    std::lock_guard Lock(Mutex);
    if (Stops.Log) {
        std::fprintf(Stops.Log, "%.*s\n", static_cast<int>(Step.size()), Step.data());
        std::fflush(Stops.Log);
    }
    if (Step != Stops.Step)
        return;
    if (++Stops.Seen != Stops.Count)
        return;
    const HANDLE Marker = CreateFileW(Stops.Stopped.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Marker != INVALID_HANDLE_VALUE)
        CloseHandle(Marker);
    for (;;)
        Sleep(INFINITE);
}
