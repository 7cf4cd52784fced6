// Feeds arbitrary bytes to ExtractArchive as an archive. Besides what the sanitizers catch, it aborts when
// an error other than the archive's own escapes, when anything appears outside the target folder, or
// when reading entries whole and streaming them, writing files from a pool and from one thread, reading
// the archive as it is and through the digests of its blocks (computed for these very bytes, so that the
// inflater is still reached), or by runs with an index of where the front-to-back reading finds its
// entries, end differently. With an index moved off an entry's start, the runs must still end the same,
// or refuse the archive as a differing file where it reads through.

#include "ArchiveReader.h"
#include "Compression.h"
#include "StdioFile.h"
#include "VerifiedInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// The target lies three levels down in a private folder, so that an escape of up to three levels
// lands where it is seen.
struct Workspace {
    fs::path Root;
    fs::path Archive;
    fs::path Vouched; // the same bytes, read through their blocks' digests
    fs::path Indexed; // the same bytes, with an index
    fs::path Target;

    Workspace() {
        std::string Template = (fs::temp_directory_path() / "fuzz-extract-XXXXXX").string();
        if (mkdtemp(Template.data()) == nullptr)
            std::abort();
        Root = Template;
        Archive = Root / "archive.dat";
        Vouched = Root / "vouched.dat";
        Indexed = Root / "indexed.dat";
        Target = Root / "one" / "two" / "target";
    }
    ~Workspace() {
        std::error_code Ignored;
        fs::remove_all(Root, Ignored);
    }
};

Workspace& Space() {
    static Workspace Instance;
    return Instance;
}

bool IsAllowed(const Workspace& W, const fs::path& Path) {
    if (Path == W.Archive || Path == W.Vouched || Path == W.Indexed)
        return true;
    const fs::path Relative = Path.lexically_relative(W.Target);
    return Relative.empty() || *Relative.begin() != "..";
}

struct Outcome {
    std::string Message;
    std::map<std::string, std::string> Files;
};

std::string Contents(const fs::path& Path) {
    std::ifstream Stream(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(Stream), {});
}

// The message names either archive file as "<archive>", so that both readings compare. Both paths are
// replaced, whichever was read: a name in the archive may hold either, and reads the same both ways.
Outcome Extract(const Workspace& W, const fs::path& Archive, std::int32_t WholeEntryLimit, unsigned Writers,
                unsigned Inflaters = 1) {
    fs::remove_all(W.Target);
    // A sub-folder, so that entries naming it get written.
    fs::create_directories(W.Target / "sub");
    Outcome Result;
    try {
        ExtractArchive(Archive.string(), W.Target.string(), nullptr, WholeEntryLimit, Writers, Inflaters);
    } catch (const EArchiveError& Error) {
        Result.Message = Error.what();
        const std::string Named = "<archive>";
        for (const fs::path& Path : {W.Archive, W.Vouched, W.Indexed}) {
            const std::string Read = Path.string();
            for (std::size_t At = 0; (At = Result.Message.find(Read, At)) != std::string::npos;
                 At += Named.size())
                Result.Message.replace(At, Read.size(), Named);
        }
    }
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(W.Root)) {
        if (Item.is_directory())
            continue;
        if (!IsAllowed(W, Item.path())) {
            std::fprintf(stderr, "written outside the target: %s\n", Item.path().string().c_str());
            std::abort();
        }
        if (Item.path() != W.Archive && Item.path() != W.Vouched && Item.path() != W.Indexed)
            Result.Files[Item.path().string()] = Contents(Item.path());
    }
    return Result;
}

// Where the front-to-back reading finds each entry's header, as far as it gets; then the archive's end,
// or where its count says it ends when the reading fails (Whole false). Empty when no point can be found.
SetupDigests::TArchiveIndex EntryStarts(const fs::path& Archive, std::size_t Size, bool& Whole) {
    Whole = false;
    SetupDigests::TArchiveIndex Index;
    try {
        ArchiveReader Reader(Archive.string());
        ArchiveEntry Entry;
        for (std::int32_t Number = 0;; ++Number) {
            const SetupDigests::TIndexPoint Start{Number, static_cast<std::uint64_t>(Reader.Position())};
            if (!Reader.Next(Entry)) {
                Index.push_back(Start);
                Whole = true;
                return Index;
            }
            Index.push_back(Start);
            Reader.ReadData([](const unsigned char*, std::size_t) {});
        }
    } catch (const EArchiveError&) {
    }
    if (Index.empty())
        return Index;
    // The count of the archive's first four bytes, which are there: a point was found.
    const std::string Bytes = Contents(Archive).substr(0, 4);
    std::int32_t Count = 0;
    for (int I = 3; I >= 0; --I)
        Count = static_cast<std::int32_t>(static_cast<std::uint32_t>(Count) << 8 |
                                          static_cast<unsigned char>(Bytes[I]));
    Index.push_back({std::max(Count, 0), Size});
    if (!SetupDigests::IsWellFormed(Index, Size))
        Index.clear();
    return Index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Workspace& W = Space();
    for (const fs::path& Path : {W.Archive, W.Vouched, W.Indexed}) {
        UniqueFile Archive(std::fopen(Path.string().c_str(), "wb"));
        if (!Archive || std::fwrite(Data, 1, Size, Archive.get()) != Size)
            std::abort();
    }
    // Blocks small enough that entries cross their edges.
    VouchForBlocks(W.Vouched.string(), 0, BlocksOfFile(W.Vouched.string(), 61));
    // Entries streamed, both ways in one archive, and files written by the reading thread alone must end
    // as with entries inflated whole and written by the pool.
    const Outcome First = Extract(W, W.Archive, ArchiveReader::DefaultWholeEntryLimit, 4);
    const struct {
        std::int32_t Limit;
        unsigned Writers;
        bool Blocks;
    } Others[] = {{-1, 4, false},
                  {64, 4, false},
                  {ArchiveReader::DefaultWholeEntryLimit, 0, false},
                  {ArchiveReader::DefaultWholeEntryLimit, 4, true},
                  {-1, 0, true}};
    for (const auto& [Limit, Writers, Blocks] : Others) {
        const Outcome Now = Extract(W, Blocks ? W.Vouched : W.Archive, Limit, Writers);
        if (Now.Message != First.Message || Now.Files != First.Files) {
            std::fprintf(stderr,
                         "with entries inflated whole up to %d bytes, %u writers%s: \"%s\" instead of "
                         "\"%s\"\n",
                         static_cast<int>(Limit), Writers, Blocks ? " and checked blocks" : "",
                         Now.Message.c_str(), First.Message.c_str());
            std::abort();
        }
    }
    // By runs: each entry a run, or every other one, on the archive as it is or through its blocks; then
    // with the middle point moved by a few bytes.
    bool Whole = false;
    const SetupDigests::TArchiveIndex Starts = EntryStarts(W.Archive, Size, Whole);
    if (Starts.empty())
        return 0;
    SetupDigests::TArchiveIndex Halves;
    for (std::size_t I = 0; I < Starts.size(); ++I)
        if (I % 2 == 0 || I + 1 == Starts.size())
            Halves.push_back(Starts[I]);
    SetupDigests::TArchiveIndex Moved = Starts;
    const std::size_t Middle = Moved.size() / 2;
    Moved[Middle].Offset += Size > 0 ? Data[Size - 1] % 7 + 1 : 1;
    const struct {
        const SetupDigests::TArchiveIndex& Index;
        const fs::path& Archive;
        unsigned Inflaters;
    } Indexed[] = {
        {Starts, W.Indexed, 4}, {Halves, W.Indexed, 2}, {Starts, W.Vouched, 3}, {Moved, W.Indexed, 4}};
    for (const auto& [Index, Archive, Inflaters] : Indexed) {
        const bool Wrong = &Index == &Moved;
        // Checked blocks refuse a run that reads past the index's end: an index ends where the archive does.
        if ((Wrong && !SetupDigests::IsWellFormed(Moved, Size)) || (&Archive == &W.Vouched && !Whole))
            continue;
        VouchForIndex(Archive.string(), 0, Index);
        const Outcome Now = Extract(W, Archive, ArchiveReader::DefaultWholeEntryLimit, 4, Inflaters);
        VouchForIndex(Archive.string(), 0, {});
        const bool Refused = Wrong && First.Message.empty() &&
                             Now.Message == SetupDigests::DiffersMessage("<archive>", 0) && Now.Files.empty();
        if ((Now.Message != First.Message || Now.Files != First.Files) && !Refused) {
            std::fprintf(stderr, "by %zu runs%s%s on %u inflaters: \"%s\" instead of \"%s\"\n",
                         Index.size() - 1, Wrong ? ", one moved," : "",
                         &Archive == &W.Vouched ? " with checked blocks" : "", Inflaters, Now.Message.c_str(),
                         First.Message.c_str());
            std::abort();
        }
    }
    return 0;
}
