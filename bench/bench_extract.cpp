// Measures ExtractArchive against plain zlib inflate of the same streams into files and against the
// limit of the file system (the same files written from memory, by one thread and by the extraction's
// pool of writers), in the same run, and the peak memory of the extraction. Builds natively and for Windows
// (run under Wine there).
//   bench_extract [--mixed | --large | --small | --files SOURCE] [SIZE[K|M|G]] [FOLDER]
// --mixed (the default): made-up data like a product's files, 1 KiB to 16 MiB; --large: the same data
// in files of 4 to 16 MiB; --small: in files of 1 to 64 KiB; --files: the regular files below SOURCE
// (for instance the system's shared libraries), up to SIZE. SIZE defaults to 256M; FOLDER to a
// temporary folder.

#include "ArchiveIndex.h"
#include "Compression.h"
#include "NativeFiles.h"
#include "StdioFile.h"
#include "VerifiedInput.h"
#include "payload_writer.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 5;

struct Entry {
    std::string Name;
    std::int32_t Size;
    std::int64_t StreamOffset;
};

struct Random {
    std::uint64_t State;
    std::uint32_t Next() {
        State = State * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::uint32_t>(State >> 32);
    }
};

std::uint64_t ParseSize(const std::string& Text) {
    std::size_t End = 0;
    std::uint64_t Value = std::stoull(Text, &End);
    const std::string Unit = Text.substr(End);
    if (Unit == "K" || Unit == "k")
        Value <<= 10;
    else if (Unit == "M" || Unit == "m")
        Value <<= 20;
    else if (Unit == "G" || Unit == "g")
        Value <<= 30;
    else if (!Unit.empty())
        throw std::invalid_argument("unknown size unit \"" + Unit + "\"");
    return Value;
}

// File sizes spread evenly on a log scale from 1 KiB << Smallest to 1 KiB << Largest, adding up to Total.
std::vector<std::int32_t> PlanSizes(std::uint64_t Total, unsigned Smallest, unsigned Largest) {
    Random R{42};
    std::vector<std::int32_t> Sizes;
    while (Total > 0) {
        const unsigned Shift = Smallest + R.Next() % (Largest - Smallest + 1);
        const std::uint64_t Size = std::min<std::uint64_t>(Total, std::uint64_t{1024} << Shift);
        Sizes.push_back(static_cast<std::int32_t>(Size));
        Total -= Size;
    }
    return Sizes;
}

// Data like a product's files: half text, a third structured binary, the rest incompressible.
PayloadWriter::Source MakeSource(std::size_t Index, std::int32_t Size) {
    static const char* const Words[] = {"install ", "Quorvel ", "folder ", "the ", "of ",     "setup ",
                                        "\r\n",     "value=",   "0x00 ",   "a ",   "archive "};
    const int Kind = static_cast<int>(Index % 6);
    return [Kind, Left = static_cast<std::size_t>(Size), R = Random{Index + 1},
            Pending = std::string()](unsigned char* Buffer, std::size_t Capacity) mutable {
        const std::size_t Length = std::min(Left, Capacity);
        for (std::size_t I = 0; I < Length; ++I) {
            if (Kind < 3) {
                if (Pending.empty())
                    Pending = Words[R.Next() % std::size(Words)];
                Buffer[I] = static_cast<unsigned char>(Pending.back());
                Pending.pop_back();
            } else if (Kind < 5) {
                const std::uint32_t V = R.Next();
                Buffer[I] = static_cast<unsigned char>((V >> 29) == 0 ? V : (I & 0x3f) ^ (V >> 30));
            } else {
                Buffer[I] = static_cast<unsigned char>(R.Next() >> 24);
            }
        }
        Left -= Length;
        return Length;
    };
}

std::vector<Entry> MakeArchive(const fs::path& Path, std::uint64_t Total, unsigned Smallest,
                               unsigned Largest) {
    const std::vector<std::int32_t> Sizes = PlanSizes(Total, Smallest, Largest);
    PayloadWriter Writer(TextOf(Path), static_cast<std::int32_t>(Sizes.size()), 6);
    std::vector<Entry> Entries;
    for (std::size_t I = 0; I < Sizes.size(); ++I) {
        const std::string Name = "file" + std::to_string(I) + ".bin";
        Entries.push_back({Name, Sizes[I], Writer.Add(Name, Sizes[I], MakeSource(I, Sizes[I]))});
    }
    Writer.Finish();
    return Entries;
}

// Real files, as a vendor would pack them (at the strongest level), in a fixed order, up to Total bytes.
std::vector<Entry> PackFiles(const fs::path& Path, const fs::path& Source, std::uint64_t Total) {
    std::vector<fs::path> Files;
    std::uint64_t Sum = 0;
    for (const fs::directory_entry& Item :
         fs::recursive_directory_iterator(Source, fs::directory_options::skip_permission_denied)) {
        std::error_code Error;
        if (!Item.is_regular_file(Error) || Item.is_symlink(Error))
            continue;
        const std::uintmax_t Size = Item.file_size(Error);
        if (Error || Size > 0x7fffffff || Sum + Size > Total)
            continue;
        Files.push_back(Item.path());
        Sum += Size;
    }
    std::sort(Files.begin(), Files.end());
    PayloadWriter Writer(TextOf(Path), static_cast<std::int32_t>(Files.size()), PayloadWriter::MaxLevel);
    std::vector<Entry> Entries;
    for (std::size_t I = 0; I < Files.size(); ++I) {
        const std::string Name = "file" + std::to_string(I) + ".bin";
        const auto Size = static_cast<std::int32_t>(fs::file_size(Files[I]));
        auto File = std::make_shared<UniqueFile>(OpenFile(TextOf(Files[I]), "rb"));
        if (!*File)
            throw std::runtime_error("cannot read " + TextOf(Files[I]));
        Entries.push_back(
            {Name, Size, Writer.Add(Name, Size, [File](unsigned char* Buffer, std::size_t Capacity) {
                 return std::fread(Buffer, 1, Capacity, File->get());
             })});
    }
    Writer.Finish();
    return Entries;
}

// The baseline: each stream inflated by zlib straight into its file, through large buffers.
void PlainInflate(const fs::path& Archive, const std::vector<Entry>& Entries, const fs::path& Folder) {
    constexpr std::size_t BufferSize = 256 * 1024;
    std::vector<unsigned char> Input(BufferSize);
    std::vector<unsigned char> Output(BufferSize);
    UniqueFile File(OpenFile(TextOf(Archive), "rb"));
    if (!File)
        throw std::runtime_error("cannot open the archive");
    for (const Entry& E : Entries) {
#ifdef _WIN32
        const bool Sought = _fseeki64(File.get(), E.StreamOffset, SEEK_SET) == 0;
#else
        const bool Sought = fseeko(File.get(), E.StreamOffset, SEEK_SET) == 0;
#endif
        if (!Sought)
            throw std::runtime_error("seek failed");
        UniqueFile Out(OpenFile(TextOf(Folder / E.Name), "wb"));
        z_stream Stream{};
        inflateInit(&Stream);
        int Result = Z_OK;
        while (Result != Z_STREAM_END) {
            if (Stream.avail_in == 0) {
                Stream.avail_in = static_cast<uInt>(std::fread(Input.data(), 1, Input.size(), File.get()));
                Stream.next_in = Input.data();
            }
            Stream.next_out = Output.data();
            Stream.avail_out = static_cast<uInt>(Output.size());
            Result = inflate(&Stream, Z_NO_FLUSH);
            if (Result != Z_OK && Result != Z_STREAM_END)
                throw std::runtime_error("inflate failed");
            const std::size_t Produced = Output.size() - Stream.avail_out;
            if (std::fwrite(Output.data(), 1, Produced, Out.get()) != Produced)
                throw std::runtime_error("write failed");
        }
        inflateEnd(&Stream);
    }
}

// The files' bytes, read back from an extraction, for the write limit.
std::vector<std::string> ReadFiles(const std::vector<Entry>& Entries, const fs::path& Folder) {
    std::vector<std::string> Contents;
    for (const Entry& E : Entries) {
        std::ifstream Stream(Folder / E.Name, std::ios::binary);
        Contents.emplace_back(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    }
    return Contents;
}

// What the file system allows: the same files created, written and closed from memory, by Threads
// writers of the extraction's own pool (none: by this thread).
void RawWrite(const std::vector<Entry>& Entries, const std::vector<std::string>& Contents,
              const fs::path& Folder, unsigned Threads) {
    TWriterPool Pool(Threads);
    for (std::size_t I = 0; I < Entries.size(); ++I)
        Pool.Run(Contents[I].size(), [&, I] {
            // Made as the extraction makes its files: new, and written without stdio's buffer.
            UniqueFile Out(CreateNewFile(TextOf(Folder / Entries[I].Name)));
            if (Out)
                std::setvbuf(Out.get(), nullptr, _IONBF, 0);
            if (!Out ||
                std::fwrite(Contents[I].data(), 1, Contents[I].size(), Out.get()) != Contents[I].size() ||
                std::fclose(Out.release()) != 0)
                throw std::runtime_error("write failed");
        });
    Pool.Wait();
}

struct Measurement {
    double Seconds;
    double CpuSeconds;
    long StartKiB; // resident size when the run began
    long PeakKiB;  // highest resident size during the run
};

#ifdef _WIN32
double CpuSeconds() {
    FILETIME Created, Exited, Kernel, User;
    GetProcessTimes(GetCurrentProcess(), &Created, &Exited, &Kernel, &User);
    const auto Seconds = [](const FILETIME& T) {
        return static_cast<double>(static_cast<std::uint64_t>(T.dwHighDateTime) << 32 | T.dwLowDateTime) /
               1e7;
    };
    return Seconds(Kernel) + Seconds(User);
}

// Windows keeps one peak per process: the runs are made in this process, and the peak shown is the
// highest of them all, which only bounds the extraction's.
Measurement Measure(const std::function<void()>& Work) {
    PROCESS_MEMORY_COUNTERS Counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters);
    Measurement M{0, 0, static_cast<long>(Counters.WorkingSetSize / 1024), 0};
    const double CpuStart = CpuSeconds();
    const auto Start = std::chrono::steady_clock::now();
    Work();
    M.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    M.CpuSeconds = CpuSeconds() - CpuStart;
    GetProcessMemoryInfo(GetCurrentProcess(), &Counters, sizeof Counters);
    M.PeakKiB = static_cast<long>(Counters.PeakWorkingSetSize / 1024);
    return M;
}

fs::path TemporaryFolder() {
    const fs::path Folder =
        fs::temp_directory_path() / ("bench-extract-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(Folder);
    return Folder;
}
#else
long StatusKiB(const char* Field) {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(Field, 0) == 0)
            return std::atol(Line.c_str() + std::string(Field).size());
    return -1;
}

double CpuSeconds() {
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    const auto Seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + T.tv_usec / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// Runs Work in a child process, so that its peak memory is its own.
Measurement Measure(const std::function<void()>& Work) {
    int Pipe[2];
    if (pipe(Pipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t Child = fork();
    if (Child == 0) {
        Measurement M{0, 0, StatusKiB("VmRSS:"), 0};
        const double CpuStart = CpuSeconds();
        const auto Start = std::chrono::steady_clock::now();
        Work();
        M.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        M.CpuSeconds = CpuSeconds() - CpuStart;
        M.PeakKiB = StatusKiB("VmHWM:");
        _exit(write(Pipe[1], &M, sizeof M) == static_cast<ssize_t>(sizeof M) ? 0 : 1);
    }
    close(Pipe[1]);
    Measurement M{};
    const bool Got = read(Pipe[0], &M, sizeof M) == static_cast<ssize_t>(sizeof M);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    if (!Got || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        throw std::runtime_error("the measured run failed");
    return M;
}

fs::path TemporaryFolder() {
    std::string Template = (fs::temp_directory_path() / "bench-extract-XXXXXX").string();
    if (mkdtemp(Template.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    return Template;
}
#endif

} // namespace

int main(int argc, char** argv) {
#ifdef __linux__
    // glibc would otherwise serve large buffers freed by one thread from that thread's heap ever after,
    // which a peak of resident memory then counts whole; Windows gives such buffers back.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    try {
        std::vector<std::string> Arguments(argv + 1, argv + argc);
        std::string Mode = "--mixed";
        fs::path Source;
        if (!Arguments.empty() && Arguments[0].rfind("--", 0) == 0) {
            Mode = Arguments[0];
            Arguments.erase(Arguments.begin());
            if (Mode == "--files") {
                if (Arguments.empty())
                    throw std::invalid_argument("--files needs a folder");
                Source = Arguments[0];
                Arguments.erase(Arguments.begin());
            } else if (Mode != "--mixed" && Mode != "--large" && Mode != "--small") {
                throw std::invalid_argument("unknown mode " + Mode);
            }
        }
        const std::uint64_t Total = !Arguments.empty() ? ParseSize(Arguments[0]) : std::uint64_t{256} << 20;
        const bool OwnFolder = Arguments.size() < 2;
        const fs::path Folder = OwnFolder ? TemporaryFolder() : fs::path(Arguments[1]);
        fs::create_directories(Folder);
        const fs::path Archive = Folder / "bench.dat";
        const fs::path Output = Folder / "out";

        std::printf("making %s archive of up to %.1f MiB in %s ...\n", Mode.c_str() + 2,
                    static_cast<double>(Total) / (1 << 20), TextOf(Archive).c_str());
        std::fflush(stdout);
        const std::vector<Entry> Entries = Mode == "--files"   ? PackFiles(Archive, Source, Total)
                                           : Mode == "--large" ? MakeArchive(Archive, Total, 12, 14)
                                           : Mode == "--small" ? MakeArchive(Archive, Total, 0, 6)
                                                               : MakeArchive(Archive, Total, 0, 14);
        std::uint64_t Bytes = 0;
        for (const Entry& E : Entries)
            Bytes += static_cast<std::uint64_t>(E.Size);
        std::printf("archive: %zu files, %.1f MiB, %.1f MiB compressed\n", Entries.size(),
                    static_cast<double>(Bytes) / (1 << 20),
                    static_cast<double>(fs::file_size(Archive)) / (1 << 20));

        const auto Fresh = [&] {
            fs::remove_all(Output);
            fs::create_directory(Output);
        };
        Fresh();
        ExtractArchive(TextOf(Archive), TextOf(Output));
        const std::vector<std::string> Contents = ReadFiles(Entries, Output);
        const unsigned Writers = TWriterPool::DefaultThreads();
        // As payload dist indexes Setup.dat.
        const SetupDigests::TArchiveIndex Index =
            IndexOfArchive(TextOf(Archive), SetupDigests::IndexPointRoom - 4);
        struct Way {
            const char* Name;
            std::function<void()> Work;
            double Seconds = 1e9;
            double Cpu = 1e9;
        };
        Way Ways[] = {
            {"plain zlib inflate", [&] { PlainInflate(Archive, Entries, Output); }},
            {"ExtractArchive", [&] { ExtractArchive(TextOf(Archive), TextOf(Output)); }},
            {"write, 1 thread", [&] { RawWrite(Entries, Contents, Output, 0); }},
            {"write, pool", [&] { RawWrite(Entries, Contents, Output, Writers); }},
            {"by runs (index)",
             [&] {
                 VouchForIndex(TextOf(Archive), 0, Index);
                 ExtractArchive(TextOf(Archive), TextOf(Output));
                 VouchForIndex(TextOf(Archive), 0, {});
             }},
        };
        Measurement Peak{0, 0, 0, 0}, RunsPeak{0, 0, 0, 0};
        for (int Round = 0; Round < Rounds; ++Round) {
            for (Way& W : Ways) {
                Fresh();
                const Measurement M = Measure(W.Work);
                W.Seconds = std::min(W.Seconds, M.Seconds);
                W.Cpu = std::min(W.Cpu, M.CpuSeconds);
                if (&W == &Ways[1] && M.PeakKiB - M.StartKiB > Peak.PeakKiB - Peak.StartKiB)
                    Peak = M;
                if (&W == &Ways[4] && M.PeakKiB - M.StartKiB > RunsPeak.PeakKiB - RunsPeak.StartKiB)
                    RunsPeak = M;
            }
        }
        fs::remove_all(Output);

        const double MiB = static_cast<double>(Bytes) / (1 << 20);
        // CPU time is shown too: it is steadier than wall time on a busy machine.
        std::printf("                    wall time     CPU time  (best of %d, MiB of output per second)\n",
                    Rounds);
        for (const Way& W : Ways)
            std::printf("%-19s %9.1f %12.1f\n", (std::string(W.Name) + ":").c_str(), MiB / W.Seconds,
                        MiB / W.Cpu);
        std::printf(
            "the write limit is that of the same files written from memory; the pool has %u writers\n",
            Writers);
        std::printf("speed of ExtractArchive / plain zlib:    %6.3f\n", Ways[0].Seconds / Ways[1].Seconds);
        std::printf("time of ExtractArchive / pool's writes:  %6.3f\n", Ways[1].Seconds / Ways[3].Seconds);
        std::printf("time by runs / ExtractArchive:           %6.3f (%zu runs, %u inflaters)\n",
                    Ways[4].Seconds / Ways[1].Seconds, Index.size() - 1, DefaultInflaters());
        std::printf("time by runs / pool's writes:            %6.3f\n", Ways[4].Seconds / Ways[3].Seconds);
        std::printf("peak memory of ExtractArchive: %ld KiB above the process at start (VmHWM %ld KiB)\n",
                    Peak.PeakKiB - Peak.StartKiB, Peak.PeakKiB);
        std::printf("peak memory by runs:           %ld KiB above the process at start (VmHWM %ld KiB)\n",
                    RunsPeak.PeakKiB - RunsPeak.StartKiB, RunsPeak.PeakKiB);
        if (OwnFolder)
            fs::remove_all(Folder);
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "bench_extract: %s\n", Error.what());
        return 1;
    }
}
