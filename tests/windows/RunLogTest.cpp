#include "RunLog.h"
#include "KernelHandle.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <aclapi.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sddl.h>

namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The lines a log holds, without their times.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        lines.push_back(line.substr(line.find("  ") + 2));
    }
    return lines;
}

// What another program put where a log is asked for, by its path, and why the log is refused.
struct TPlanted {
    const char* What;
    std::function<std::string()> Plant;
    const char* Reason;
};

// The log is refused, for every run, before a byte of what it names changes.
TEST(RunLogTest, ADeviceAPipeOrAFileWithMoreNamesIsRefusedUntouched) {
    TempFolder temp;
    const std::string victim = temp.Path() + "\\victim.txt";
    const std::string pipe = "\\\\.\\pipe\\RunLogTest-" + std::to_string(GetCurrentProcessId());
    std::vector<UniqueFileHandle> servers;
    const TPlanted planted[] = {
        {"a hard link to another file",
         [&] {
             const std::string log = temp.Path() + "\\hard.log";
             DeleteFileW(Wide(log).c_str());
             EXPECT_TRUE(CreateHardLinkW(Wide(log).c_str(), Wide(victim).c_str(), nullptr));
             return log;
         },
         "it is a file with more than one name"},
        {"a named pipe",
         [&] {
             servers.emplace_back(CreateNamedPipeW(Wide(pipe).c_str(), PIPE_ACCESS_INBOUND, 0,
                                                   PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr));
             EXPECT_TRUE(servers.back());
             return pipe;
         },
         "it is a device or a pipe, not a file"},
        {"a device", [] { return std::string("NUL"); }, "it is a device or a pipe, not a file"},
    };
    // Not elevated: the log's folder is not what refuses it.
    ScopedDenyOnlyAdministrators user;
    for (const TPlanted& place : planted)
        for (const bool append : {false, true}) {
            WriteFile(victim, "the victim's own text");
            const std::string log = place.Plant();
            EXPECT_THAT(ErrorOf([&] { TRunLog(log, append).Write("planted"); }),
                        StartsWith("Cannot write the log \"" + log + "\": " + place.Reason))
                << place.What << (append ? ", appended to" : "");
            EXPECT_EQ(ReadFile(victim), "the victim's own text") << place.What;
        }
}

// A log asked for anew replaces what its file held; one appended to keeps it.
TEST(RunLogTest, ANewLogReplacesAnOldOneAndAnAppendedOneKeepsIt) {
    TempFolder temp;
    const std::string path = temp.Path() + "\\run.log";
    WriteFile(path, "an earlier run's line, longer than the new one\r\n");
    TRunLog(path, false).Write("first");
    TRunLog(path, true).Write("second");
    EXPECT_THAT(Lines(path), ElementsAre("first", "second"));
}

// An elevated run writes no log in a folder where users could have put a link in its place, and makes
// nothing there; its own temporary folder, and one that only administrators may change, stay allowed.
TEST(RunLogTest, AnElevatedRunRefusesALogFolderThatUsersMayChange) {
    TempFolder temp;
    const std::string open = temp.Path() + "\\open";
    ASSERT_TRUE(CreateDirectoryW(Wide(open).c_str(), nullptr));
    LetEveryoneChange(open);

    const std::string refused = open + "\\run.log";
    EXPECT_EQ(ErrorOf([&] { TRunLog(refused, false); }),
              "Cannot write the log \"" + refused +
                  "\": users who are not administrators may change its folder, so another file may stand in "
                  "its place. Choose a folder that only administrators may change.");
    EXPECT_FALSE(Exists(refused));

    const std::string allowed = temp.Path() + "\\run.log";
    EXPECT_EQ(ErrorOf([&] { TRunLog(allowed, false).Write("allowed"); }), "<no error>");
    EXPECT_THAT(Lines(allowed), ElementsAre("allowed"));
    TRunLog temporary = TRunLog::NewTemporary("RunLogTest");
    temporary.Write("temporary");
    EXPECT_THAT(Lines(temporary.Path()), ElementsAre("temporary"));
    DeleteFileW(Wide(temporary.Path()).c_str());
}

} // namespace
