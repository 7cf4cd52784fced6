/*
 * Times the phases of an installation through TStagedFiles over growing counts of small files and
 * prints one table per case, so that a cost per file that rises with the count shows up.
 * CommitFiguresMain turns the arguments into a plan and owns the temporary folder;
 * PrintCommitFigures runs each case and count for the plan's rounds, each in a freshly made
 * folder. Measure does one installation in the order staging, Finish, Commit, Keep, then checks
 * the result on disk, and Best merges the rounds.
 */
#include "commit_figures.h"

#include "ArchiveNames.h"
#include "NativeFiles.h"
#include "StagedFiles.h"
#include "StdioFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Small files, as in a product of many: what is measured is the names' cost, not the data's.
constexpr std::size_t EarlierSize = 1024;
// Must differ from EarlierSize: CheckInstalled tells a replaced file from an earlier one by its
// size alone.
constexpr std::size_t NewSize = 2048;

struct TTimes {
    double Earlier = -1; // making the earlier installation with plain writes; none for a first one
    double Staging = 0;  // up to Finish: every staged file whole
    double Commit = 0;
    double Keep = 0; // the backups' removal, the journal's end
};

TTimes Best(const TTimes& A, const TTimes& B) {
    return {std::min(A.Earlier, B.Earlier), std::min(A.Staging, B.Staging), std::min(A.Commit, B.Commit),
            std::min(A.Keep, B.Keep)};
}

double SecondsSince(Clock::time_point Start) {
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

// Long names, as most products' are.
std::vector<std::string> EntryNames(unsigned Count, bool Spread) {
    std::vector<std::string> Names;
    char Name[64];
    for (unsigned I = 0; I < Count; ++I) {
        // File numbers run on across folders: file 249 is the last in folder-000, and 250 becomes
        // folder-001/file-00250.dat. The slash is turned into the platform's delimiter later, by
        // ToPlatformPath.
        if (Spread)
            std::snprintf(Name, sizeof Name, "folder-%03u/file-%05u.dat", I / SpreadFolderFiles, I);
        else
            std::snprintf(Name, sizeof Name, "file-%05u.dat", I);
        Names.emplace_back(Name);
    }
    return Names;
}

void WriteFile(const std::string& Path, std::size_t Size) {
    UniqueFile File(OpenFile(Path, "wb"));
    const std::string Bytes(Size, 'e');
    if (!File || std::fwrite(Bytes.data(), 1, Size, File.get()) != Size)
        throw std::runtime_error("cannot write " + Path);
}

// Every target holds its new data, and nothing of the run's own is left.
void CheckInstalled(const std::string& Folder, const std::vector<std::string>& Names) {
    // A missing target fails too, as this file_size throws.
    for (const std::string& Name : Names)
        if (fs::file_size(PathOf(Folder + ToPlatformPath(Name))) != NewSize)
            throw std::runtime_error("not installed: " + Name);
    // The names are distinct and each was found above, so an equal count proves that there is no
    // other file.
    std::size_t Files = 0;
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(PathOf(Folder)))
        if (!Item.is_directory()) {
            if (TextOf(Item.path().filename()).rfind("~qv", 0) == 0)
                throw std::runtime_error("left behind: " + TextOf(Item.path()));
            ++Files;
        }
    if (Files != Names.size())
        throw std::runtime_error("unexpected files in " + Folder);
}

// Looks up a name "mark-<phase>" in Work, which is not there: a system-call trace can be cut by phase
// there (strace -e trace=getdents64,newfstatat) at the cost of a look-up in a folder of a few entries.
void Mark(const std::string& Work, const char* Phase) {
    FileExists(Work + "mark-" + Phase);
}

// Folder must exist, be empty and end with the path delimiter, as names are appended to it
// directly. Each Mark comes before its phase's clock is started, so the look-ups stay out of the
// figures.
TTimes Measure(const std::string& Work, const std::string& Folder, unsigned Count, TCommitCase Case) {
    const std::vector<std::string> Names = EntryNames(Count, Case == TCommitCase::Spread);
    TTimes Times;
    if (Case != TCommitCase::First) {
        Mark(Work, "earlier");
        const auto Start = Clock::now();
        for (const std::string& Name : Names) {
            const std::string Target = Folder + ToPlatformPath(Name);
            // Called for every file and counted in Earlier; it does nothing where the folder is
            // already there.
            fs::create_directories(PathOf(Target).parent_path());
            WriteFile(Target, EarlierSize);
        }
        Times.Earlier = SecondsSince(Start);
    }
    // One zeroed buffer serves as the data of every file, so no time goes into making contents.
    const std::shared_ptr<const unsigned char[]> Data(new unsigned char[NewSize]());
    TStagedFiles Files(Folder);
    Mark(Work, "staging");
    auto Start = Clock::now();
    for (const std::string& Name : Names) {
        Files.MakeFolders(Folder, Name);
        Files.StageWhole(Folder + ToPlatformPath(Name), Data, NewSize);
    }
    // Belongs to the timed span: the pool may still be writing until here, and only now is every
    // staged file whole.
    Files.Finish();
    Times.Staging = SecondsSince(Start);
    Mark(Work, "commit");
    Start = Clock::now();
    Files.Commit();
    Times.Commit = SecondsSince(Start);
    Mark(Work, "keep");
    Start = Clock::now();
    Files.Keep();
    Times.Keep = SecondsSince(Start);
    Mark(Work, "check");
    // After the last clock reading, so that walking the folder adds to no figure.
    CheckInstalled(Folder, Names);
    return Times;
}

std::string Title(TCommitCase Case) {
    if (Case == TCommitCase::First)
        return "first installation, one folder (no earlier files)";
    if (Case == TCommitCase::OneFolder)
        return "upgrade, one folder (every file replaced)";
    return "upgrade, folders of " + std::to_string(SpreadFolderFiles) + " files (every file replaced)";
}

const char* Tag(TCommitCase Case) {
    return Case == TCommitCase::First ? "first" : Case == TCommitCase::OneFolder ? "one" : "spread";
}

// Counts of at most six digits: 16,000 files in one folder already take minutes under Wine.
unsigned ParseCount(const std::string& Text) {
    // Length and digits are tested first, so stoul can neither throw nor overflow. Zero is refused
    // because the figures are divided by the count, and no rounds would leave nothing measured.
    if (Text.empty() || Text.size() > 6 || Text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(Text) == 0)
        throw std::invalid_argument("not a count: \"" + Text + "\"");
    return static_cast<unsigned>(std::stoul(Text));
}

TCommitPlan ParseArguments(const std::vector<std::string>& Arguments) {
    TCommitPlan Plan;
    // Cases and counts keep the order given, repeats included. A "--rounds" without a value after
    // it falls through to the unknown arguments.
    for (std::size_t I = 0; I < Arguments.size(); ++I) {
        const std::string& Argument = Arguments[I];
        if (Argument == "--first")
            Plan.Cases.push_back(TCommitCase::First);
        else if (Argument == "--one-folder")
            Plan.Cases.push_back(TCommitCase::OneFolder);
        else if (Argument == "--spread")
            Plan.Cases.push_back(TCommitCase::Spread);
        else if (Argument == "--rounds" && I + 1 < Arguments.size())
            Plan.Rounds = ParseCount(Arguments[++I]);
        else if (Argument.rfind("--", 0) == 0)
            throw std::invalid_argument("unknown argument \"" + Argument + "\"");
        else
            Plan.Counts.push_back(ParseCount(Argument));
    }
    if (Plan.Counts.empty())
        Plan.Counts = {1000, 2000, 4000, 8000, 16000};
    if (Plan.Cases.empty())
        Plan.Cases = {TCommitCase::First, TCommitCase::OneFolder, TCommitCase::Spread};
    return Plan;
}

unsigned long ProcessNumber() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

} // namespace

void PrintCommitFigures(const std::string& Work, const TCommitPlan& Plan) {
    std::printf(
        "%u cores, a pool of %u writers; new files of %zu bytes over earlier ones of %zu bytes; best of"
        " %u\n",
        std::thread::hardware_concurrency(), TWriterPool::DefaultThreads(), NewSize, EarlierSize,
        Plan.Rounds);
    std::printf("seconds, then microseconds per file; growth: the time per file of staging, commit and keep"
                " together against the first row's\n");
    for (const TCommitCase Case : Plan.Cases) {
        std::printf("\n%s\n", Title(Case).c_str());
        std::printf("%7s %9s %9s %9s %9s | %9s %9s %9s | %7s\n", "files", "earlier", "staging", "commit",
                    "keep", "stage/f", "commit/f", "keep/f", "growth");
        // Shows the heading at once, even into a pipe, while the first row is still being
        // measured.
        std::fflush(stdout);
        double FirstPerFile = 0;
        for (const unsigned Count : Plan.Counts) {
            const std::string Folder = Work + Tag(Case) + "-" + std::to_string(Count) + PathDelimiter;
            TTimes Times;
            for (unsigned Round = 0; Round < Plan.Rounds; ++Round) {
                fs::remove_all(PathOf(Folder));
                fs::create_directory(PathOf(Folder));
                const TTimes This = Measure(Work, Folder, Count, Case);
                fs::remove_all(PathOf(Folder));
                // The first round is taken as it is: the zeros of a new TTimes would win every
                // minimum.
                Times = Round == 0 ? This : Best(Times, This);
            }
            // With 2000 files this is 500, so a staging of 0.8 s prints as 400 microseconds per
            // file.
            const double Micro = 1e6 / Count;
            const double PerFile = (Times.Staging + Times.Commit + Times.Keep) * Micro;
            // The base is the first count given, not the smallest. If it took 400 microseconds per
            // file, a later row at 600 shows 1.50x; a cost in step with the count stays near
            // 1.00x.
            if (FirstPerFile == 0)
                FirstPerFile = PerFile;
            char Earlier[16] = "-";
            if (Times.Earlier >= 0)
                std::snprintf(Earlier, sizeof Earlier, "%.3f", Times.Earlier);
            std::printf("%7u %9s %9.3f %9.3f %9.3f | %9.1f %9.1f %9.1f | %6.2fx\n", Count, Earlier,
                        Times.Staging, Times.Commit, Times.Keep, Times.Staging * Micro, Times.Commit * Micro,
                        Times.Keep * Micro, PerFile / FirstPerFile);
            std::fflush(stdout);
        }
    }
}

int CommitFiguresMain(const char* Program, const std::vector<std::string>& Arguments) {
    TCommitPlan Plan;
    try {
        Plan = ParseArguments(Arguments);
    } catch (const std::exception& Error) {
        std::fprintf(stderr,
                     "%s: %s\nusage: %s [--first] [--one-folder] [--spread] [--rounds R] [COUNT...]\n",
                     Program, Error.what(), Program);
        return 2;
    }
    // The process number keeps runs at the same time out of each other's folders.
    const fs::path Work = fs::temp_directory_path() / ("bench-commit-" + std::to_string(ProcessNumber()));
    std::error_code Ignored;
    try {
        fs::remove_all(Work);
        fs::create_directories(Work);
        // Joining an empty name adds the trailing delimiter that PrintCommitFigures needs.
        PrintCommitFigures(TextOf(Work / ""), Plan);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s: %s\n", Program, Error.what());
        fs::remove_all(Work, Ignored);
        return 1;
    }
    // Outside the try block, so the form that doesn't throw is used: a failed removal leaves the
    // exit status at 0.
    fs::remove_all(Work, Ignored);
    return 0;
}
