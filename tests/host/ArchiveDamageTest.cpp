// Every cut and every flipped byte or bit of a small archive: extraction either fails with one of its
// messages or gives back the original files, and never writes outside the target folder. Read by runs
// with the index of the undamaged archive, it ends as read front to back, or, where the damage moved an
// entry's start, refuses the archive as one the index was not made for.

#include "ArchiveIndex.h"
#include "Compression.h"
#include "TestSupport.h"
#include "VerifiedInput.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

using FileMap = std::map<std::string, std::string>;

// ".n\f.bin" is one bit away from "..\f.bin" ('n' ^ 0x40 == '.'), so flips also try to leave the target.
const std::vector<TestFile> Originals = {
    {"a.txt", "Quorvel payload archive: every file is one zlib stream, read front to back, "
              "Quorvel payload archive: every file is one zlib stream.\r\n"},
    {"empty.bin", ""},
    {".n\\f.bin", std::string("\x00\x01\x02\x03\xfe\xff\x10\x20\x30\x40 binary tail \x7f\x80\x81", 27)},
};

enum class Field { Count, NameLength, Name, Size, Stream };

// Which field of which entry a byte belongs to, and its place in that field.
struct Owner {
    Field Kind;
    int Entry;
    std::size_t Index;
};

struct Layout {
    std::string Bytes;
    std::vector<Owner> Owners; // one per byte

    // The stream of Entry within Damaged, a copy of Bytes with some bytes changed.
    std::string StreamOf(const std::string& Damaged, int Entry) const {
        const auto IsIt = [Entry](const Owner& O) { return O.Kind == Field::Stream && O.Entry == Entry; };
        const auto First = std::find_if(Owners.begin(), Owners.end(), IsIt);
        const auto Length = std::count_if(Owners.begin(), Owners.end(), IsIt);
        return Damaged.substr(static_cast<std::size_t>(First - Owners.begin()),
                              static_cast<std::size_t>(Length));
    }
};

bool InflatesTo(const std::string& Stream, const std::string& Data) {
    std::string Output(Data.size() + 1, '\0');
    uLongf Length = static_cast<uLongf>(Output.size());
    uLong SourceLength = static_cast<uLong>(Stream.size());
    const int Result = uncompress2(reinterpret_cast<Bytef*>(Output.data()), &Length,
                                   reinterpret_cast<const Bytef*>(Stream.data()), &SourceLength);
    return Result == Z_OK && SourceLength == Stream.size() && Output.substr(0, Length) == Data;
}

Layout MakeLayout() {
    Layout Result;
    auto Append = [&](const std::string& Bytes, Field Kind, int Entry) {
        Result.Bytes += Bytes;
        for (std::size_t Index = 0; Index < Bytes.size(); ++Index)
            Result.Owners.push_back({Kind, Entry, Index});
    };
    Append(Int32Bytes(static_cast<std::int32_t>(Originals.size())), Field::Count, -1);
    for (int I = 0; I < static_cast<int>(Originals.size()); ++I) {
        const TestFile& File = Originals[static_cast<std::size_t>(I)];
        Append(Int32Bytes(static_cast<std::int32_t>(File.Name.size())), Field::NameLength, I);
        Append(File.Name, Field::Name, I);
        Append(Int32Bytes(static_cast<std::int32_t>(File.Data.size())), Field::Size, I);
        Append(ZlibStream(File.Data), Field::Stream, I);
    }
    return Result;
}

std::int32_t Int32At(const std::string& Bytes, std::size_t Offset) {
    std::uint32_t Value = 0;
    for (std::size_t I = 0; I < 4; ++I)
        Value |= std::uint32_t{static_cast<unsigned char>(Bytes[Offset + I])} << (8 * I);
    return static_cast<std::int32_t>(Value);
}

bool IsExtractionMessage(const std::string& Message, const std::string& Archive) {
    if (Message == "Stream write error" || Message == SetupDigests::DiffersMessage(Archive, 0))
        return true;
    for (const char* Prefix : {"Stream read error: \"", "Error: \"", "Corrupt archive \"",
                               "Refused file name \"", "Cannot create file \""})
        if (Message.rfind(Prefix, 0) == 0)
            return true;
    return false;
}

// Entries streamed one by one, both ways in one archive (a.txt is the only entry above 40 bytes), and
// files written by the reading thread alone: every case must end as it does with entries inflated whole
// in memory and written by a pool of writers. The same, by runs of the index: each entry a run of its
// own, or the first two entries one run.
enum class Runs { None, EachEntry, FirstTwo };
struct Way {
    std::int32_t WholeEntryLimit;
    unsigned Writers;
    Runs Index = Runs::None;
    unsigned Inflaters = 4;
};
const Way Pooled = {ArchiveReader::DefaultWholeEntryLimit, 4};
const Way OtherWays[] = {{-1, 4},
                         {40, 4},
                         {ArchiveReader::DefaultWholeEntryLimit, 0},
                         {ArchiveReader::DefaultWholeEntryLimit, 4, Runs::EachEntry},
                         {ArchiveReader::DefaultWholeEntryLimit, 0, Runs::FirstTwo, 2},
                         {40, 4, Runs::EachEntry, 3},
                         {-1, 4, Runs::FirstTwo, 1}};

SetupDigests::TArchiveIndex IndexOf(const fs::path& Archive, Runs Kind) {
    const SetupDigests::TArchiveIndex Each = IndexOfArchive(Archive.string(), 1000, 0);
    if (Kind == Runs::FirstTwo && Each.size() > 3)
        return {Each.front(), Each[2], Each.back()};
    return Each;
}

class ArchiveDamageTest : public testing::Test {
  protected:
    // Extracts Bytes into a fresh target once per way of reading; on failure checks the message.
    // Returns the message. The target holds an earlier version of every file, which only a whole file
    // may replace.
    std::string Run(const std::string& Bytes) {
        const std::string First = RunOnce(Bytes, Pooled);
        const FileMap FirstFiles = FilesBelow(Target);
        for (const Way& Other : OtherWays) {
            SCOPED_TRACE(
                "compared with entries inflated whole up to " + std::to_string(Other.WholeEntryLimit) +
                " bytes, " + std::to_string(Other.Writers) + " writers and " +
                (Other.Index == Runs::None ? "no index" : std::to_string(Other.Inflaters) + " inflaters"));
            // Where the damage moved where an entry starts, the index no longer matches the archive.
            const bool Refused = First.empty() && Other.Index != Runs::None &&
                                 IndexOf(Archive, Other.Index) != Indexes.at(Other.Index);
            EXPECT_EQ(RunOnce(Bytes, Other),
                      Refused ? SetupDigests::DiffersMessage(Archive.string(), 0) : First);
            EXPECT_EQ(FilesBelow(Target), Refused ? Earlier() : FirstFiles);
        }
        // The target as the front-to-back reading leaves it, for the caller to check.
        RunOnce(Bytes, Pooled);
        return First;
    }

    std::string RunOnce(const std::string& Bytes, const Way& How) {
        fs::remove_all(Target);
        fs::create_directories(Target / ".n");
        for (const auto& [Name, Data] : Earlier())
            WriteFile(Target / Name, Data);
        WriteFile(Archive, Bytes);
        VouchForIndex(Archive.string(), 0,
                      How.Index == Runs::None ? SetupDigests::TArchiveIndex() : Indexes.at(How.Index));
        std::string Message;
        try {
            ExtractArchive(Archive.string(), Target.string(), nullptr, How.WholeEntryLimit, How.Writers,
                           How.Inflaters);
        } catch (const EArchiveError& Error) {
            Message = Error.what();
            EXPECT_TRUE(IsExtractionMessage(Message, Archive.string())) << Message;
        }
        VouchForIndex(Archive.string(), 0, {});
        EXPECT_EQ(StrayPaths(Box.Path()), std::vector<std::string>{}) << "written outside the target";
        if (!Message.empty())
            ExpectWholeOrEarlierFiles();
        return Message;
    }

    static FileMap Earlier() {
        FileMap Files;
        for (const TestFile& File : Originals)
            Files[OnDisk(File.Name)] = "earlier version of " + File.Name;
        return Files;
    }

    // After a failure: no partial file, each file whole or still the earlier version.
    void ExpectWholeOrEarlierFiles() const {
        const FileMap Complete = FilesOf(Originals), Before = Earlier();
        for (const auto& [Name, Data] : FilesBelow(Target)) {
            ASSERT_TRUE(Complete.count(Name)) << "a stray file: " << Name;
            EXPECT_TRUE(Data == Complete.at(Name) || Data == Before.at(Name)) << Name << ": " << Data;
        }
    }

    // Flips Mask in every byte and checks what a successful extraction may then legitimately give.
    void FlipEveryByte(unsigned char Mask) {
        const Layout Archive = MakeLayout();
        for (std::size_t Offset = 0; Offset < Archive.Bytes.size(); ++Offset) {
            SCOPED_TRACE("offset " + std::to_string(Offset) + " mask " + std::to_string(Mask));
            std::string Bytes = Archive.Bytes;
            Bytes[Offset] = static_cast<char>(Bytes[Offset] ^ Mask);
            const std::string Message = Run(Bytes);
            if (!Message.empty())
                continue;
            const Owner Damaged = Archive.Owners[Offset];
            std::vector<TestFile> Expected = Originals;
            FileMap Kept = Earlier();
            if (Damaged.Kind == Field::Count) {
                // No checksum covers the count: a smaller one extracts fewer files.
                const std::int32_t Count = Int32At(Bytes, 0);
                ASSERT_LT(Count, static_cast<std::int32_t>(Originals.size()));
                Expected.resize(static_cast<std::size_t>(std::max(Count, 0)));
            } else if (Damaged.Kind == Field::Name) {
                // Nor the names: the file comes out, with its data intact, under the damaged name.
                Expected[static_cast<std::size_t>(Damaged.Entry)].Name[Damaged.Index] = Bytes[Offset];
            } else if (Damaged.Kind == Field::Stream) {
                // Only damage that zlib itself cannot see may pass, such as the padding bits after the
                // final deflate block.
                EXPECT_TRUE(InflatesTo(Archive.StreamOf(Bytes, Damaged.Entry),
                                       Originals[static_cast<std::size_t>(Damaged.Entry)].Data))
                    << "damage in a stream went unnoticed";
            } else {
                ADD_FAILURE() << "damage in a header field went unnoticed";
            }
            for (const auto& [Name, Data] : FilesOf(Expected))
                Kept[Name] = Data;
            EXPECT_EQ(FilesBelow(Target), Kept);
        }
    }

    Sandbox Box;
    fs::path Archive = Box.Path() / "archive.dat";
    fs::path Target = Box.Path() / "target";
    // Of the undamaged archive.
    const std::map<Runs, SetupDigests::TArchiveIndex> Indexes = [this] {
        WriteFile(Archive, MakeLayout().Bytes);
        return std::map<Runs, SetupDigests::TArchiveIndex>{
            {Runs::EachEntry, IndexOf(Archive, Runs::EachEntry)},
            {Runs::FirstTwo, IndexOf(Archive, Runs::FirstTwo)}};
    }();
};

TEST_F(ArchiveDamageTest, IntactArchiveAndTrailingBytes) {
    const std::string Bytes = MakeLayout().Bytes;
    EXPECT_EQ(Run(Bytes), "");
    EXPECT_EQ(FilesBelow(Target), FilesOf(Originals)) << "every earlier version replaced";
    EXPECT_EQ(Run(Bytes + "trailing bytes are not read"), "");
    EXPECT_EQ(FilesBelow(Target), FilesOf(Originals));
}

TEST_F(ArchiveDamageTest, CutAtEveryOffset) {
    const std::string Bytes = MakeLayout().Bytes;
    for (std::size_t Length = 0; Length < Bytes.size(); ++Length) {
        SCOPED_TRACE("cut at " + std::to_string(Length));
        EXPECT_NE(Run(Bytes.substr(0, Length)), "");
    }
}

TEST_F(ArchiveDamageTest, EveryByteInverted) {
    FlipEveryByte(0xff);
}

TEST_F(ArchiveDamageTest, EveryBitFlipped) {
    ASSERT_LT(MakeLayout().Bytes.size(), 400u) << "keep the archive small: every bit costs one extraction";
    for (int Bit = 0; Bit < 8; ++Bit)
        FlipEveryByte(static_cast<unsigned char>(1u << Bit));
}

} // namespace
