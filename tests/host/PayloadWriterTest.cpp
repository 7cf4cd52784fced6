/*
 * Archives are written with PayloadWriter and then checked through ArchiveReader, through zlib
 * alone on the raw stream bytes, or by the exact text of a refusal. A writer is told its number of
 * entries first, takes them in order through Add with a size and a source of bytes, and ends with
 * Finish. The tests of reading, packing and refusing run twice with different size limits, so that
 * entries handled in one piece and entries handled in chunks are held to the same results. The
 * test of skipped entries builds its archive by hand instead, because it needs a damaged one.
 */
#include "ArchiveReader.h"
#include "Compression.h"
#include "TestSupport.h"
#include "payload_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

namespace {

// The source owns a copy of the data and its own read position, which is why the lambda is
// mutable. Each call hands over at most Capacity bytes and moves on; once the data is used up it
// returns 0. With "abc" and a capacity of 2, the calls return 2, 1 and then 0. A source can be
// read only once, so every Add gets a new one.
PayloadWriter::Source SourceOf(const std::string& Data) {
    return [Data, Offset = std::size_t{0}](unsigned char* Buffer, std::size_t Capacity) mutable {
        const std::size_t Length = std::min(Capacity, Data.size() - Offset);
        std::memcpy(Buffer, Data.data() + Offset, Length);
        Offset += Length;
        return Length;
    };
}

// Only EArchiveError becomes a text; any other exception goes on to the test framework and fails
// the test. An action that throws nothing gives an empty string, which matches none of the
// messages expected here.
std::string MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const EArchiveError& Error) {
        return Error.what();
    }
    return {};
}

TEST(PayloadWriterTest, ReaderListsWhatTheWriterWrote) {
    Sandbox Box;
    const std::string Path = (Box.Path() / "a.dat").string();
    const std::vector<TestFile> Files = {{"big.bin", MixedData(200000, 3)}, {"empty", ""}, {"bin\\x", "x"}};
    PayloadWriter Writer(Path, 3, 9);
    for (const TestFile& File : Files)
        Writer.Add(File.Name, static_cast<std::int32_t>(File.Data.size()), SourceOf(File.Data));
    Writer.Finish();

    // Whole entries in one call; streamed ones in chunks of at most the inflate window.
    for (const std::int32_t Limit : {ArchiveReader::DefaultWholeEntryLimit, -1}) {
        // A limit of -1 lies below every size, even that of the empty entry, so all three files
        // take the streamed way.
        SCOPED_TRACE(Limit);
        ArchiveReader Reader(Path, Limit);
        ArchiveEntry Entry;
        for (const TestFile& File : Files) {
            ASSERT_TRUE(Reader.Next(Entry));
            EXPECT_EQ(Entry.Name, File.Name);
            EXPECT_EQ(Entry.Size, static_cast<std::int32_t>(File.Data.size()));
            std::string Data;
            int Calls = 0;
            Reader.ReadData([&](const unsigned char* Chunk, std::size_t Length) {
                // A whole entry may come in a chunk as large as itself, a streamed one only in
                // chunks of OutputChunkSize or less. The callback appends, so the pieces must
                // arrive in order for the comparison below to hold.
                EXPECT_LE(Length, Limit < 0 ? ArchiveReader::OutputChunkSize : File.Data.size());
                Data.append(reinterpret_cast<const char*>(Chunk), Length);
                ++Calls;
            });
            EXPECT_EQ(Data, File.Data);
            if (Limit >= 0) {
                // An entry read whole calls back exactly once, and an empty one not at all. The
                // number of calls is left open for streamed entries.
                EXPECT_EQ(Calls, File.Data.empty() ? 0 : 1);
            }
        }
        EXPECT_FALSE(Reader.Next(Entry));
    }
}

// Whatever the level, and whether an entry is compressed whole or streamed, each stream is an ordinary
// zlib stream that zlib alone inflates; the strongest level packs text tighter than zlib's 9.
TEST(PayloadWriterTest, EveryLevelWritesStreamsThatZlibInflates) {
    Sandbox Box;
    const std::string Path = (Box.Path() / "a.dat").string();
    std::string Text;
    // 7919 has no factor in common with 1000, so the numbers run 0, 919, 838 and so on, and repeat
    // only after 1000 lines. That leaves the compressor long repeated phrases with varying digits
    // between them.
    for (int Line = 0; Text.size() < 300000; ++Line)
        Text += "line " + std::to_string(Line * 7919 % 1000) + ": the quick brown fox\r\n";
    const std::vector<TestFile> Files = {
        {"text.txt", Text}, {"mixed.bin", MixedData(100000, 5)}, {"empty", ""}};
    for (const int Level : {0, 1, 6, 9, 10, 12}) {
        // The second limit, 1000, is below the sizes of the text and the mixed data, so these two
        // are streamed under it.
        for (const std::int32_t WholeLimit : {PayloadWriter::DefaultWholeEntryLimit, 1000}) {
            SCOPED_TRACE("level " + std::to_string(Level) + ", whole up to " + std::to_string(WholeLimit));
            PayloadWriter Writer(Path, 3, Level, WholeLimit);
            // Add returns where the entry's compressed stream starts in the archive, past its
            // header; the slices below rely on this.
            std::vector<std::int64_t> Offsets;
            for (const TestFile& File : Files)
                Offsets.push_back(
                    Writer.Add(File.Name, static_cast<std::int32_t>(File.Data.size()), SourceOf(File.Data)));
            Writer.Finish();
            const std::string Archive = ReadFile(Path);
            for (std::size_t I = 0; I < Files.size(); ++I) {
                const std::size_t Offset = static_cast<std::size_t>(Offsets[I]);
                // A stream ends where the next entry's header starts, and that header takes 8
                // bytes and the name. Before "mixed.bin", with its 9 letters, the stream of
                // "text.txt" therefore ends 17 bytes ahead of the next offset. The last stream
                // runs to the end of the archive.
                const std::size_t End = I + 1 < Files.size() ? static_cast<std::size_t>(Offsets[I + 1]) - 8 -
                                                                   Files[I + 1].Name.size()
                                                             : Archive.size();
                // The spare byte gives the empty entry a buffer too, and lets a stream that yields
                // one byte too many show up as a difference in the data.
                std::string Inflated(Files[I].Data.size() + 1, '\0');
                uLongf InflatedLength = static_cast<uLongf>(Inflated.size());
                uLong StreamLength = static_cast<uLong>(End - Offset);
                // uncompress2 changes both lengths: InflatedLength becomes the bytes written,
                // StreamLength the bytes consumed. The check after it thus proves that the stream
                // fills its slice, with no stray bytes before the next header.
                ASSERT_EQ(uncompress2(reinterpret_cast<Bytef*>(Inflated.data()), &InflatedLength,
                                      reinterpret_cast<const Bytef*>(Archive.data() + Offset), &StreamLength),
                          Z_OK)
                    << Files[I].Name;
                EXPECT_EQ(StreamLength, End - Offset) << Files[I].Name;
                Inflated.resize(InflatedLength);
                EXPECT_EQ(Inflated, Files[I].Data) << Files[I].Name;
            }
        }
    }

    PayloadWriter Strongest(Path, 1, PayloadWriter::MaxLevel);
    const std::int64_t Offset =
        Strongest.Add("text.txt", static_cast<std::int32_t>(Text.size()), SourceOf(Text));
    Strongest.Finish();
    // Zlib9 is first the room that compress2 may use and afterwards the length it really wrote, so
    // the comparison below is with the packed size.
    uLongf Zlib9 = compressBound(static_cast<uLong>(Text.size()));
    std::string Packed(Zlib9, '\0');
    compress2(reinterpret_cast<Bytef*>(Packed.data()), &Zlib9, reinterpret_cast<const Bytef*>(Text.data()),
              static_cast<uLong>(Text.size()), 9);
    // With a single entry, everything from its offset to the end of the file is its stream.
    EXPECT_LT(ReadFile(Path).size() - static_cast<std::size_t>(Offset), Zlib9);
}

TEST(PayloadWriterTest, SkippedEntriesAreStillChecked) {
    Sandbox Box;
    const std::string Path = (Box.Path() / "a.dat").string();
    std::string Broken = ZlibStream("second");
    // The last byte belongs to the Adler-32 checksum that ends a zlib stream. Flipping one bit
    // there leaves the compressed data intact, so only the checksum can give the damage away.
    Broken.back() ^= 1;
    WriteFile(Path, Int32Bytes(2) + EntryBytes("first", "first") + EntryBytes("second", 6, Broken));
    ArchiveReader Reader(Path);
    ArchiveEntry Entry;
    ASSERT_TRUE(Reader.Next(Entry));
    ASSERT_TRUE(Reader.Next(Entry));
    // Neither entry's data was asked for. The third call has to finish with "second" before it
    // could report the end of the archive, and that is where the mismatch comes out.
    EXPECT_EQ(MessageOf([&] { Reader.Next(Entry); }),
              "Error: \"second\" in \"" + Path +
                  "\" is damaged (checksum mismatch). The setup files are damaged; "
                  "copy them again.");
}

TEST(PayloadWriterTest, RefusesWhatTheReaderWouldRefuse) {
    Sandbox Box;
    const std::string Path = (Box.Path() / "a.dat").string();
    // Act runs on a new writer that was announced two entries, and Message is the complete text
    // expected, not a part of it.
    struct Case {
        const char* What;
        std::function<void(PayloadWriter&)> Act;
        std::string Message;
    };
    const std::vector<Case> Cases = {
        {"refused name", [](PayloadWriter& W) { W.Add("..\\x", 1, SourceOf("x")); },
         "Refused file name \"..\\x\" in archive: it has a \"..\" segment"},
        {"data shorter than its size", [](PayloadWriter& W) { W.Add("x", 5, SourceOf("abc")); },
         "The data of \"x\" is 3 bytes long, not 5"},
        {"data longer than its size", [](PayloadWriter& W) { W.Add("x", 1, SourceOf("abc")); },
         "The data of \"x\" is 3 bytes long, not 1"},
        {"fewer entries than announced", [](PayloadWriter& W) { W.Finish(); },
         "Fewer entries than announced for \"" + Path + "\""},
        {"more entries than announced",
         [](PayloadWriter& W) {
             // The first two fit the announced number, so it is the third Add that must throw.
             W.Add("x", 1, SourceOf("x"));
             W.Add("y", 1, SourceOf("y"));
             W.Add("z", 1, SourceOf("z"));
         },
         "More entries than announced for \"" + Path + "\""},
    };
    // Entries compressed whole and entries streamed are refused alike.
    for (const std::int32_t WholeLimit : {PayloadWriter::DefaultWholeEntryLimit, 0})
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.What) + ", whole up to " + std::to_string(WholeLimit));
            // No case gets through Finish, so the writer is also destroyed with its archive
            // incomplete, and the next case opens the same path again.
            PayloadWriter Writer(Path, 2, 9, WholeLimit);
            EXPECT_EQ(MessageOf([&] { C.Act(Writer); }), C.Message);
        }
}

} // namespace
