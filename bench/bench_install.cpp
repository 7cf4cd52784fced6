// Measures what the installing page costs: a whole installation run of a large payload, with the main
// window's progress hook (its repaints included) and without any hook, alternately, best of nine each;
// and the share of a run spent inside the hook. Also what a distribution's digests cost: a run without
// the hook from the same archives vouched for block by block, each block checked as it is read. --commit
// prints bench_commit's figures instead: staging, Commit and Keep against the count of files. Usage:
// bench_install [SIZE_MIB]   (default 256; runs under Wine or Windows, in a temporary folder)
//        bench_install --commit [--first] [--one-folder] [--spread] [--rounds R] [COUNT...]

#include "Application.h"
#include "ArchiveIndex.h"
#include "Compression.h"
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "MainFrame.h"
#include "NativeFiles.h"
#include "Sha256.h"
#include "VerifiedInput.h"
#include "VerifiedSetupFiles.h"
#include "commit_figures.h"
#include "payload_writer.h"

#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 9;

// Files of 4 MiB, half text, half incompressible, so that inflate and the disk both have work.
void MakeArchive(const fs::path& archive, int mebibytes) {
    const int files = std::max(1, mebibytes / 4);
    PayloadWriter writer(TextOf(archive), files + 1, 6);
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

// One run as the user starts it: "Install" on the ready page, which moves on to the finish page.
double SecondsOfRun(TFrameMain& frame, const fs::path& program) {
    std::error_code ignored;
    fs::remove_all(program, ignored);
    // One installation at a time: the last run's entry would refuse this run's folder.
    RemoveUninstallEntry(ProductName, InstallScope);
    ProgramFolder = TextOf(program) + "\\";
    frame.Pages[frame.PageIndex]->Hide();
    frame.PageIndex = PageNumber::Ready;
    frame.Pages[PageNumber::Ready]->Show();
    frame.CaptionUpdate();
    const auto start = std::chrono::steady_clock::now();
    frame.NextClick();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (frame.PageIndex != PageNumber::Finish)
        throw std::runtime_error("the run did not reach the finish page");
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--commit")
        return CommitFiguresMain("bench_install", std::vector<std::string>(argv + 2, argv + argc));
    const int mebibytes = argc > 1 ? std::atoi(argv[1]) : 256;
    const fs::path work =
        fs::temp_directory_path() / ("quorvel-bench-" + std::to_string(GetCurrentProcessId()));
    // One left by an earlier run of the same number: its checked files stay held until it ends.
    std::error_code ignored;
    fs::remove_all(work, ignored);
    fs::create_directories(work / "source");
    // Setup reads its license beside its own program.
    const fs::path license = PathOf(GetOwnProgramFolder()) / "license.txt";
    try {
        std::ofstream(license, std::ios::binary) << "Benchmark\r\n";
        fs::copy_file(license, work / "source" / "license.txt");
        MakeArchive(work / "source" / "Setup.dat", mebibytes);
        MakeArchive(work / "source" / "Uninstaller.dat", 4);

        Application.Initialize();
        Application.Title = "Quorvel Setup";
        TFrameMain frame;
        frame.Show();
        frame.InstallClick();
        SourceFolder = TextOf(work / "source");
        const auto windowHook = OnInstallProgress;
        StartMenuFolder = "Quorvel Benchmark";
        CreateDesktopIcon = PlayMusic = false;
        // The time spent in the hook is its exact cost, free of the disk's noise in the wall times.
        std::chrono::steady_clock::duration inHook{};
        const auto timedHook = [&](std::int64_t Done, std::int64_t Total, const std::string& Status) {
            const auto start = std::chrono::steady_clock::now();
            windowHook(Done, Total, Status);
            inHook += std::chrono::steady_clock::now() - start;
        };

        // The same files again, held and vouched for block by block; and once more with the archives'
        // indexes as well, as payload dist's setup.exe does.
        const std::uint32_t blockSize = SetupDigests::BlockSizeFor(
            fs::file_size(work / "source" / "Setup.dat"), fs::file_size(work / "source" / "Uninstaller.dat"),
            SetupDigests::IndexRoom);
        if (blockSize == 0)
            throw std::runtime_error("the archives are too large for the digests' room");
        const auto vouchedCopy = [&](const char* name, bool indexed) {
            fs::copy(work / "source", work / name);
            const std::string folder = TextOf(work / name) + "\\";
            SetupDigests::TRoom room;
            for (std::size_t i = 0; i < SetupDigests::ArchiveCount; ++i) {
                room.Archives[i] = BlocksOfFile(folder + SetupDigests::Files[i], blockSize);
                if (indexed)
                    room.Indexes[i] =
                        IndexOfArchive(folder + SetupDigests::Files[i], SetupDigests::IndexPointRoom / 2);
            }
            const std::string licenseText = "Benchmark\r\n";
            room.LicenseSize = licenseText.size();
            room.LicenseDigest = Sha256Of(licenseText.data(), licenseText.size());
            VerifySetupFiles(folder, room);
            return folder;
        };
        const std::string vouched = vouchedCopy("vouched", false);
        const std::string indexed = vouchedCopy("indexed", true);

        double without = 1e9, with = 1e9, withTotal = 0, checked = 1e9, byRuns = 1e9;
        for (int round = 0; round < Rounds; ++round) {
            OnInstallProgress = nullptr;
            SourceFolder = TextOf(work / "source");
            without = std::min(without, SecondsOfRun(frame, work / "without"));
            SourceFolder = vouched;
            checked = std::min(checked, SecondsOfRun(frame, work / "checked"));
            SourceFolder = indexed;
            byRuns = std::min(byRuns, SecondsOfRun(frame, work / "runs"));
            SourceFolder = TextOf(work / "source");
            OnInstallProgress = timedHook;
            const double seconds = SecondsOfRun(frame, work / "with");
            with = std::min(with, seconds);
            withTotal += seconds;
        }
        const double mib = static_cast<double>(fs::file_size(work / "source" / "Setup.dat")) / (1 << 20);
        std::printf("payload: %d MiB of files, %.1f MiB of archive; best of %d runs each\n", mebibytes, mib,
                    Rounds);
        std::printf("run without the progress hook: %7.3f s\n", without);
        std::printf("run with the installing page:  %7.3f s\n", with);
        std::printf("difference:                    %+7.2f %%\n", 100.0 * (with - without) / without);
        std::printf("time in the hook:              %7.2f %% of the runs with it\n",
                    100.0 * std::chrono::duration<double>(inHook).count() / withTotal);
        std::printf("a run with checked blocks:     %7.3f s (%+.2f %% against the run without the hook; "
                    "blocks of %u KiB, SHA instructions: %s)\n",
                    checked, 100.0 * (checked - without) / without, blockSize >> 10,
                    TSha256::HasShaInstructions() ? "yes" : "no");
        std::printf("the same with the index:       %7.3f s (%+.2f %%; runs inflated side by side by %u "
                    "inflaters)\n",
                    byRuns, 100.0 * (byRuns - without) / without, DefaultInflaters());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_install: %s\n", error.what());
        return 1;
    }
    fs::remove(license, ignored);
    fs::remove_all(work, ignored);
    fs::remove_all(GetShellFolder(sfPrograms) + "Quorvel Benchmark", ignored);
    RemoveUninstallEntry(ProductName, InstallScope);
    return 0;
}
