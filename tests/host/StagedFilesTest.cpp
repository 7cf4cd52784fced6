#include "StagedFiles.h"
#include "Compression.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using FileMap = std::map<std::string, std::string>;

// A run of two archives into a folder that holds an earlier installation and a file of the user's; the
// first archive's new sub-folders go again with an undone run.
class StagedFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(Target);
        WriteFile(Target / "a.txt", "earlier a");
        WriteFile(Target / "b.txt", "earlier b");
        WriteFile(Target / "mine.txt", "the user's");
        WriteFile(First,
                  ArchiveOf({{"a.txt", "new a"}, {"new.txt", "new"}, {"plug ins\\.lang\\de.txt", "de"}}));
        WriteFile(Second, ArchiveOf({{"b.txt", "new b"}, {"c.txt", "new c"}}));
    }

    // Stages both archives and commits them; a failure leaves its message.
    std::string Run(TStagedFiles& Files) {
        try {
            StageArchive(First.string(), Target.string(), Files);
            StageArchive(Second.string(), Target.string(), Files);
            Files.Commit();
            return "";
        } catch (const EArchiveError& Error) {
            return Error.what();
        }
    }

    Sandbox Box;
    fs::path Target = Box.Path() / "target";
    fs::path First = Box.Path() / "first.dat";
    fs::path Second = Box.Path() / "second.dat";
    const FileMap Before = {{"a.txt", "earlier a"}, {"b.txt", "earlier b"}, {"mine.txt", "the user's"}};
    const FileMap After = {{"a.txt", "new a"},         {"b.txt", "new b"}, {"c.txt", "new c"},
                           {"mine.txt", "the user's"}, {"new.txt", "new"}, {"plug ins/.lang/de.txt", "de"}};
};

TEST_F(StagedFilesTest, TheFilesTakeTheirPlacesOnlyWhenTheRunKeepsThem) {
    {
        TStagedFiles Files(Target.string() + "/");
        ASSERT_EQ(Run(Files), "");
        EXPECT_EQ(FilesBelow(Target).at("a.txt"), "new a");
        Files.Keep();
    }
    EXPECT_EQ(FilesBelow(Target), After);
    {
        TStagedFiles Files(Target.string() + "/");
        ASSERT_EQ(Run(Files), "");
    } // a later step of the run failed
    EXPECT_EQ(FilesBelow(Target), After) << "an undone run puts back what was there before it";
}

TEST_F(StagedFilesTest, ADamagedSecondArchiveLeavesTheFirstArchivesFilesAsTheyWere) {
    std::string Damaged = ArchiveOf({{"b.txt", "new b"}, {"c.txt", "new c"}});
    Damaged[Damaged.size() - 2] ^= 0x55;
    WriteFile(Second, Damaged);
    {
        TStagedFiles Files(Target.string() + "/");
        EXPECT_NE(Run(Files), "");
    }
    EXPECT_EQ(FilesBelow(Target), Before);
    EXPECT_EQ(PathsBelow(Target).size(), 3u) << "no folder left";
    std::vector<std::string> Stray = StrayPaths(Box.Path());
    std::sort(Stray.begin(), Stray.end());
    EXPECT_EQ(Stray, (std::vector<std::string>{"first.dat", "second.dat"})) << "no temporary file left";
}

// A target that cannot be replaced (here a folder of its name) stops the commit after the first archive's
// files were replaced: they are put back.
TEST_F(StagedFilesTest, AReplacementThatFailsPutsBackThoseMadeBeforeIt) {
    fs::remove(Target / "b.txt");
    fs::create_directory(Target / "b.txt");
    {
        TStagedFiles Files(Target.string() + "/");
        EXPECT_EQ(Run(Files).rfind("Cannot create file \"" + (Target / "b.txt").string() + "\"", 0), 0u);
    }
    FileMap Expected = Before;
    Expected.erase("b.txt");
    EXPECT_EQ(FilesBelow(Target), Expected);
    EXPECT_EQ(PathsBelow(Target).size(), 3u) << "a.txt, b.txt (the folder) and mine.txt, nothing else";
}

// A process that ends in the middle of the commit, as a crash or a power cut would end it: the next run
// finds the journal and puts everything back.
TEST_F(StagedFilesTest, ARunCutShortIsUndoneByTheNext) {
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        auto* Files = new TStagedFiles(Target.string() + "/");
        StageArchive(First.string(), Target.string(), *Files);
        StageArchive(Second.string(), Target.string(), *Files);
        Files->Commit();
        _exit(0); // no destructor, no undo
    }
    int Status = 0;
    ASSERT_EQ(waitpid(Child, &Status, 0), Child);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    ASSERT_NE(FilesBelow(Target), Before);
    RecoverFiles(Target.string() + "/");
    EXPECT_EQ(FilesBelow(Target), Before);
    EXPECT_EQ(PathsBelow(Target).size(), 3u);
}

} // namespace
