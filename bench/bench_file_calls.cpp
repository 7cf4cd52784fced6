// Measures what each kind of file call that a run makes costs against the count of entries in its
// folder: looking up a name that is there or not, creating a file exclusively, moving to a free name or
// over a taken one, a hard link, a deletion; in the folder itself and in a small sub-folder. Under Wine
// a name that is not there costs a read of the whole folder (Wine looks for it with case ignored);
// natively and on NTFS it is an index look-up. Builds natively and for Windows (run under Wine there),
// with the system's own calls, not the engine's.
//   bench_file_calls [ENTRIES...]   (default 1000 16000)
// Before each kind's calls the program looks at a file named "mark-<kind>" in the folder, so that a
// system-call trace (strace -f -e trace=getdents64,newfstatat) can be cut by kind.

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Enough calls for a steady mean, few enough to leave the folder's size within a tenth of itself.
constexpr unsigned MostCalls = 100;

#ifdef _WIN32
using TName = std::wstring;
TName NameOf(const fs::path& Path) {
    return Path.wstring();
}
bool Exists(const TName& Name) {
    return GetFileAttributesW(Name.c_str()) != INVALID_FILE_ATTRIBUTES;
}
bool CreateExclusive(const TName& Name) {
    const int Descriptor =
        _wopen(Name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return Descriptor >= 0 && _close(Descriptor) == 0;
}
bool MoveToFree(const TName& From, const TName& To) {
    return MoveFileExW(From.c_str(), To.c_str(), 0) != 0;
}
bool MoveOver(const TName& From, const TName& To) {
    return MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
bool MoveOverWrittenThrough(const TName& From, const TName& To) {
    return MoveFileExW(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
bool Link(const TName& Existing, const TName& Name) {
    return CreateHardLinkW(Name.c_str(), Existing.c_str(), nullptr) != 0;
}
bool Delete(const TName& Name) {
    return DeleteFileW(Name.c_str()) != 0;
}
#else
using TName = std::string;
TName NameOf(const fs::path& Path) {
    return Path.string();
}
bool Exists(const TName& Name) {
    struct stat Status;
    return lstat(Name.c_str(), &Status) == 0;
}
bool CreateExclusive(const TName& Name) {
    const int Descriptor = open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return Descriptor >= 0 && close(Descriptor) == 0;
}
// As the engine moves to a free name natively: a link fails on a taken name, where rename replaces.
bool MoveToFree(const TName& From, const TName& To) {
    return link(From.c_str(), To.c_str()) == 0 && unlink(From.c_str()) == 0;
}
bool MoveOver(const TName& From, const TName& To) {
    return std::rename(From.c_str(), To.c_str()) == 0;
}
bool MoveOverWrittenThrough(const TName& From, const TName& To) {
    return MoveOver(From, To);
}
bool Link(const TName& Existing, const TName& Name) {
    return link(Existing.c_str(), Name.c_str()) == 0;
}
bool Delete(const TName& Name) {
    return unlink(Name.c_str()) == 0;
}
#endif

struct TKind {
    const char* Name;
    const char* Title;
    std::function<bool(unsigned)> Call; // the I-th call; false when it did not do what it should
};

unsigned long ProcessNumber() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

} // namespace

int main(int argc, char** argv) {
    std::vector<unsigned> Counts;
    for (int I = 1; I < argc; ++I) {
        const std::string Argument = argv[I];
        if (Argument.empty() || Argument.size() > 6 ||
            Argument.find_first_not_of("0123456789") != std::string::npos || std::stoul(Argument) < 100) {
            std::fprintf(stderr, "bench_file_calls: a count of entries must be a number of at least 100\n"
                                 "usage: bench_file_calls [ENTRIES...]\n");
            return 2;
        }
        Counts.push_back(static_cast<unsigned>(std::stoul(Argument)));
    }
    if (Counts.empty())
        Counts = {1000, 16000};
    const fs::path Work = fs::temp_directory_path() / ("bench-file-calls-" + std::to_string(ProcessNumber()));
    std::error_code Ignored;
    try {
        std::printf(
            "microseconds per call, mean of up to %u calls (a tenth of the entries), against the entries"
            " in the folder\n",
            MostCalls);
        std::printf("%-48s", "call");
        for (const unsigned Count : Counts)
            std::printf(" %9u", Count);
        std::printf("\n");
        std::fflush(stdout);

        std::vector<TKind> Kinds;
        fs::path Folder;
        const auto In = [&](const char* Format, unsigned I) {
            char Name[64];
            std::snprintf(Name, sizeof Name, Format, I);
            return NameOf((Folder / Name).make_preferred());
        };
        // In this order, each kind leaves what the next one works on; the folder keeps its size.
        Kinds = {
            {"there", "look-up of a name that is there",
             [&](unsigned I) { return Exists(In("file-%05u.dat", I)); }},
            {"missing-short", "look-up of a missing 8.3 name (~qvN.tmp)",
             [&](unsigned I) { return !Exists(In("~qv%u.tmp", I)); }},
            {"missing-long", "look-up of a missing long name",
             [&](unsigned I) { return !Exists(In("missing-file-%05u.dat", I)); }},
            {"create-taken", "exclusive creation on a taken name (fails)",
             [&](unsigned I) { return !CreateExclusive(In("file-%05u.dat", I)); }},
            {"create", "exclusive creation of a new file (~qvN.tmp)",
             [&](unsigned I) { return CreateExclusive(In("~qv%u.tmp", I)); }},
            {"move-free", "move to a free name (~qvN.tmp to ~qvN.bak)",
             [&](unsigned I) { return MoveToFree(In("~qv%u.tmp", I), In("~qv%u.bak", I)); }},
            {"move-over", "move over a taken name (REPLACE_EXISTING)",
             [&](unsigned I) { return MoveOver(In("~qv%u.bak", I), In("file-%05u.dat", I)); }},
            {"link", "hard link under a free name (~qvN.bak)",
             [&](unsigned I) { return Link(In("file-%05u.dat", I), In("~qv%u.bak", I)); }},
            {"create-long", "exclusive creation of a new file, long name",
             [&](unsigned I) { return CreateExclusive(In("new-file-%05u.dat", I)); }},
            {"move-over-through", "move over a taken name (... | WRITE_THROUGH)",
             [&](unsigned I) {
                 return MoveOverWrittenThrough(In("new-file-%05u.dat", I), In("file-%05u.dat", I));
             }},
            {"delete", "deletion of a file (~qvN.bak)",
             [&](unsigned I) { return Delete(In("~qv%u.bak", I)); }},
            // The same steps with the run's own names in a sub-folder of its own, which stays small.
            {"create-sub", "exclusive creation of a new file in a sub-folder",
             [&](unsigned I) { return CreateExclusive(In("~qvs/~qv%u.tmp", I)); }},
            {"move-over-sub", "move from the sub-folder over a taken name",
             [&](unsigned I) { return MoveOver(In("~qvs/~qv%u.tmp", I), In("file-%05u.dat", I)); }},
            {"link-sub", "hard link under a free name in the sub-folder",
             [&](unsigned I) { return Link(In("file-%05u.dat", I), In("~qvs/~qv%u.bak", I)); }},
            {"delete-sub", "deletion of a file in the sub-folder",
             [&](unsigned I) { return Delete(In("~qvs/~qv%u.bak", I)); }},
        };
        std::vector<std::vector<double>> Micro(Kinds.size());
        for (const unsigned Count : Counts) {
            const unsigned Calls = std::min(MostCalls, Count / 10);
            Folder = Work / std::to_string(Count);
            fs::create_directories(Folder / "~qvs");
            for (unsigned I = 0; I < Count; ++I)
                if (!CreateExclusive(In("file-%05u.dat", I)))
                    throw std::runtime_error("cannot make the folder's files");
            for (const TKind& Kind : Kinds)
                if (!CreateExclusive(NameOf(Folder / (std::string("mark-") + Kind.Name))))
                    throw std::runtime_error("cannot make the marks");
            for (std::size_t K = 0; K < Kinds.size(); ++K) {
                Exists(NameOf(Folder / (std::string("mark-") + Kinds[K].Name)));
                const auto Start = std::chrono::steady_clock::now();
                for (unsigned I = 0; I < Calls; ++I)
                    if (!Kinds[K].Call(I))
                        throw std::runtime_error(std::string("a call failed: ") + Kinds[K].Title);
                Micro[K].push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - Start)
                        .count() /
                    Calls);
            }
            fs::remove_all(Folder);
        }
        for (std::size_t K = 0; K < Kinds.size(); ++K) {
            std::printf("%-48s", Kinds[K].Title);
            for (const double Value : Micro[K])
                std::printf(" %9.1f", Value);
            std::printf("\n");
        }
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "bench_file_calls: %s\n", Error.what());
        fs::remove_all(Work, Ignored);
        return 1;
    }
    fs::remove_all(Work, Ignored);
    return 0;
}
