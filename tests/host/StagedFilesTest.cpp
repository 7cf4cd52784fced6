#include "StagedFiles.h"
#include "Compression.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "RunSteps.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The steps a run may still take before it ends as a power cut would end it; below zero, any number.
std::atomic<int> StepsLeft = -1;

} // namespace

void ReachedStep(std::string_view) {
    if (StepsLeft.fetch_sub(1) == 0)
        _exit(0);
}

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
            Failure = Error;
            return Error.what();
        }
    }

    EArchiveError Failure{""};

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
    // What exit codes and logs are taken from.
    EXPECT_EQ(Failure.Path(), (Target / "b.txt").string());
    EXPECT_EQ(Failure.SystemCode(), static_cast<unsigned long>(EISDIR));
    EXPECT_EQ(ErrorForLog(Failure), Failure.what()) << "the file and the reason named once";
    FileMap Expected = Before;
    Expected.erase("b.txt");
    EXPECT_EQ(FilesBelow(Target), Expected);
    EXPECT_EQ(PathsBelow(Target).size(), 3u) << "a.txt, b.txt (the folder) and mine.txt, nothing else";
}

// A file that the run removes goes with the commit, and comes back with a rollback.
TEST_F(StagedFilesTest, ARemovedFileGoesOnlyWithAKeptRun) {
    for (const bool Kept : {false, true}) {
        {
            TStagedFiles Files(Target.string() + "/");
            Files.Remove((Target / "mine.txt").string());
            ASSERT_EQ(Run(Files), "");
            EXPECT_FALSE(fs::exists(Target / "mine.txt"));
            if (Kept)
                Files.Keep();
        }
        FileMap Expected = Kept ? After : Before;
        if (Kept)
            Expected.erase("mine.txt");
        EXPECT_EQ(FilesBelow(Target), Expected) << (Kept ? "kept" : "rolled back");
    }
}

// A process that ends in the middle of the commit, as a crash or a power cut would end it: the next run
// finds the journal and puts everything back, a file it removed too.
TEST_F(StagedFilesTest, ARunCutShortIsUndoneByTheNext) {
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        auto* Files = new TStagedFiles(Target.string() + "/");
        StageArchive(First.string(), Target.string(), *Files);
        StageArchive(Second.string(), Target.string(), *Files);
        Files->Remove((Target / "mine.txt").string());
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

// Cut short at every step in turn (each journal line, each move, each backup removed), from any of the
// writers' threads: the next run's recovery leaves the whole earlier set of files or the whole new one,
// and nothing of the run's own.
TEST_F(StagedFilesTest, ARunCutShortAtAnyStepLeavesTheOldFilesOrTheNew) {
    FileMap Kept = After;
    Kept.erase("mine.txt");
    Kept["b.txt"] = "rewritten b";
    int Undone = 0, Finished = 0;
    for (int Step = 0;; ++Step) {
        fs::remove_all(Target);
        SetUp();
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            StepsLeft = Step;
            auto* Files = new TStagedFiles(Target.string() + "/");
            StageArchive(First.string(), Target.string(), *Files);
            StageArchive(Second.string(), Target.string(), *Files);
            Files->Remove((Target / "mine.txt").string());
            Files->Commit();
            Files->Rewrite((Target / "b.txt").string(), "rewritten b");
            Files->Keep();
            _exit(1); // every step taken
        }
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFEXITED(Status));
        if (WEXITSTATUS(Status) == 1)
            break;
        EXPECT_TRUE(RecoverFiles(Target.string() + "/").empty());
        const FileMap Now = FilesBelow(Target);
        EXPECT_TRUE(Now == Before || Now == Kept) << "cut short at step " << Step;
        (Now == Before ? Undone : Finished)++;
        EXPECT_EQ(PathsBelow(Target).size(), Now == Before ? 3u : 7u) << "cut short at step " << Step;
    }
    EXPECT_GT(Undone, 10);
    EXPECT_GT(Finished, 2);
}

// A kept run whose journal stayed behind (its deletion failed) is never undone: only its backups go.
TEST_F(StagedFilesTest, AKeptRunsJournalOnlyLosesItsBackups) {
    const std::string Folder = Target.string() + "/";
    {
        TStagedFiles Files(Folder);
        ASSERT_EQ(Run(Files), "");
        Files.Keep();
    }
    ASSERT_FALSE(HoldsUnfinishedRun(Folder));
    WriteFile(Target / "~qv7.bak", "earlier a");
    WriteFile(Target / Layout::Journal, "new\t" + Folder + "new.txt\nnew\t" + Folder + "c.txt\nbak\t" +
                                            Folder + "~qv7.bak\t" + Folder + "a.txt\nend\n");
    EXPECT_FALSE(HoldsUnfinishedRun(Folder));
    EXPECT_TRUE(RecoverFiles(Folder).empty());
    EXPECT_EQ(FilesBelow(Target), After) << "no backup, no journal, every new file kept";
}

// Whoever could write the journal must not steer the recovery: a line that names anything but what a
// run in the folder makes is left alone and reported, while the run's own lines are still followed.
TEST_F(StagedFilesTest, AJournalMovesAndDeletesOnlyTheRunsOwnFiles) {
    const std::string Folder = Target.string() + "/";
    const fs::path Outside = Box.Path() / "outside";
    fs::create_directories(Outside / "deep");
    WriteFile(Outside / "victim.txt", "someone's");
    WriteFile(Outside / "deep" / "held.txt", "someone's");
    WriteFile(Outside / "~qv1.bak", "planted");
    fs::create_directory_symlink(Outside / "deep", Target / "linked");
    WriteFile(Target / "~qv2.bak", "earlier mine");
    WriteFile(Target / "~qv3.tmp", "left by the run");
    const std::vector<std::string> Planted = {
        "new\t" + (Outside / "victim.txt").string(),
        "new\t" + Folder + "../outside/victim.txt",
        "new\t" + Folder + "linked/held.txt",
        "dir\t" + Folder + "linked",
        "tmp\t" + Folder + "mine.txt",
        "bak\t" + (Outside / "~qv1.bak").string() + "\t" + Folder + "a.txt",
        "bak\t" + Folder + "mine.txt\t" + Folder + "b.txt",
        "bak\t" + Folder + "~qv2.bak\t" + (Outside / "victim.txt").string(),
        "bak\t" + Folder + "~qv2.bak",
        "del\t" + Folder + "a.txt",
    };
    std::string Journal = "tmp\t" + Folder + "~qv3.tmp\n";
    for (const std::string& Line : Planted)
        Journal += Line + "\n";
    WriteFile(Target / Layout::Journal, Journal);
    const auto OutsideBefore = FilesBelow(Outside);

    const std::vector<std::string> Ignored = RecoverFiles(Folder);

    EXPECT_EQ(Ignored.size(), Planted.size());
    FileMap Expected = Before;
    Expected["~qv2.bak"] = "earlier mine";
    EXPECT_EQ(FilesBelow(Target), Expected) << "only the run's own temporary file went";
    EXPECT_EQ(FilesBelow(Outside), OutsideBefore);
    EXPECT_TRUE(fs::is_symlink(Target / "linked"));
}

// A journal is written afresh by each run: one that is there already is the next run's to read, never
// grown or written over.
TEST_F(StagedFilesTest, ARunNeverWritesOverAnEarlierJournal) {
    const std::string Folder = Target.string() + "/";
    WriteFile(Target / Layout::Journal, "new\t" + Folder + "new.txt\n");
    {
        TStagedFiles Files(Folder);
        EXPECT_NE(Run(Files).find(Layout::Journal), std::string::npos);
    }
    EXPECT_EQ(ReadFile(Target / Layout::Journal), "new\t" + Folder + "new.txt\n");
    fs::remove(Target / Layout::Journal);
    EXPECT_EQ(FilesBelow(Target), Before);
}

// What a run learns of a folder: each name once, marked as a folder or not, a link as what it leads to;
// a folder that cannot be read holds nothing.
TEST(FolderEntriesTest, EachNameOnceWithWhetherItIsAFolder) {
    const Sandbox Box;
    const fs::path Root = Box.Path();
    WriteFile(Root / "file.txt", "x");
    fs::create_directory(Root / "folder");
    fs::create_directory_symlink(Root / "folder", Root / "to folder");
    fs::create_symlink(Root / "file.txt", Root / "to file");
    fs::create_symlink(Root / "missing", Root / "dangling");
    using Entries = std::vector<std::pair<std::string, bool>>;
    const auto Sorted = [](Entries Found) {
        std::sort(Found.begin(), Found.end());
        return Found;
    };
    const Entries Expected{
        {"dangling", false}, {"file.txt", false}, {"folder", true}, {"to file", false}, {"to folder", true}};
    EXPECT_EQ(Sorted(FolderEntries(Root.string() + "/")), Expected);
    EXPECT_EQ(Sorted(FolderEntries(Root.string())), Expected);
    EXPECT_EQ(FolderEntries((Root / "folder").string()), Entries{});
    EXPECT_EQ(FolderEntries((Root / "none").string() + "/"), Entries{});
    EXPECT_EQ(FolderEntries((Root / "file.txt").string()), Entries{});
}

} // namespace
