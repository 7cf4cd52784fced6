// Measures what the installing page costs: a whole installation run of a large payload, with the main
// window's progress hook (its repaints included) and without any hook, alternately, best of several.
// Usage: bench_install [SIZE_MIB]   (default 256; runs under Wine or Windows, in a temporary folder)

#include "Application.h"
#include "InstallDatas.h"
#include "MainFrame.h"
#include "payload_writer.h"

#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 3;

// Files of 4 MiB, half text, half incompressible, so that inflate and the disk both have work.
void MakeArchive(const fs::path& archive, int mebibytes) {
    const int files = std::max(1, mebibytes / 4);
    PayloadWriter writer(archive.string(), files + 1, 6);
    std::uint32_t state = 12345;
    for (int i = 0; i < files; ++i) {
        std::int32_t left = 4 << 20;
        const bool text = i % 2 == 0;
        writer.Add(
            "data" + std::to_string(i) + ".bin", left, [&](unsigned char* buffer, std::size_t capacity) {
                const std::size_t count = std::min<std::size_t>(capacity, static_cast<std::size_t>(left));
                for (std::size_t j = 0; j < count; ++j) {
                    state = state * 1103515245u + 12345u;
                    buffer[j] =
                        text ? static_cast<unsigned char>("Quorvel installs quickly. "[(state >> 16) % 25])
                             : static_cast<unsigned char>(state >> 16);
                }
                left -= static_cast<std::int32_t>(count);
                return count;
            });
    }
    writer.Add("Quorvel.exe", 0, [](unsigned char*, std::size_t) { return std::size_t{0}; });
    writer.Finish();
}

double SecondsOfRun(const fs::path& program) {
    std::error_code ignored;
    fs::remove_all(program, ignored);
    ProgramFolder = program.string();
    const auto start = std::chrono::steady_clock::now();
    RunInstallation();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 256;
    const fs::path work =
        fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(work / "source");
    try {
        std::ofstream(work / "source" / "license.txt") << "Benchmark\r\n";
        MakeArchive(work / "source" / "Setup.dat", mebibytes);
        MakeArchive(work / "source" / "Uninstaller.dat", 4);
        fs::current_path(work / "source");

        Application.Initialize();
        Application.Title = "Quorvel Setup";
        TFrameMain frame;
        frame.Show();
        frame.InstallClick();
        frame.Pages[1]->Hide();
        frame.PageIndex = 7;
        frame.Pages[7]->Show();
        frame.CaptionUpdate();
        const auto windowHook = OnInstallProgress;
        OnInstalled = nullptr;
        StartMenuFolder = "Quorvel Benchmark";
        CreateDesktopIcon = PlayMusic = false;

        double without = 1e9, with = 1e9;
        for (int round = 0; round < Rounds; ++round) {
            OnInstallProgress = nullptr;
            without = std::min(without, SecondsOfRun(work / "without"));
            OnInstallProgress = windowHook;
            with = std::min(with, SecondsOfRun(work / "with"));
        }
        const double mib = static_cast<double>(fs::file_size(work / "source" / "Setup.dat")) / (1 << 20);
        std::printf("payload: %d MiB of files, %.1f MiB of archive; best of %d runs each\n", mebibytes, mib,
                    Rounds);
        std::printf("run without the progress hook: %7.3f s\n", without);
        std::printf("run with the installing page:  %7.3f s\n", with);
        std::printf("difference:                    %+7.2f %%\n", 100.0 * (with - without) / without);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_install: %s\n", error.what());
        return 1;
    }
    std::error_code ignored;
    fs::current_path(work.parent_path(), ignored);
    fs::remove_all(work, ignored);
    return 0;
}
