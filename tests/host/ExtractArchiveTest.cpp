/*
 * Runs ExtractArchive on whole archives built in memory and checks the files, the folders and the
 * exact error messages that result. The fixture writes the archive next to the target folder,
 * extracts it and turns an EArchiveError into text, with an empty string for success. Many tests
 * then compare the target with its state before the run, because a failed extraction has to undo
 * its own work and keep what was there. Several repeat the run with and without a pool of writers,
 * which must give the same outcome.
 */
#include "ArchiveIndex.h"
#include "ArchiveNames.h"
#include "Compression.h"
#include "FileError.h"
#include "NameText.h"
#include "TestSupport.h"
#include "payload_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

using FileMap = std::map<std::string, std::string>;

// The archive lies beside the target, not in it, so listings of the target show only what the
// extraction made or what a test put there. Box must stay declared before Archive and Target,
// whose initial values are built from its path.
class ExtractArchiveTest : public testing::Test {
  protected:
    ExtractArchiveTest() { fs::create_directory(Target); }

    // Extracts Bytes and returns the error message, empty on success.
    std::string Extract(const std::string& Bytes, const std::string& Folder,
                        unsigned Writers = TWriterPool::DefaultThreads()) {
        // The archive is written anew on each call, so a test can extract different bytes in turn.
        // Only EArchiveError becomes text; an exception of another type leaves this method and
        // fails the test.
        WriteFile(Archive, Bytes);
        try {
            ExtractArchive(Archive.string(), Folder, nullptr, ArchiveReader::DefaultWholeEntryLimit, Writers);
        } catch (const EArchiveError& Error) {
            return Error.what();
        }
        return {};
    }
    std::string Extract(const std::string& Bytes) { return Extract(Bytes, Target.string()); }

    Sandbox Box;
    fs::path Archive = Box.Path() / "archive.dat";
    fs::path Target = Box.Path() / "target";
};

// The stream the payload tool writes for Data, cut out of a one-entry archive.
std::string ToolStream(const fs::path& Folder, const std::string& Name, const std::string& Data) {
    const fs::path Path = Folder / "tool.dat";
    PayloadWriter Writer(Path.string(), 1, 9);
    std::size_t Offset = 0;
    const std::int64_t StreamStart = Writer.Add(
        Name, static_cast<std::int32_t>(Data.size()), [&](unsigned char* Buffer, std::size_t Capacity) {
            const std::size_t Length = std::min(Capacity, Data.size() - Offset);
            std::memcpy(Buffer, Data.data() + Offset, Length);
            Offset += Length;
            return Length;
        });
    Writer.Finish();
    return ReadFile(Path).substr(static_cast<std::size_t>(StreamStart));
}

TEST_F(ExtractArchiveTest, StreamsOfTwoProducersComeOutByteForByte) {
    // Larger than several input blocks, so the first stream ends inside a block that already holds
    // the next header, which must then be read from right after the Adler-32 trailer.
    const std::string First = MixedData(1000000, 7);
    const std::string Stream = ToolStream(Box.Path(), "first.bin", First);
    // Guards the condition above: if the data ever compressed to less than two blocks, the test
    // would pass without testing the change of block.
    ASSERT_GT(Stream.size(), 2u * 65536u);
    // fixtures/independent.txt.zz was made with Python's zlib module (fixed Huffman codes):
    //   python3 -c 'import sys,zlib; c=zlib.compressobj(level=6, strategy=zlib.Z_FIXED);
    //     sys.stdout.buffer.write(c.compress(open("independent.txt","rb").read())+c.flush())'
    const std::string Second = ReadFile(QUORVEL_FIXTURES "/independent.txt");
    const std::string SecondStream = ReadFile(QUORVEL_FIXTURES "/independent.txt.zz");

    // Both orders are tried, so each producer's stream is once followed by another header and once
    // by the end of the archive.
    for (const bool ToolFirst : {true, false}) {
        SCOPED_TRACE(ToolFirst ? "tool stream first" : "independent stream first");
        const std::string A = EntryBytes("first.bin", static_cast<std::int32_t>(First.size()), Stream);
        const std::string B =
            EntryBytes("second.txt", static_cast<std::int32_t>(Second.size()), SecondStream);
        EXPECT_EQ(Extract(Int32Bytes(2) + (ToolFirst ? A + B : B + A)), "");
        EXPECT_EQ(FilesBelow(Target), (FileMap{{"first.bin", First}, {"second.txt", Second}}));
        fs::remove_all(Target);
        fs::create_directory(Target);
    }
}

// A count of 0 or less is a success without files, not an error, unlike a negative size or name
// length, which is reported as a corrupt archive.
TEST_F(ExtractArchiveTest, EmptyArchivesCreateNothing) {
    for (const std::int32_t Count : {0, -1, INT_MIN}) {
        SCOPED_TRACE(Count);
        // Whatever follows a count of 0 or less is not read.
        EXPECT_EQ(Extract(Int32Bytes(Count) + EntryBytes("a.txt", "data")), "");
        EXPECT_TRUE(FilesBelow(Target).empty());
    }
}

TEST_F(ExtractArchiveTest, SubFoldersAreMadeAndGoAgainWithAFailure) {
    const std::string Bytes =
        ArchiveOf({{"top.txt", "top"}, {"bin\\app.exe", "app"}, {"bin\\plug ins\\.lang\\de.txt", "de"}});
    fs::create_directory(Target / "bin");
    WriteFile(Target / "bin" / "mine.txt", "the user's");
    // Cutting 3 bytes reaches into the checksum of the last entry, so the run fails only after the
    // earlier entries could be read in full.
    EXPECT_NE(Extract(Bytes.substr(0, Bytes.size() - 3)), "");
    EXPECT_EQ(PathsBelow(Target), (std::vector<std::string>{"bin", "bin/mine.txt"}))
        << "the folders a failed extraction made are gone, the one that was there stays";

    // The same target is used again, which shows that the failed run left nothing that gets in the
    // way of a good one.
    EXPECT_EQ(Extract(Bytes), "");
    EXPECT_EQ(FilesBelow(Target), (FileMap{{"top.txt", "top"},
                                           {"bin/app.exe", "app"},
                                           {"bin/mine.txt", "the user's"},
                                           {"bin/plug ins/.lang/de.txt", "de"}}));
    EXPECT_EQ(StrayPaths(Box.Path()), std::vector<std::string>{});
}

// A link planted where an entry's folder goes must not lead the write outside the target.
TEST_F(ExtractArchiveTest, ALinkOnTheWayIsRefused) {
    const fs::path Outside = Box.Path() / "outside";
    fs::create_directories(Outside / "inner");
    for (const char* Link : {"bin", "bin/inner"}) {
        SCOPED_TRACE(Link);
        fs::remove_all(Target);
        fs::create_directories(Target / "bin");
        // For "bin" this removes the empty folder to make room for the link; for "bin/inner"
        // nothing is there yet and the call does nothing. The outside folder has an "inner" of its
        // own, so following the "bin" link would find a real place to write to.
        fs::remove(Target / Link);
        fs::create_directory_symlink(Outside, Target / Link);
        // The message names the link itself, even when the entry's folder lies deeper, and top.txt
        // must be missing although it comes first in the archive.
        EXPECT_EQ(Extract(ArchiveOf({{"top.txt", "top"}, {"bin\\inner\\app.exe", "app"}})),
                  "Refused folder \"" + (Target / Link).string() +
                      "\": it is a link to another place, not a real folder inside \"" + Target.string() +
                      "/\". Remove the link, then try again.");
        EXPECT_EQ(PathsBelow(Outside), std::vector<std::string>{"inner"}) << "nothing written outside";
        EXPECT_FALSE(fs::exists(Target / "top.txt"));
    }
}

// A folder the run's listing lacks is made without a look first: a link planted there since the listing
// makes the making fail, and leads nothing outside.
TEST_F(ExtractArchiveTest, ALinkPlantedAfterTheListingFailsTheRun) {
    const fs::path Outside = Box.Path() / "outside";
    fs::create_directories(Outside);
    fs::create_directories(Target);
    WriteFile(Archive, ArchiveOf({{"top.txt", "top"}, {"bin\\app.exe", "app"}}));
    std::string error;
    try {
        ExtractArchive(Archive.string(), Target.string(), [&](std::int64_t, const std::string& Name) {
            // The progress callback is used to act in the middle of the run: when top.txt is
            // reported, the link takes the place of the folder the next entry needs.
            // symlink_status looks at the link itself, so a further report for the same file does
            // not try to create it twice.
            if (Name == "top.txt" && !fs::exists(fs::symlink_status(Target / "bin")))
                fs::create_directory_symlink(Outside, Target / "bin");
        });
    } catch (const EArchiveError& Error) {
        error = Error.what();
    }
    // The error is a failed creation, not the "Refused folder" of the test above. Only its start
    // is compared, as the system's reason follows.
    EXPECT_TRUE(error.starts_with("Cannot create folder \"" + (Target / "bin").string() + "\". ")) << error;
    EXPECT_EQ(PathsBelow(Outside), std::vector<std::string>{}) << "nothing written outside";
    EXPECT_FALSE(fs::exists(Target / "top.txt"));
}

// One writer of the pool fails in the middle of a thousand small files: the message is that file's, as
// with one thread, and the whole run is undone.
TEST_F(ExtractArchiveTest, AWriterThatFailsStopsTheRunAndAllIsUndone) {
    std::vector<TestFile> Files;
    for (int I = 0; I < 1000; ++I)
        Files.push_back(
            {"f" + std::to_string(I) + ".txt", MixedData(2000 + I, static_cast<std::uint32_t>(I))});
    const std::string Bytes = ArchiveOf(Files);
    // Every tenth file exists with other content, so undoing must bring back overwritten files and
    // not just delete new ones. A folder then takes the place of f500.txt, which makes creating
    // that file fail with EISDIR.
    for (int I = 0; I < 1000; I += 10)
        WriteFile(Target / ("f" + std::to_string(I) + ".txt"), "earlier " + std::to_string(I));
    fs::remove(Target / "f500.txt");
    fs::create_directory(Target / "f500.txt");
    const FileMap Before = FilesBelow(Target);
    for (const unsigned Writers : {4u, 0u}) {
        SCOPED_TRACE(std::to_string(Writers) + " writers");
        EXPECT_EQ(Extract(Bytes, Target.string(), Writers),
                  "Cannot create file \"" + (Target / "f500.txt").string() + "\". " + std::strerror(EISDIR));
        EXPECT_EQ(FilesBelow(Target), Before);
        // Before holds the 99 earlier files that remain of 100, so 100 paths are expected with the
        // blocking folder.
        EXPECT_EQ(PathsBelow(Target).size(), Before.size() + 1) << "the folder in the way, nothing else";
        EXPECT_EQ(StrayPaths(Box.Path()), std::vector<std::string>{});
    }
}

TEST_F(ExtractArchiveTest, ExtractingTwiceOverwrites) {
    const std::string Bytes = ArchiveOf({{"a.txt", "short"}, {"b.txt", "bee"}});
    ASSERT_EQ(Extract(Bytes), "");
    // The longer text shows that the second run replaces the file in full; writing over it in
    // place would leave the old tail behind "short".
    WriteFile(Target / "a.txt", "a much longer text than the archive holds");
    ASSERT_EQ(Extract(Bytes), "");
    EXPECT_EQ(FilesBelow(Target), (FileMap{{"a.txt", "short"}, {"b.txt", "bee"}}));
}

TEST_F(ExtractArchiveTest, TargetWithOrWithoutTrailingDelimiterGivesTheSamePaths) {
    const std::string Bytes = ArchiveOf({{"a.txt", "a"}, {"taken\\b.txt", "b"}});
    // A plain file blocks the folder of the second entry. The message must have exactly one
    // delimiter before "taken" in both forms of the target, and a.txt, which comes first, must be
    // undone.
    WriteFile(Target / "taken", "a file where a folder goes");
    const std::string Expected =
        "Cannot create folder \"" + Target.string() + "/taken\". " + std::strerror(EEXIST);
    for (const std::string& Folder : {Target.string(), Target.string() + "/"}) {
        SCOPED_TRACE(Folder);
        EXPECT_EQ(Extract(Bytes, Folder), Expected);
        EXPECT_EQ(FilesBelow(Target), (FileMap{{"taken", "a file where a folder goes"}}));
    }
}

// The writers make the folders, each before the first file in it and after the folder above it: files
// several levels down in sibling folders all arrive, and a failure at the end takes every folder back.
TEST_F(ExtractArchiveTest, FoldersMadeByTheWritersAreThereAndGoBack) {
    std::vector<TestFile> Files;
    // 3, 7 and 5 share no factor, so the 200 files cover all 105 combinations of folders, and from
    // file 105 on they come back to folders already used: 105 goes to top0\mid0\low0, like file 0.
    // Writers therefore meet both new and existing folders.
    for (int I = 0; I < 200; ++I)
        Files.push_back({"top" + std::to_string(I % 3) + "\\mid" + std::to_string(I % 7) + "\\low" +
                             std::to_string(I % 5) + "\\f" + std::to_string(I) + ".txt",
                         MixedData(3000 + I, static_cast<std::uint32_t>(I))});
    EXPECT_EQ(Extract(ArchiveOf(Files), Target.string(), 4), "");
    EXPECT_EQ(FilesBelow(Target), FilesOf(Files));
    fs::remove_all(Target);
    fs::create_directory(Target);
    // Repeating the first entry makes the run fail, since an archive may not hold the same name
    // twice.
    Files.push_back(Files.front());
    EXPECT_NE(Extract(ArchiveOf(Files), Target.string(), 4), "");
    EXPECT_EQ(PathsBelow(Target), std::vector<std::string>{});
}

// A later entry's folder with the name of an earlier entry's file: the folder fails, whichever writer
// takes the file and whether or not runs of entries are inflated side by side, and nothing stays.
TEST_F(ExtractArchiveTest, AFolderNamedLikeAnEarlierFileFailsAsWithOneThread) {
    const std::string Bytes = ArchiveOf({{"a\\b", "file"}, {"x.txt", "x"}, {"a\\b\\c.txt", "inside"}});
    // The archive has to be on disk before it can be indexed. Extract later writes the same bytes
    // again, so the index still fits.
    WriteFile(Archive, Bytes);
    const SetupDigests::TArchiveIndex EachEntry = IndexOfArchive(Archive.string(), 1000, 0);
    const std::string Expected =
        "Cannot create folder \"" + Target.string() + "/a/b\". " + std::strerror(EEXIST);
    for (const bool Indexed : {false, true})
        for (const unsigned Writers : {0u, 4u})
            for (int Round = 0; Round < 20; ++Round) {
                SCOPED_TRACE(std::string(Indexed ? "by runs, " : "") + std::to_string(Writers) +
                             " writers, round " + std::to_string(Round));
                // The index is not an argument of Extract but is registered beforehand; an empty
                // one stands for a run without it.
                VouchForIndex(Archive.string(), 0, Indexed ? EachEntry : SetupDigests::TArchiveIndex{});
                ASSERT_EQ(Extract(Bytes, Target.string(), Writers), Expected);
                ASSERT_EQ(PathsBelow(Target), std::vector<std::string>{});
            }
    // Takes the index back, so that it does not outlive this test.
    VouchForIndex(Archive.string(), 0, {});
}

TEST_F(ExtractArchiveTest, MissingArchive) {
    // Calls ExtractArchive directly, because the fixture's Extract would first create the archive.
    const std::string Path = (Box.Path() / "nope.dat").string();
    try {
        ExtractArchive(Path, Target.string());
        FAIL() << "no error";
    } catch (const EArchiveError& Error) {
        EXPECT_EQ(std::string(Error.what()), "Cannot open file \"" + Path + "\". " + std::strerror(ENOENT));
    }
}

// Each case: the archive bytes after the count of 1 and the message ("%a" stands for the archive path).
struct DamageCase {
    const char* What;
    std::string Entry;
    std::string Message;
};

TEST_F(ExtractArchiveTest, SizesAndStreamsThatDoNotAgree) {
    const std::string Abc = ZlibStream("abcdef");
    // The last 4 bytes of a zlib stream are its Adler-32, so this stream has its data complete but
    // no checksum.
    std::string NoTrailer = Abc.substr(0, Abc.size() - 4);
    std::string BadTrailer = Abc;
    BadTrailer.back() ^= 1;
    std::string BadHeader = Abc;
    // The low 4 bits of the first byte name the method, and only 8 is deflate. 0x79 also breaks
    // the rule that the first two bytes, read as one number, are divisible by 31.
    BadHeader[0] = 0x79;
    // FDICT set: the stream needs a preset dictionary, which no archive supplies.
    const std::string NeedsDictionary = std::string("\x78\xbb\x00\x00\x00\x01", 6) + Abc.substr(2);

    const std::vector<DamageCase> Cases = {
        {"negative size", EntryBytes("a", -1, Abc), "Corrupt archive \"%a\": the size of entry 1 is -1"},
        {"most negative size", EntryBytes("a", INT_MIN, Abc),
         "Corrupt archive \"%a\": the size of entry 1 is -2147483648"},
        {"stream longer than size", EntryBytes("a", 3, Abc),
         "Corrupt archive \"%a\": the data of \"a\" is longer than its size of 3 bytes"},
        {"data for an empty file", EntryBytes("a", 0, Abc),
         "Corrupt archive \"%a\": the data of \"a\" is longer than its size of 0 bytes"},
        {"stream shorter than size", EntryBytes("a", 10, Abc),
         "Stream read error: \"%a\" ends inside \"a\". The setup files are incomplete; copy them again."},
        {"huge size, short stream", EntryBytes("a", INT_MAX, Abc),
         "Stream read error: \"%a\" ends inside \"a\". The setup files are incomplete; copy them again."},
        {"stream cut before its trailer", EntryBytes("a", 6, NoTrailer),
         "Stream read error: \"%a\" ends inside \"a\". The setup files are incomplete; copy them again."},
        {"wrong Adler-32", EntryBytes("a", 6, BadTrailer),
         "Error: \"a\" in \"%a\" is damaged (checksum mismatch). The setup files are damaged; copy them "
         "again."},
        {"not a zlib header", EntryBytes("a", 6, BadHeader),
         "Error: \"a\" in \"%a\" is damaged (not a zlib stream). The setup files are damaged; copy them "
         "again."},
        {"preset dictionary", EntryBytes("a", 6, NeedsDictionary),
         "Error: \"a\" in \"%a\" is damaged (it needs a preset dictionary). The setup files are damaged; "
         "copy them again."},
        {"no stream at all", EntryBytes("a", 6, ""),
         "Stream read error: \"%a\" ends inside \"a\". The setup files are incomplete; copy them again."},
        {"negative name length", Int32Bytes(-1) + "a",
         "Corrupt archive \"%a\": the name length of entry 1 is -1"},
        {"name length above 32767", Int32Bytes(32768) + std::string(32768, 'a'),
         "Corrupt archive \"%a\": the name length of entry 1 is 32768"},
        {"name cut short", Int32Bytes(10) + "abc",
         "Stream read error: \"%a\" ends inside the header of entry 1. The setup files are incomplete; copy "
         "them again."},
        {"size cut short", Int32Bytes(1) + "a" + "\x01\x00",
         "Stream read error: \"%a\" ends inside the header of entry 1. The setup files are incomplete; copy "
         "them again."},
        {"name length cut short", "\x01\x00",
         "Stream read error: \"%a\" ends inside the header of entry 1. The setup files are incomplete; copy "
         "them again."},
    };
    // A file of the entry's name was there before: it stays as it was, and no partial file is left.
    for (const DamageCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::string Message = Case.Message;
        // Replaces the first "%a" only, so a message can name the archive once.
        if (const std::size_t At = Message.find("%a"); At != std::string::npos)
            Message.replace(At, 2, Archive.string());
        // Written anew for each case, because the target is emptied at the end of the loop.
        WriteFile(Target / "a", "the user's working file");
        EXPECT_EQ(Extract(Int32Bytes(1) + Case.Entry), Message);
        EXPECT_EQ(FilesBelow(Target), (FileMap{{"a", "the user's working file"}}));
        fs::remove_all(Target);
        fs::create_directory(Target);
    }
}

TEST_F(ExtractArchiveTest, ANameThatWindowsWouldTakeForAnEarlierOneIsRefused) {
    // The pairs differ in case alone, in case and separator, and in the case of letters beyond
    // ASCII: in the code page, 0xE9 and 0xC9 are the small and capital E with acute accent.
    const std::pair<std::string, std::string> Pairs[] = {
        {"readme.txt", "README.TXT"},
        {"docs\\readme.txt", "Docs/ReadMe.txt"},
        {"\xe9t\xe9.txt", "\xc9T\xc9.txt"},
    };
    for (const auto& [First, Second] : Pairs) {
        SCOPED_TRACE(Second);
        // The host may tell "docs" from "Docs", so both are made beforehand; a missing folder then
        // cannot be what stops the second entry.
        fs::create_directories(Target / "docs");
        fs::create_directories(Target / "Docs");
        EXPECT_EQ(Extract(ArchiveOf({{First, "first"}, {Second, "second"}})),
                  "Refused file name \"" + NameFromArchive(Second) +
                      "\" in archive: an earlier entry has the same name when case is ignored, which Windows "
                      "would overwrite");
        // The archive name is converted to text and to the host's separators first; otherwise the
        // check would look for a path that could not exist anyway.
        EXPECT_FALSE(fs::exists(Target / ToPlatformPath(NameFromArchive(Second))));
        fs::remove_all(Target);
        fs::create_directory(Target);
    }
}

TEST_F(ExtractArchiveTest, NamesInTheCodePageLandUnderTheSameLetters) {
    // 0x80 tells the code page from Latin-1: Windows-1252 has the euro sign there, U+20AC, while
    // Latin-1 would give the control character U+0080.
    EXPECT_EQ(Extract(ArchiveOf({{"\xe9t\xe9 \x80.txt", "summer"}})), "");
    EXPECT_EQ(FilesBelow(Target),
              (std::map<std::string, std::string>{{"\u00E9t\u00E9 \u20AC.txt", "summer"}}));
}

TEST_F(ExtractArchiveTest, SizeZeroIsAnEmptyFile) {
    // The entry after the empty one shows that reading goes on at the right place.
    EXPECT_EQ(Extract(ArchiveOf({{"empty", ""}, {"next", "next"}})), "");
    EXPECT_EQ(FilesBelow(Target), (FileMap{{"empty", ""}, {"next", "next"}}));
}

TEST_F(ExtractArchiveTest, LongestNameLengthIsReadAsAName) {
    // 32767 bytes pass the header check; the file system then refuses so long a name.
    const std::string Message = Extract(Int32Bytes(1) + EntryBytes(std::string(32767, 'a'), "x"));
    // Finding the text at position 0 means the message starts with it. The rest holds the long
    // path and the system's reason and is left open.
    EXPECT_EQ(Message.rfind("Cannot create file \"", 0), 0u) << Message;
}

TEST_F(ExtractArchiveTest, EmptyAndCountOnlyArchives) {
    const std::string Cut = "Stream read error: \"" + Archive.string() + "\" ends inside ";
    const std::string Advice = ". The setup files are incomplete; copy them again.";
    EXPECT_EQ(Extract(""), Cut + "its entry count" + Advice);
    // The count promises two entries and the data ends after the first, so the error names entry 2
    // and the file already read is undone.
    EXPECT_EQ(Extract(Int32Bytes(2) + EntryBytes("a", "a")), Cut + "the header of entry 2" + Advice);
    EXPECT_EQ(FilesBelow(Target), FileMap{});
}

// A full disk, made by a file size limit that the run's journal fits in and the file does not: the
// message is the write error, and the error names the file and carries the system's code, from the
// pool's writers and from the reading thread's streaming write alike.
TEST_F(ExtractArchiveTest, AFullDiskIsAWriteErrorOfItsFileAndLeavesNoFile) {
    WriteFile(Archive, ArchiveOf({{"full", std::string(4096, 'd')}}));
    // An entry above the limit is streamed by the reading thread, and a limit of -1 lies below
    // every size, so the second round takes that way.
    for (const std::int32_t WholeEntryLimit : {ArchiveReader::DefaultWholeEntryLimit, -1}) {
        SCOPED_TRACE(WholeEntryLimit);
        rlimit Saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Saved), 0);
        // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with EFBIG instead.
        const auto SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit Small = Saved;
        // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
        // again afterwards. The entry's 4096 bytes do not fit in 1024.
        Small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
        // The placeholder makes a run without an error fail the comparison below.
        std::string Message = "<no error>", Logged, Path;
        unsigned long Code = 0;
        try {
            ExtractArchive(Archive.string(), Target.string(), nullptr, WholeEntryLimit);
        } catch (const EArchiveError& Error) {
            Message = Error.what();
            Logged = ErrorForLog(Error);
            Path = Error.Path();
            Code = Error.SystemCode();
        }
        // The limit applies to the whole process, so it is restored before the checks and before
        // anything else writes files.
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
        // The message for the user stays short, while the path and the system's reason travel in
        // the error and appear in the text for the log.
        EXPECT_EQ(Message, "Stream write error");
        EXPECT_EQ(Path, (Target / "full").string());
        EXPECT_EQ(Code, static_cast<unsigned long>(EFBIG));
        EXPECT_EQ(Logged, "Stream write error: \"" + Path + "\": " + std::strerror(EFBIG));
        EXPECT_FALSE(IsDiskFull(Code)) << "a size limit is no full disk";
        EXPECT_TRUE(IsDiskFull(ENOSPC));
        EXPECT_TRUE(FilesBelow(Target).empty());
    }
}

} // namespace
