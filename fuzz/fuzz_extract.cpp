// Feeds arbitrary bytes to ExtractArchive as an archive. Besides what the sanitizers catch, it aborts when
// an error other than the archive's own escapes, when anything appears outside the target folder, or
// when reading entries whole and streaming them, or writing files from a pool and from one thread, end
// differently.

#include "Compression.h"
#include "StdioFile.h"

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
    fs::path Target;

    Workspace() {
        std::string Template = (fs::temp_directory_path() / "fuzz-extract-XXXXXX").string();
        if (mkdtemp(Template.data()) == nullptr)
            std::abort();
        Root = Template;
        Archive = Root / "archive.dat";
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
    if (Path == W.Archive)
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

Outcome Extract(const Workspace& W, std::int32_t WholeEntryLimit, unsigned Writers) {
    fs::remove_all(W.Target);
    // A sub-folder, so that entries naming it get written.
    fs::create_directories(W.Target / "sub");
    Outcome Result;
    try {
        ExtractArchive(W.Archive.string(), W.Target.string(), nullptr, WholeEntryLimit, Writers);
    } catch (const EArchiveError& Error) {
        Result.Message = Error.what();
    }
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(W.Root)) {
        if (Item.is_directory())
            continue;
        if (!IsAllowed(W, Item.path())) {
            std::fprintf(stderr, "written outside the target: %s\n", Item.path().string().c_str());
            std::abort();
        }
        if (Item.path() != W.Archive)
            Result.Files[Item.path().string()] = Contents(Item.path());
    }
    return Result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    Workspace& W = Space();
    {
        UniqueFile Archive(std::fopen(W.Archive.string().c_str(), "wb"));
        if (!Archive || std::fwrite(Data, 1, Size, Archive.get()) != Size)
            std::abort();
    }
    // Entries streamed, both ways in one archive, and files written by the reading thread alone must end
    // as with entries inflated whole and written by the pool.
    const Outcome First = Extract(W, ArchiveReader::DefaultWholeEntryLimit, 4);
    const struct {
        std::int32_t Limit;
        unsigned Writers;
    } Others[] = {{-1, 4}, {64, 4}, {ArchiveReader::DefaultWholeEntryLimit, 0}};
    for (const auto& [Limit, Writers] : Others) {
        const Outcome Now = Extract(W, Limit, Writers);
        if (Now.Message != First.Message || Now.Files != First.Files) {
            std::fprintf(
                stderr,
                "with entries inflated whole up to %d bytes and %u writers: \"%s\" instead of \"%s\"\n",
                static_cast<int>(Limit), Writers, Now.Message.c_str(), First.Message.c_str());
            std::abort();
        }
    }
    return 0;
}
