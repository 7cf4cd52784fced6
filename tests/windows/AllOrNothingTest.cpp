/*
 * Runs the installation for real and checks that a run which fails leaves files, shortcuts and
 * registry values as they were. State gathers what a run may touch into one map, so comparing two
 * maps shows a leftover, a loss or a changed byte. Faults come with the step that undoes them and
 * are tried first with nothing installed, then over a finished installation. The other tests hold
 * installed files open during a run, or upgrade to a version that has dropped some files.
 */
#include "InstallRunFixture.h"
#include "Removal.h"
#include "SetupLogFile.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

// Every file and folder below a folder, by its path, with its bytes.
void AddTree(std::map<std::string, std::string>& state, const std::string& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
    // A folder that does not exist adds nothing, so State also works before the first
    // installation.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Narrow(found.cFileName);
        // Following these two entries would lead back into the same folder or up to its parent,
        // without end.
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder gets a key of its own, so an empty one left behind still makes two states
            // differ.
            state[path] = "<folder>";
            AddTree(state, path);
        } else {
            state[path] = ReadFile(path);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Setup run over an earlier installation, or over none, and made to fail.
class AllOrNothingTest : public InstallRunTest {
  protected:
    // What a run may touch: the files of the temporary folder (program and settings folders, archives),
    // the program group, the desktop link, the entry among the installed programs, the file type and
    // the start page.
    std::map<std::string, std::string> State() const {
        std::map<std::string, std::string> state;
        AddTree(state, temp.Path());
        AddTree(state, GroupPath());
        // A missing link is recorded as such, which keeps it apart from a link file that is empty.
        state["desktop link"] = Exists(DesktopLink()) ? ReadFile(DesktopLink()) : "<none>";
        for (const char* value : {"InstallLocation", "DisplayVersion", "UninstallString", "DisplayIcon"})
            state[std::string("entry ") + value] = UninstallString(value);
        state["file type"] = DefaultValue(HKEY_CLASSES_ROOT, ".xxx");
        state["command"] = DefaultValue(HKEY_CLASSES_ROOT, "xxxfile\\shell\\open\\command");
        state["start page"] = StartPage();
        return state;
    }

    // Turns on the optional tasks, so that a failing run also has a file type, a desktop link and
    // a start page to leave unchanged.
    void Tasks() {
        AssociateExtension = true;
        CreateDesktopIcon = true;
        SetStartPage = true;
    }
};

struct Fault {
    const char* name;
    // Set for faults that act on files in the program folder, which exist only after a successful
    // run.
    bool needsEarlier;
    // Makes the fault and returns what takes it back.
    std::function<std::function<void()>()> make;
    const char* message; // a part of the message
};

// Changes a copy of the file's bytes and writes it back. The returned function holds its own copy
// of the path and the good bytes, so it can restore the file long after this call has ended.
std::function<void()> Damage(const std::string& path, const std::function<void(std::string&)>& change) {
    const std::string good = ReadFile(path);
    std::string bad = good;
    change(bad);
    WriteFile(path, bad);
    return [path, good] { WriteFile(path, good); };
}

TEST_F(AllOrNothingTest, AFailedRunLeavesEverythingAsItWas) {
    Tasks();
    const std::string setup = source + "\\Setup.dat", uninstaller = source + "\\Uninstaller.dat";
    // The last entry lies in sub-folders, which a failed run over none must not leave behind.
    const std::string payload = temp.Path() + "\\payload";
    CreateDirectoryW(Wide(payload + "\\docs").c_str(), nullptr);
    CreateDirectoryW(Wide(payload + "\\docs\\guide").c_str(), nullptr);
    WriteFile(payload + "\\docs\\guide\\intro.txt", "Intro\r\n");
    MakeArchive(setup, payload, {"Quorvel.exe", "readme.txt", "empty.dat", "docs"});
    const Fault faults[] = {
        {"Setup.dat damaged in its first entry", false,
         [&] { return Damage(setup, [](std::string& s) { s[40] ^= 0x5a; }); }, "Setup.dat"},
        {"Setup.dat damaged in its middle", false,
         [&] { return Damage(setup, [](std::string& s) { s[s.size() / 2] ^= 0x5a; }); }, "Setup.dat"},
        {"Setup.dat cut in its last entry", false,
         [&] { return Damage(setup, [](std::string& s) { s.resize(s.size() - 3); }); }, "Setup.dat"},
        {"Uninstaller.dat damaged", false,
         [&] { return Damage(uninstaller, [](std::string& s) { s[s.size() * 2 / 3] ^= 0x5a; }); },
         "Uninstaller.dat"},
        {"the product held open", true,
         [] {
             // Sharing only for reading keeps others from writing or deleting the file while the
             // handle is open. The undo step outlives this lambda and std::function needs a
             // copyable target, so the handle sits in a shared pointer.
             auto held = std::make_shared<UniqueKernelHandle>(
                 CreateFileW(Wide(ProgramFolder + "Quorvel.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                             nullptr, OPEN_EXISTING, 0, nullptr));
             return std::function<void()>([held] { held->reset(); });
         },
         "Quorvel is running. Close it, then install again."},
        {"a read-only file", true,
         [] {
             const std::wstring path = Wide(ProgramFolder + "readme.txt");
             // The undo step has to clear this again, because the next fault runs over the same
             // installation.
             SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
             return std::function<void()>(
                 [path] { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); });
         },
         "is read-only"},
        {"a link that cannot be made", false,
         [this] {
             const std::string blocked = ProgramsFolderOf(InstallScope) + "\\" + group + " blocked";
             // An ordinary file takes the name that the program group's folder would need, so the
             // shortcuts have nowhere to go.
             WriteFile(blocked, "not a folder");
             StartMenuFolder = group + " blocked";
             return std::function<void()>([this, blocked] {
                 DeleteFileW(Wide(blocked).c_str());
                 // The installation that opens the second pass needs the usual group name again.
                 StartMenuFolder = group;
             });
         },
         "Cannot create the shortcut"},
    };
    // The pass without an installation must come first, since the second one begins by making the
    // installation that its faults then run over.
    for (const bool earlier : {false, true}) {
        if (earlier) {
            ASSERT_EQ(ErrorOf(RunInstallation), "<no error>");
        }
        for (const Fault& fault : faults) {
            if (fault.needsEarlier && !earlier)
                continue;
            SCOPED_TRACE(std::string(fault.name) + (earlier ? ", over an installation" : ""));
            const std::function<void()> undo = fault.make();
            // Taken once the fault is in place, and compared before it is undone, so that the
            // fault itself does not count as a change.
            const auto before = State();
            const std::string message = ErrorOf(RunInstallation);
            // Checking the text shows that the run failed from the intended fault and not for some
            // other reason.
            EXPECT_NE(message.find(fault.message), std::string::npos) << message;
            EXPECT_EQ(State(), before);
            undo();
        }
    }
    // Five faults run in the first pass and seven in the second; of these thirteen runs only the
    // one without a fault may count.
    EXPECT_EQ(installed, 1);
}

// A scanner that holds a file for a moment does not stop the run.
TEST_F(AllOrNothingTest, AFileHeldForAMomentIsWaitedFor) {
    RunInstallation();
    UniqueKernelHandle held(CreateFileW(Wide(ProgramFolder + "readme.txt").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    // The installation runs on this thread, so the handle has to be closed from another one while
    // the run is waiting.
    std::thread release([&held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        held.reset();
    });
    // An expectation that lets the test go on: returning before the join would destroy a running
    // thread object, which ends the process.
    EXPECT_EQ(ErrorOf(RunInstallation), "<no error>");
    release.join();
    EXPECT_EQ(installed, 2);
}

// Retry after the user closed the program; Cancel changes nothing.
TEST_F(AllOrNothingTest, AFileInUseIsAskedAboutUntilItIsFreeOrTheUserGivesUp) {
    RunInstallation();
    auto held = std::make_unique<UniqueKernelHandle>(CreateFileW(Wide(ProgramFolder + "Quorvel.exe").c_str(),
                                                                 GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                                 OPEN_EXISTING, 0, nullptr));
    std::vector<std::string> asked;
    // Returning false gives up, so the run fails with the closing message; returning true makes it
    // try the file again.
    OnFileInUse = [&](const std::string& message) {
        asked.push_back(message);
        return false;
    };
    const auto before = State();
    EXPECT_EQ(ErrorOf(RunInstallation), "Quorvel is running. Close it, then install again.");
    EXPECT_EQ(State(), before);
    OnFileInUse = [&](const std::string& message) {
        asked.push_back(message);
        held.reset(); // the user closes the product
        return true;
    };
    EXPECT_EQ(ErrorOf(RunInstallation), "<no error>");
    OnFileInUse = nullptr;
    // One question from each of the two runs: the first was refused, and the second found the file
    // free after its single retry.
    EXPECT_EQ(asked, std::vector<std::string>(2, "Quorvel is running. Close it, then click Retry."));
    EXPECT_EQ(installed, 2);
}

// An upgrade whose payload no longer has a file: the list of installed files keeps naming it.
// The files that the new version no longer has go in the same commit: back with a failed run, gone with
// a kept one, except one changed since, which is the user's now.
TEST_F(AllOrNothingTest, AnUpgradeRemovesTheFilesTheNewVersionDropped) {
    const std::string payload = temp.Path() + "\\payload";
    // This folder holds nothing but the plugin, so dropping that file leaves it empty.
    CreateDirectoryW(Wide(payload + "\\old").c_str(), nullptr);
    WriteFile(payload + "\\old\\plugin.dll", "old plugin");
    WriteFile(payload + "\\Uninstaller.lst",
              "Quorvel.exe\r\nreadme.txt\r\nempty.dat\r\nold\\plugin.dll\r\nUninstaller.exe\r\n");
    MakeArchive(source + "\\Setup.dat", payload,
                {"Quorvel.exe", "readme.txt", "empty.dat", "old\\plugin.dll"});
    MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe", "Uninstaller.lst"});
    RunInstallation();
    const std::string program = ProgramFolder;
    // Changed after the installation: the file's time is later than the setup log's.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteFile(program + "readme.txt", "the user's notes");

    // The new version adds new.txt and drops readme.txt, empty.dat and the plugin.
    WriteFile(payload + "\\new.txt", "new");
    WriteFile(payload + "\\Uninstaller.lst", "Quorvel.exe\r\nnew.txt\r\nUninstaller.exe\r\n");
    MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe", "Uninstaller.lst"});
    MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe", "new.txt"});
    // Comes after both archives are rebuilt, because the repair step restores the bytes the file
    // has at this moment.
    const std::function<void()> repair =
        Damage(source + "\\Uninstaller.dat", [](std::string& bytes) { bytes.resize(bytes.size() - 3); });
    const std::map<std::string, std::string> before = State();
    EXPECT_THROW(RunInstallation(), std::exception);
    EXPECT_EQ(State(), before) << "the dropped files are back after a failed run";
    repair();

    std::vector<std::string> notes;
    OnInstallProgress = [&](std::int64_t, std::int64_t, const std::string& status) {
        if (status.starts_with("Kept"))
            notes.push_back(status);
    };
    RunInstallation();
    // The callback refers to the local notes, so it must not stay set after the test ends.
    OnInstallProgress = nullptr;
    EXPECT_FALSE(Exists(program + "empty.dat"));
    EXPECT_FALSE(Exists(program + "old")) << "the emptied sub-folder went too";
    EXPECT_EQ(ReadFile(program + "readme.txt"), "the user's notes");
    // Stops the test here if there is no note, as the next line reads the first one.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(program + "readme.txt"), std::string::npos) << notes[0];
    // The kept readme.txt is on disk but no longer in the list, and this list is what the removal
    // below is given.
    EXPECT_EQ(ReadFileList(program), (std::vector<std::string>{"Quorvel.exe", "new.txt", "Uninstaller.exe"}));
    const TSetupLog log = ReadSetupLog(program);
    const TRemovalResult removed =
        RemoveInstallation(log, ReadFileList(program), program + "Uninstaller.exe", InstalledScope(log));
    EXPECT_TRUE(removed.FilesRemoved);
    EXPECT_TRUE(Exists(program + "readme.txt")) << "the user's file stays";
}

} // namespace
