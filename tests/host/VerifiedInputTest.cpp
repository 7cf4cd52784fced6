// An archive that setup.exe vouches for, read block by block: what a matching file gives is what an
// unchecked read gives, and a block that differs stops the extraction before any byte of it is used.

#include "VerifiedInput.h"
#include "Compression.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using FileMap = std::map<std::string, std::string>;

// Several blocks of every size below, entries across their edges.
const std::vector<TestFile> Originals = {
    {"a.txt", MixedData(3000, 1)},
    {"sub\\b.bin", MixedData(70000, 2)},
    {"c.txt", "last\r\n"},
};

class VerifiedInputTest : public testing::TestWithParam<std::uint32_t> {
  protected:
    VerifiedInputTest() {
        fs::create_directory(Target);
        WriteFile(Archive, ArchiveOf(Originals));
    }

    // Vouches for the archive as it is now, then lets Change alter it.
    void Vouch() { VouchForBlocks(Archive.string(), 0, BlocksOfFile(Archive.string(), GetParam())); }

    std::string Extract() {
        try {
            ExtractArchive(Archive.string(), Target.string());
        } catch (const EArchiveError& Error) {
            return Error.what();
        }
        return {};
    }

    std::string Differs() const { return SetupDigests::DiffersMessage(Archive.string(), 0); }

    Sandbox Box;
    fs::path Archive = Box.Path() / "archive.dat";
    fs::path Target = Box.Path() / "target";
};

FileMap Expected() {
    return {{"a.txt", Originals[0].Data}, {"sub/b.bin", Originals[1].Data}, {"c.txt", Originals[2].Data}};
}

TEST_P(VerifiedInputTest, AMatchingArchiveGivesItsFilesAndNamesAsUnchecked) {
    Vouch();
    EXPECT_EQ(Extract(), "");
    EXPECT_EQ(FilesBelow(Target), Expected());
    EXPECT_EQ(ArchiveEntryNames(Archive.string()),
              (std::vector<std::string>{"a.txt", "sub\\b.bin", "c.txt"}));
}

// A byte changed in the first, a middle or the last block, or the file cut short or replaced by another
// valid archive: refused as a file that differs, never with what the reader would make of the bytes, and
// no file takes its place.
TEST_P(VerifiedInputTest, ADifferingBlockIsRefusedBeforeItsBytesAreUsed) {
    const std::string Bytes = ReadFile(Archive);
    const std::size_t Block = GetParam();
    const std::vector<std::string> Damaged = {
        [&] {
            std::string D = Bytes;
            D[5] ^= 0x40;
            return D;
        }(),
        [&] {
            std::string D = Bytes;
            D[Bytes.size() / 2] ^= 1;
            return D;
        }(),
        [&] {
            std::string D = Bytes;
            D[Bytes.size() - 1] ^= 0x80;
            return D;
        }(),
        Bytes.substr(0, Bytes.size() - 1),
        [&] {
            const std::string Other = ArchiveOf({{"a.txt", "planted"}});
            return Other + std::string(Bytes.size() - Other.size(), '\0');
        }(),
    };
    for (std::size_t I = 0; I < Damaged.size(); ++I) {
        SCOPED_TRACE("damage " + std::to_string(I) + ", blocks of " + std::to_string(Block));
        WriteFile(Archive, Bytes);
        Vouch();
        WriteFile(Archive, Damaged[I]);
        EXPECT_EQ(Extract(), Differs());
        EXPECT_EQ(FilesBelow(Target), FileMap{});
        EXPECT_TRUE(DifferingSetupFile());
    }
}

// Bytes after the recorded end are never read: the file ends where setup.exe says it does.
TEST_P(VerifiedInputTest, BytesBeyondTheRecordedSizeAreNotRead) {
    Vouch();
    WriteFile(Archive, ReadFile(Archive) + EntryBytes("planted.exe", "planted"));
    EXPECT_EQ(Extract(), "");
    EXPECT_EQ(FilesBelow(Target), Expected());
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, VerifiedInputTest, testing::Values(61u, 4096u, 65536u, 1u << 20),
                         [](const testing::TestParamInfo<std::uint32_t>& Info) {
                             return "Of" + std::to_string(Info.param);
                         });

} // namespace
