// An archive with an index is inflated by runs side by side: the same files and progress as read front to
// back, whatever the runs, the inflaters and the writers; an index that does not match its archive
// refuses it as a differing file and leaves nothing.

#include "ArchiveIndex.h"
#include "Compression.h"
#include "Sha256.h"
#include "TestSupport.h"
#include "VerifiedInput.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

using FileMap = std::map<std::string, std::string>;
using SetupDigests::TArchiveIndex;

std::string Incompressible(std::size_t Length, std::uint32_t Seed) {
    std::mt19937 Random(Seed);
    std::string Data(Length, '\0');
    for (char& Byte : Data)
        Byte = static_cast<char>(Random());
    return Data;
}

// Small entries in runs, an entry larger than an inflater takes whole ahead of its turn, and one whose
// run is too large to hold in memory.
std::vector<TestFile> Product() {
    std::vector<TestFile> Files;
    for (int I = 0; I < 60; ++I)
        Files.push_back(
            {"small\\" + std::to_string(I) + ".txt", MixedData(static_cast<std::size_t>(I * 997), I)});
    Files.push_back({"empty.bin", ""});
    Files.push_back({"mid.bin", MixedData(300000, 7)});
    Files.push_back({"large.bin", MixedData(6u << 20, 8)});
    Files.push_back({"random.bin", Incompressible(5u << 20, 9)});
    Files.push_back({"last.txt", "the end\r\n"});
    return Files;
}

class IndexedArchiveTest : public testing::Test {
  protected:
    IndexedArchiveTest() {
        fs::create_directory(Target);
        WriteFile(Archive, ArchiveOf(Product()));
        FrontToBack = ExtractedWith({}, 4, 4);
        EXPECT_EQ(Message, "");
        EXPECT_EQ(FrontToBack.size(), Product().size());
    }
    ~IndexedArchiveTest() override { VouchForIndex(Archive.string(), 0, {}); }

    // The files that the archive gives with Index (empty: none), or what the error said in Message.
    FileMap ExtractedWith(const TArchiveIndex& Index, unsigned Writers, unsigned Inflaters) {
        fs::remove_all(Target);
        fs::create_directory(Target);
        WriteFile(Target / "earlier.txt", "an earlier file");
        VouchForIndex(Archive.string(), 0, Index);
        Message.clear();
        Reports.clear();
        const auto Caller = std::this_thread::get_id();
        try {
            ExtractArchive(
                Archive.string(), Target.string(),
                [&](std::int64_t Consumed, const std::string&) {
                    EXPECT_EQ(std::this_thread::get_id(), Caller) << "progress from another thread";
                    Reports.push_back(Consumed);
                },
                ArchiveReader::DefaultWholeEntryLimit, Writers, Inflaters);
        } catch (const EArchiveError& Error) {
            Message = Error.what();
        }
        FileMap Files = FilesBelow(Target);
        EXPECT_EQ(Files.erase("earlier.txt"), 1u) << "the earlier file went";
        return Files;
    }

    std::string Differs() const { return SetupDigests::DiffersMessage(Archive.string(), 0); }

    Sandbox Box;
    fs::path Archive = Box.Path() / "archive.dat";
    fs::path Target = Box.Path() / "target";
    FileMap FrontToBack;
    std::string Message;
    std::vector<std::int64_t> Reports;
};

TEST_F(IndexedArchiveTest, RunsGiveTheFilesAndProgressOfTheFrontToBackReading) {
    const TArchiveIndex Tools = IndexOfArchive(Archive.string(), 24);
    ASSERT_GT(Tools.size(), 4u);
    const struct {
        const char* What;
        TArchiveIndex Index;
    } Indexes[] = {{"as payload dist makes it", Tools},
                   {"a run for each entry", IndexOfArchive(Archive.string(), 1000, 0)},
                   {"one run", {Tools.front(), Tools.back()}}};
    for (const auto& [What, Index] : Indexes)
        for (const auto& [Writers, Inflaters] : {std::pair{4u, 4u}, {0u, 2u}, {4u, 1u}}) {
            SCOPED_TRACE(std::string(What) + ", " + std::to_string(Writers) + " writers, " +
                         std::to_string(Inflaters) + " inflaters");
            EXPECT_TRUE(IndexMatches(Index, Archive.string()));
            EXPECT_EQ(ExtractedWith(Index, Writers, Inflaters), FrontToBack);
            EXPECT_EQ(Message, "");
            ASSERT_FALSE(Reports.empty());
            EXPECT_TRUE(std::is_sorted(Reports.begin(), Reports.end())) << "progress went back";
            EXPECT_EQ(Reports.back(), static_cast<std::int64_t>(Index.back().Offset));
        }
}

// Buffers of whole megabytes for entries just above one, many more than the budget holds: what each
// takes beyond its entry's size goes back with it, or the reading would wait for memory for ever.
TEST(IndexedArchiveBudgetTest, EntriesOfLargeBuffersGiveTheirMemoryBack) {
    Sandbox Box;
    const fs::path Archive = Box.Path() / "archive.dat", Target = Box.Path() / "target";
    std::vector<TestFile> Files;
    for (int I = 0; I < 40; ++I)
        Files.push_back(
            {std::to_string(I) + ".bin", MixedData((1u << 20) + 1 + static_cast<std::size_t>(I), I)});
    WriteFile(Archive, ArchiveOf(Files));
    fs::create_directory(Target);
    VouchForIndex(Archive.string(), 0, IndexOfArchive(Archive.string(), 1000, 0));
    ExtractArchive(Archive.string(), Target.string(), nullptr, ArchiveReader::DefaultWholeEntryLimit, 4, 4);
    VouchForIndex(Archive.string(), 0, {});
    EXPECT_EQ(FilesBelow(Target).size(), Files.size());
}

TEST_F(IndexedArchiveTest, AnIndexThatDoesNotMatchRefusesTheArchiveAndLeavesNothing) {
    const TArchiveIndex Every = IndexOfArchive(Archive.string(), 1000, 0);
    const std::size_t Middle = Every.size() / 2, Last = Every.size() - 3; // random.bin
    // Three runs, the second from the middle entry on; Point 1 or the end moved.
    auto Moved = [&](std::size_t Point, std::int32_t Entry, std::uint64_t Offset) {
        TArchiveIndex Index = {Every.front(), Every[Middle], Every[Last], Every.back()};
        Index[Point] = {Entry, Offset};
        return Index;
    };
    const SetupDigests::TIndexPoint Start = Every[Middle], End = Every.back();
    const struct {
        const char* What;
        TArchiveIndex Index;
    } Cases[] = {
        {"a run's start a byte late", Moved(1, Start.Entry, Start.Offset + 1)},
        {"a run's start a byte early", Moved(1, Start.Entry, Start.Offset - 1)},
        {"a run's start at the entry before's", Moved(1, Start.Entry, Every[Middle - 1].Offset)},
        {"a run's entry number one more", Moved(1, Start.Entry + 1, Start.Offset)},
        {"a run's entry number one less", Moved(1, Start.Entry - 1, Start.Offset)},
        {"the last run inside the large entries", Moved(2, Every[Last].Entry, Every[Last].Offset + 4096)},
        {"the end a byte early", Moved(3, End.Entry, End.Offset - 1)},
        {"the end a byte late", Moved(3, End.Entry, End.Offset + 1)},
        {"one entry more", Moved(3, End.Entry + 1, End.Offset)},
        {"one entry fewer", Moved(3, End.Entry - 1, Every[Every.size() - 2].Offset)}};
    for (const auto& [What, Index] : Cases) {
        SCOPED_TRACE(What);
        ASSERT_TRUE(SetupDigests::IsWellFormed(Index, UINT64_MAX));
        EXPECT_FALSE(IndexMatches(Index, Archive.string()));
        EXPECT_EQ(ExtractedWith(Index, 4, 4), FileMap{});
        EXPECT_EQ(Message, Differs());
    }
    EXPECT_TRUE(DifferingSetupFile());
    // Fewer points than the archive has entries is still its index.
    EXPECT_EQ(ExtractedWith({Every.front(), Every[Middle], Every.back()}, 4, 4), FrontToBack);
    EXPECT_EQ(Message, "");
}

TEST_F(IndexedArchiveTest, WithCheckedBlocksADifferingBlockOrIndexIsRefusedAsTheFileThatDiffers) {
    VouchForBlocks(Archive.string(), 0, BlocksOfFile(Archive.string(), 65536));
    const TArchiveIndex Tools = IndexOfArchive(Archive.string(), 24);
    EXPECT_EQ(ExtractedWith(Tools, 4, 4), FrontToBack);
    EXPECT_EQ(Message, "");
    TArchiveIndex Wrong = Tools;
    Wrong[1].Offset += 1;
    EXPECT_EQ(ExtractedWith(Wrong, 4, 4), FileMap{});
    EXPECT_EQ(Message, Differs());
    // Where a byte differs, that block stops the run, whichever thread reads it.
    std::string Bytes = ReadFile(Archive);
    for (const std::size_t At : {std::size_t{10}, Bytes.size() / 2, Bytes.size() - 1}) {
        SCOPED_TRACE("byte " + std::to_string(At) + " changed");
        Bytes[At] = static_cast<char>(Bytes[At] ^ 0x20);
        WriteFile(Archive, Bytes);
        EXPECT_EQ(ExtractedWith(Tools, 4, 4), FileMap{});
        EXPECT_EQ(Message, Differs());
        Bytes[At] = static_cast<char>(Bytes[At] ^ 0x20);
    }
}

// fixtures/earlier.dat was made by the payload tool of a build before archives had indexes; its files'
// digests are in earlier.sha256 as sha256sum wrote them.
TEST(EarlierArchiveTest, GivesTheSameBytesFrontToBackAndByRuns) {
    Sandbox Box;
    const fs::path Archive = Box.Path() / "earlier.dat", Target = Box.Path() / "target";
    fs::copy_file(QUORVEL_FIXTURES "/earlier.dat", Archive);
    std::map<std::string, std::string> Expected;
    const std::string List = ReadFile(QUORVEL_FIXTURES "/earlier.sha256");
    for (std::size_t At = 0; At < List.size();) {
        const std::size_t End = List.find('\n', At);
        Expected[List.substr(At + 66, End - At - 66)] = List.substr(At, 64);
        At = End + 1;
    }
    ASSERT_EQ(Expected.size(), 17u);
    for (const SetupDigests::TArchiveIndex& Index :
         {TArchiveIndex{}, IndexOfArchive(Archive.string(), 1000, 0),
          IndexOfArchive(Archive.string(), 6, 0)}) {
        SCOPED_TRACE(std::to_string(Index.size()) + " points");
        fs::remove_all(Target);
        fs::create_directory(Target);
        VouchForIndex(Archive.string(), 0, Index);
        ExtractArchive(Archive.string(), Target.string());
        std::map<std::string, std::string> Found;
        for (const auto& [Name, Data] : FilesBelow(Target)) {
            std::string Hex = HexOf(Sha256Of(Data.data(), Data.size()));
            std::transform(Hex.begin(), Hex.end(), Hex.begin(),
                           [](unsigned char C) { return std::tolower(C); });
            Found[Name] = Hex;
        }
        EXPECT_EQ(Found, Expected);
    }
}

} // namespace
