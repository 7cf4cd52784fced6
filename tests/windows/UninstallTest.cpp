/*
 * Installs the product into a temporary folder with the real installation run, removes it again
 * and checks what went, what stayed and what the report says. A fixture test typically adjusts the
 * install settings, calls RunInstallation, disturbs the result with a foreign file, a link, a lock
 * or another token, and then removes through Uninstall, which reads back the log and the file
 * list. Registry keys, desktop and Start menu lie outside the temporary folder, so TearDown cleans
 * them. Two further tests need no installation: they check who can touch the uninstaller's
 * elevated copy while its handles are held.
 */
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "Removal.h"
#include "SelfCopy.h"
#include "SetupLogFile.h"
#include "TestSupport.h"
#include "Text.h"
#include "TextFiles.h"

#include <windows.h>
#include <aclapi.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

namespace {

using testing::HasSubstr;

const char UninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel";

// An empty name is the key's default value.
void SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    // The size is in bytes and includes the NUL: "xxxfile" is 7 characters, so 16 bytes.
    const std::wstring text = Wide(value);
    RegSetKeyValueW(root, Wide(path).c_str(), Wide(name).c_str(), REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// An installation by the real run into a temporary folder, with the file list that the build packs into
// Uninstaller.dat; then the removal as the uninstaller's copy performs it.
class UninstallTest : public testing::Test {
  protected:
    TempFolder temp;
    // The Start menu is shared with the rest of the system, so the process id keeps this group
    // apart from that of another run.
    const std::string group = "Quorvel Uninstall Test " + std::to_string(GetCurrentProcessId());
    std::string program;
    std::string desktopLink;

    void SetUp() override {
        const std::string source = temp.Path() + "\\source", payload = temp.Path() + "\\payload";
        CreateDirectoryW(Wide(source).c_str(), nullptr);
        CreateDirectoryW(Wide(payload).c_str(), nullptr);
        WriteFile(payload + "\\Quorvel.exe", std::string(5000, 'q'));
        WriteFile(payload + "\\readme.txt", "Quorvel\r\n");
        WriteFile(payload + "\\Uninstaller.exe", std::string(3000, 'u'));
        WriteFile(payload + "\\Uninstaller.lst", "Quorvel.exe\r\nreadme.txt\r\n");
        MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe", "readme.txt"});
        MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe", "Uninstaller.lst"});

        InitInstallSettings();
        ProgramFolder = temp.Path() + "\\Program Files\\Braxhollow\\Quorvel";
        SettingsFolder = temp.Path() + "\\All Users\\Application Data\\Braxhollow\\Quorvel";
        SourceFolder = source;
        StartMenuFolder = group;
        PlayMusic = false;
        // ProgramFolder has no backslash at its end here, while program has one, so names are
        // appended to it directly and the tests cut the last character where a report names the
        // folder. desktopLink is fixed for the scope in force now and does not follow a later
        // change of InstallScope.
        program = ProgramFolder + "\\";
        desktopLink = GetDesktopFolder(InstallScope) + "\\Quorvel.lnk";
    }

    void TearDown() override {
        ReleaseInstallSettings();
        // Both scopes are cleaned, since a test may have changed InstallScope or stopped at a
        // failed assertion before its removal. The deletions do nothing where nothing is left; the
        // temporary folder goes later, when the fixture is destroyed.
        for (TInstallScope scope : {TInstallScope::AllUsers, TInstallScope::CurrentUser}) {
            RemoveTree(GetProgramsFolder(scope) + "\\" + group);
            DeleteFileW(Wide(GetDesktopFolder(scope) + "\\Quorvel.lnk").c_str());
        }
        DeleteInstallationKeys();
    }

    // As the uninstaller's copy does it, in the scope the installation was made for.
    TRemovalResult Uninstall() {
        // ReadSetupLog throws on a log that is not setup's, and InstalledScope when the rights are
        // missing. The list and the scope are arguments, so both are worked out before the removal
        // begins, and an error in either leaves the installation whole.
        const TSetupLog log = ReadSetupLog(program);
        return RemoveInstallation(log, ReadFileList(program), program + "Uninstaller.exe",
                                  InstalledScope(log));
    }

    std::vector<std::string> UninstallCompletely() {
        // FilesRemoved and Left are separate answers: the files can all be gone while lines remain
        // about folders that stayed. The expectation is not fatal, so the caller still gets those
        // lines to compare.
        const TRemovalResult result = Uninstall();
        EXPECT_TRUE(result.FilesRemoved);
        return result.Left;
    }

    void ExpectInstallationGone() const {
        // Leaves out the program folder and the desktop link, whose fate differs between the
        // tests. The group is looked up under the current InstallScope, while the entry must be
        // missing from both roots.
        for (const char* name :
             {"Quorvel.exe", "readme.txt", "setup.log", "Uninstaller.lst", "Uninstaller.exe"})
            EXPECT_FALSE(Exists(program + name)) << name;
        EXPECT_FALSE(Exists(GetProgramsFolder(InstallScope) + "\\" + group));
        EXPECT_FALSE(Exists(SettingsFolder));
        EXPECT_TRUE(Exists(temp.Path() + "\\All Users\\Application Data\\Braxhollow"))
            << "only setup's own parents below the profiles root go";
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
    }
};

TEST_F(UninstallTest, RemovesEverythingSetupMadeAndKeepsTheUsersFile) {
    AssociateExtension = true;
    RunInstallation();
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
    ASSERT_TRUE(Exists(desktopLink));
    // This file is not in the file list, so it must survive and keep the program folder in place.
    // The report names that folder without its final backslash.
    WriteFile(program + "notes.txt", "mine");

    EXPECT_THAT(UninstallCompletely(), testing::ElementsAre(program.substr(0, program.size() - 1) +
                                                            ": it holds files that setup did not install"));
    ExpectInstallationGone();
    EXPECT_EQ(ReadFile(program + "notes.txt"), "mine");
    EXPECT_FALSE(Exists(desktopLink));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".xxx"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "xxxfile"));
}

TEST_F(UninstallTest, LeavesTheLinksEntryAndFileTypeThatAreNotItsOwn) {
    CreateDesktopIcon = false;
    RunInstallation();
    // Another program's, or another installation's, under the same names.
    CreateDesktopShortcut("C:\\windows\\notepad.exe", L"Quorvel", InstallScope);
    // Puts a foreign link into setup's own group, next to the "Uninstall Quorvel" link, so the
    // removal has to judge each link by itself and not the group as a whole.
    CreateStartMenuShortcut("Quorvel", group, "C:\\Other\\Quorvel.exe", "C:\\Other\\", InstallScope);
    SetString(HKEY_CLASSES_ROOT, ".xxx", "", "xxxfile");
    SetString(HKEY_CLASSES_ROOT, "xxxfile\\shell\\open\\command", "", "\"C:\\windows\\notepad.exe\" \"%1\"");
    SetString(HKEY_LOCAL_MACHINE, UninstallKey, "InstallLocation", "C:\\Other\\");

    const std::string groupPath = GetProgramsFolder(InstallScope) + "\\" + group;
    // The group alone is reported, since it had to stay for the foreign link. The desktop link,
    // the entry and the file type are kept without a line of their own.
    EXPECT_THAT(UninstallCompletely(),
                testing::ElementsAre(groupPath + ": it holds files that setup did not install"));
    for (const char* name : {"Quorvel.exe", "readme.txt", "setup.log", "Uninstaller.lst", "Uninstaller.exe"})
        EXPECT_FALSE(Exists(program + name)) << name;
    EXPECT_FALSE(Exists(program)) << "the emptied program folder goes";
    EXPECT_FALSE(Exists(groupPath + "\\Uninstall Quorvel.lnk"));
    EXPECT_TRUE(Exists(groupPath + "\\Quorvel.lnk"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
    EXPECT_TRUE(Exists(desktopLink));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "xxxfile\\shell\\open\\command"));
}

// Another program's list in a folder the user let setup install into names that program's files, not
// Quorvel's: the uninstaller must not take them for the product's.
TEST_F(UninstallTest, AnotherProgramsListInTheFolderIsNotTakenForTheProducts) {
    CreateDirectoryW(Wide(temp.Path() + "\\Program Files").c_str(), nullptr);
    CreateDirectoryW(Wide(temp.Path() + "\\Program Files\\Braxhollow").c_str(), nullptr);
    CreateDirectoryW(Wide(ProgramFolder).c_str(), nullptr);
    WriteFile(program + "Uninstaller.lst", "other.exe\r\nother.dat\r\n");
    WriteFile(program + "other.exe", "other program");
    WriteFile(program + "other.dat", "other data");
    FolderWithOtherFilesAccepted = program;
    RunInstallation();

    // That Quorvel.exe goes while other.exe stays shows that the removal read setup's own list,
    // not the one lying there before.
    EXPECT_THAT(UninstallCompletely(), testing::ElementsAre(program.substr(0, program.size() - 1) +
                                                            ": it holds files that setup did not install"));
    EXPECT_EQ(ReadFile(program + "other.exe"), "other program");
    EXPECT_EQ(ReadFile(program + "other.dat"), "other data");
    EXPECT_FALSE(Exists(program + "Quorvel.exe"));
}

// A product file that cannot be removed (in use, or refused) keeps the entry, the links, the log, the list
// and the uninstaller, so that running it again finishes the job. Held with delete sharing, its delete
// succeeds and its name stays until it is closed: it counts as staying too.
TEST_F(UninstallTest, AFileThatStaysKeepsEveryWayToRemoveItAndASecondRunFinishes) {
    // With no sharing, the uninstaller's delete fails at once. With delete sharing it succeeds,
    // but the name stays until the last handle closes, so only a look afterwards shows that the
    // file is still there.
    const struct {
        DWORD sharing;
        std::string reason;
    } holds[] = {
        {0, SystemMessage(ERROR_SHARING_VIOLATION)},
        {FILE_SHARE_DELETE, "it is still there after being deleted: another program holds it open, or the "
                            "system refused to remove it"},
    };
    for (const auto& [sharing, reason] : holds) {
        SCOPED_TRACE(reason);
        RunInstallation();
        WriteFile(temp.Path() + "\\Program Files\\Braxhollow\\outside.txt", "not ours");
        // The last entry climbs out of the program folder to the file just written one level up.
        // It must be refused and reported, not followed.
        WriteFile(program + "Uninstaller.lst", "Quorvel.exe\r\nreadme.txt\r\n..\\outside.txt\r\n");
        UniqueFileHandle inUse(CreateFileW(Wide(program + "readme.txt").c_str(), GENERIC_READ, sharing,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(inUse);

        const TRemovalResult stopped = Uninstall();
        EXPECT_FALSE(stopped.FilesRemoved);
        ASSERT_EQ(stopped.Left.size(), 2u) << testing::PrintToString(stopped.Left);
        EXPECT_EQ(stopped.Left[0], program + "readme.txt: " + reason);
        EXPECT_THAT(stopped.Left[1], HasSubstr("\"..\\outside.txt\""));
        // The removal goes on past the file that is held: Quorvel.exe is gone, yet everything
        // needed for a second run is kept.
        EXPECT_FALSE(Exists(program + "Quorvel.exe"));
        for (const char* kept : {"setup.log", "Uninstaller.lst", "Uninstaller.exe"})
            EXPECT_TRUE(Exists(program + kept)) << kept;
        EXPECT_TRUE(Exists(GetProgramsFolder(InstallScope) + "\\" + group + "\\Uninstall Quorvel.lnk"));
        EXPECT_TRUE(Exists(desktopLink));
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));

        // For the second hold this is also the moment when the pending delete completes. The next
        // run therefore finds listed files already missing, Quorvel.exe in both rounds, and must
        // count them as removed.
        inUse.reset();
        const TRemovalResult finished = Uninstall();
        EXPECT_TRUE(finished.FilesRemoved);
        // The refused entry is reported again but does not stop the removal from counting as
        // complete.
        EXPECT_THAT(finished.Left, testing::ElementsAre(HasSubstr("\"..\\outside.txt\"")));
        ExpectInstallationGone();
        EXPECT_FALSE(Exists(desktopLink));
        EXPECT_EQ(ReadFile(temp.Path() + "\\Program Files\\Braxhollow\\outside.txt"), "not ours");
    }
}

// A product with sub-folders: the run makes them, the uninstaller removes them deepest first, and one
// that holds a file of the user's stays, is reported and keeps the folders above it.
TEST_F(UninstallTest, SubFoldersGoDeepestFirstAndOneWithAUsersFileStays) {
    const std::string source = temp.Path() + "\\source", payload = temp.Path() + "\\payload";
    const std::vector<std::string> nested = {"plug ins\\.lang\\de\\strings.txt", "plug ins\\data\\table.bin"};
    for (const char* folder :
         {"\\plug ins", "\\plug ins\\.lang", "\\plug ins\\.lang\\de", "\\plug ins\\data"})
        CreateDirectoryW(Wide(payload + folder).c_str(), nullptr);
    // Each file's content is its own relative path, so a file unpacked in the wrong place would
    // show.
    for (const std::string& name : nested)
        WriteFile(payload + "\\" + name, name);
    WriteFile(payload + "\\Uninstaller.lst",
              "Quorvel.exe\r\nreadme.txt\r\n" + nested[0] + "\r\n" + nested[1] + "\r\n");
    MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe", "readme.txt", "plug ins"});
    MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe", "Uninstaller.lst"});
    RunInstallation();
    for (const std::string& name : nested)
        ASSERT_EQ(ReadFile(program + name), name);
    WriteFile(program + "plug ins\\data\\mine.txt", "mine");

    const std::string folder = program.substr(0, program.size() - 1);
    // "plug ins\data" stays for mine.txt, so "plug ins" and the program folder cannot go either.
    // The report has a line for the first and the last but none for "plug ins" between them. Under
    // ".lang" nothing foreign is left, so "de" goes first and ".lang" after it.
    EXPECT_THAT(UninstallCompletely(),
                testing::ElementsAre(program + "plug ins\\data: it holds files that setup did not install",
                                     folder + ": it holds files that setup did not install"));
    EXPECT_FALSE(Exists(program + "plug ins\\.lang"));
    EXPECT_EQ(ReadFile(program + "plug ins\\data\\mine.txt"), "mine");
    DeleteFileW(Wide(program + "plug ins\\data\\mine.txt").c_str());
    RemoveDirectoryW(Wide(program + "plug ins\\data").c_str());
    RemoveDirectoryW(Wide(program + "plug ins").c_str());
    ExpectInstallationGone();
}

// What a folder holds: each path below it ("\" at the end of a folder's) with its size and a digest of its
// bytes.
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    WIN32_FIND_DATAW entry;
    const UniqueFindHandle search(FindFirstFileW(Wide(folder + "\\*").c_str(), &entry));
    // A folder that is missing and one that is empty both give an empty map, so a caller must
    // check for content before relying on a comparison.
    if (!search)
        return contents;
    do {
        const std::string name = Narrow(entry.cFileName);
        if (name == "." || name == "..")
            continue;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // A file holding "strings" gives "7 bytes" and a digest. std::hash need only agree
            // within one run of the program, so the maps are for comparing, not for storing.
            const std::string bytes = ReadFile(folder + "\\" + name);
            contents[name] =
                std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
            continue;
        }
        // Indexing alone inserts the folder with empty text, so that the loss of an empty folder
        // is noticed too. What lies below is then added under its name, as in "lang\strings.txt".
        contents[name + "\\"];
        for (const auto& [below, bytes] : Contents(folder + "\\" + name))
            contents[name + "\\" + below] = bytes;
    } while (FindNextFileW(search.get(), &entry));
    return contents;
}

// A folder moved to "elsewhere" in Base, with a link made from Linux in its place that leads there, as a
// user replaces a folder by a junction; both undone at the end.
class ScopedLinkInPlace {
  public:
    // The members are set in the order of their declaration: parent_, with its final backslash,
    // comes first because name_ is what follows it. The folder must lie below base and have no
    // backslash at its end. Since "elsewhere" is a fixed name, a base can serve only one such link
    // at a time.
    ScopedLinkInPlace(const std::string& folder, const std::string& base)
        : parent_(folder.substr(0, folder.rfind('\\') + 1)), name_(folder.substr(parent_.size())),
          folder_(folder), elsewhere_(base + "\\elsewhere") {
        EXPECT_TRUE(MoveFileW(Wide(folder).c_str(), Wide(elsewhere_).c_str())) << folder;
        std::string target = "elsewhere";
        // The link is relative to its own folder, so it needs one "../" for each level between
        // base and parent_. With base "C:\T" and the folder "C:\T\Program
        // Files\Braxhollow\Quorvel", level starts at 5, steps past "Program Files" to 19 and past
        // "Braxhollow" to 30, which is the length of parent_, and the target is "../../elsewhere".
        for (std::size_t level = base.size() + 1; level < parent_.size();
             level = parent_.find('\\', level) + 1)
            target = "../" + target;
        MakeLinuxLink(parent_, name_, target);
    }
    ~ScopedLinkInPlace() {
        // rm takes away the link and not what it leads to, and the wait makes sure that the name
        // is free before the folder moves back. This also runs when a fatal assertion leaves the
        // scope early.
        RunLinux(parent_, "rm " + name_, [this] { return !Exists(folder_); });
        EXPECT_TRUE(MoveFileW(Wide(elsewhere_).c_str(), Wide(folder_).c_str())) << folder_;
    }
    ScopedLinkInPlace(const ScopedLinkInPlace&) = delete;
    ScopedLinkInPlace& operator=(const ScopedLinkInPlace&) = delete;

    const std::string& Elsewhere() const { return elsewhere_; }

  private:
    std::string parent_, name_, folder_, elsewhere_;
};

// A user's link in place of a folder that the uninstaller removes or goes through (the settings folder's
// parent, which users may make in the shared application data; the program folder; a sub-folder): nothing
// behind it is removed, and the report names the link. Where the settings folder's parent was the link,
// everything else goes; where a product file lay behind it, nothing else does, and once the folder is back
// a second run finishes.
TEST_F(UninstallTest, NothingBehindALinkInPlaceOfAFolderIsRemoved) {
    const std::string source = temp.Path() + "\\source", payload = temp.Path() + "\\payload";
    CreateDirectoryW(Wide(payload + "\\lang").c_str(), nullptr);
    WriteFile(payload + "\\lang\\strings.txt", "strings");
    WriteFile(payload + "\\Uninstaller.lst", "Quorvel.exe\r\nreadme.txt\r\nlang\\strings.txt\r\n");
    MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe", "readme.txt", "lang"});
    MakeArchive(source + "\\Uninstaller.dat", payload, {"Uninstaller.exe", "Uninstaller.lst"});
    const std::string folder = program.substr(0, program.size() - 1);
    const std::string maker = SettingsFolder.substr(0, SettingsFolder.rfind('\\'));
    const std::string groupPath = GetProgramsFolder(InstallScope) + "\\" + group;
    const std::string isALink = ": it is a link to another place; it was left as it is";
    const struct {
        std::string linked;
        std::string line;
        bool filesRemoved;
    } cases[] = {
        {folder, folder + isALink, false},
        {program + "lang",
         "Refused folder \"" + program +
             "lang\": it is a link to another place, not a real folder inside \"" + program +
             "\". Remove the link, then try again.",
         false},
        {maker, maker + isALink, true},
    };
    for (const auto& [linked, line, filesRemoved] : cases) {
        SCOPED_TRACE(linked);
        RunInstallation();
        {
            // The link lives only in this block, so the real folder is back before the second run.
            const ScopedLinkInPlace link(linked, temp.Path());
            const std::string& elsewhere = link.Elsewhere();
            // Taken after the folder has moved, and required to hold something; otherwise the
            // comparison after the removal would prove nothing.
            const std::map<std::string, std::string> behind = Contents(elsewhere);
            ASSERT_FALSE(behind.empty());

            const TRemovalResult result = Uninstall();
            EXPECT_EQ(result.FilesRemoved, filesRemoved);
            EXPECT_THAT(result.Left, testing::ElementsAre(line));
            EXPECT_EQ(Contents(elsewhere), behind) << "removed through the link";
            // One flag decides all of these: the entry, the links and the program folder stay
            // together as long as the product's files are not all removed.
            EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey), !filesRemoved);
            EXPECT_EQ(Exists(groupPath + "\\Uninstall Quorvel.lnk"), !filesRemoved);
            EXPECT_EQ(Exists(desktopLink), !filesRemoved);
            EXPECT_EQ(Exists(folder), !filesRemoved) << "the program folder goes with all in it";
        }
        // Where the files went, no second run follows. The settings folder behind the link was
        // left untouched and is back in its place, so ExpectInstallationGone would fail for that
        // case.
        if (!filesRemoved) {
            EXPECT_THAT(UninstallCompletely(), testing::IsEmpty());
            ExpectInstallationGone();
        }
    }
}

// Which keys the uninstaller takes back follows where setup put the entry, and only an administrator
// may remove an installation for all users.
TEST_F(UninstallTest, TheScopeOfTheInstallationDecidesWhoRemovesItAndWhere) {
    RunInstallation();
    {
        ScopedDenyOnlyAdministrators user;
        EXPECT_EQ(ErrorOf([this] { InstalledScope(ReadSetupLog(program)); }),
                  "Quorvel was installed for all users of this computer, and only an administrator can "
                  "remove it. Start the uninstaller with \"Run as administrator\", or ask an administrator "
                  "to remove it.");
    }
    EXPECT_TRUE(Exists(program + "Quorvel.exe"));
    EXPECT_THAT(UninstallCompletely(), testing::IsEmpty());
    ExpectInstallationGone();

    // Installed and removed by a standard user: the user's own entry and file type.
    InitInstallSettings();
    ProgramFolder = program;
    SettingsFolder = temp.Path() + "\\All Users\\Application Data\\Braxhollow\\Quorvel";
    SourceFolder = temp.Path() + "\\source";
    StartMenuFolder = group;
    PlayMusic = false;
    AssociateExtension = true;
    // Set before the run, as it decides which root gets the entry. ExpectInstallationGone reads it
    // later to look for the group in the user's own Start menu.
    InstallScope = TInstallScope::CurrentUser;
    RunInstallation();
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
    ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\xxxfile\\shell\\open\\command"));
    {
        // The same kind of token that was refused above is enough for an installation in the
        // user's own scope.
        ScopedDenyOnlyAdministrators user;
        EXPECT_THAT(UninstallCompletely(), testing::IsEmpty());
    }
    ExpectInstallationGone();
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\.xxx"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Classes\\xxxfile"));
}

TEST_F(UninstallTest, ALogThatIsNotSetupsOwnIsRefused) {
    RunInstallation();
    const std::string good = ReadFile(program + "setup.log");
    // Changes the first occurrence only. The text looked for must be in the log: find would
    // otherwise give npos, and replace throws for a position past the end.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string log;
        std::string message;
    } cases[] = {
        {good.substr(0, good.rfind("Current user:")), "it has 12 lines instead of 14"},
        {replaced("Settings folder:", "Settings:"), "line 5 should be \"Settings folder:\""},
        {replaced("Quorvel\r\nProgram folder:", "Other\r\nProgram folder:"),
         "it names the product \"Other\""},
        {replaced("associated:\r\n0", "associated:\r\n1"), "line 10 should be \"-1\" or \"0\""},
        {replaced(program, "C:\\Elsewhere\\"), "it was written for the folder \"C:\\Elsewhere\\\""},
    };
    for (const auto& [log, message] : cases) {
        WriteFile(program + "setup.log", log);
        EXPECT_EQ(ErrorOf([this] { ReadSetupLog(program); }),
                  "\"" + program + "setup.log\" is not the setup log of Quorvel: " + message + ".");
    }
    DeleteFileW(Wide(program + "setup.log").c_str());
    EXPECT_EQ(ErrorOf([this] { ReadSetupLog(program); }),
              "Cannot read the setup log \"" + program + "setup.log\": File not found.");
    DeleteFileW(Wide(program + "Uninstaller.lst").c_str());
    EXPECT_EQ(ErrorOf([this] { ReadFileList(program); }),
              "Cannot read the list of installed files \"" + program + "Uninstaller.lst\": File not found.");
    EXPECT_TRUE(Exists(program + "Quorvel.exe")) << "reading changes nothing";
}

// An elevated uninstaller's copy lies in a folder that only the system and administrators may change (a
// program of the same user without elevation could otherwise swap it before it runs), and it is held
// so that nobody may change, replace or delete it meanwhile.
TEST(UninstallerCopyTest, OnlyAdministratorsMayChangeItsFolderAndNobodyTheHeldCopy) {
    TTemporaryCopy copy = MakeTemporaryCopy(true);

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(Wide(copy.Folder).c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                                    &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Frees the descriptor at the end of the test; owner and dacl point into it and may not be
    // used after that.
    const UniqueLocalMemory heldDescriptor(descriptor);
    ASSERT_NE(dacl, nullptr) << "a folder without an access list is open to everyone";
    auto wellKnown = [](WELL_KNOWN_SID_TYPE type) {
        std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
        DWORD size = static_cast<DWORD>(sid.size());
        EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
        return sid;
    };
    const std::vector<BYTE> system = wellKnown(WinLocalSystemSid),
                            administrators = wellKnown(WinBuiltinAdministratorsSid),
                            everyone = wellKnown(WinWorldSid);
    // Rights by which the folder, its entries, its access list or its owner could be changed. The
    // generic bits are included because an entry meant only for inheritance can carry them
    // unmapped.
    const ACCESS_MASK change = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                               FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                               GENERIC_ALL;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        if (static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        EXPECT_FALSE(EqualSid(sid, const_cast<BYTE*>(everyone.data()))) << "Everyone has an entry";
        if (allowed->Mask & change) {
            // An owner may rewrite the access list in any case, so an entry that lets the owner
            // change the folder gives nothing new.
            EXPECT_TRUE(EqualSid(sid, const_cast<BYTE*>(system.data())) ||
                        EqualSid(sid, const_cast<BYTE*>(administrators.data())) || EqualSid(sid, owner))
                << "entry " << i << " lets someone else change the folder";
        }
    }

    EXPECT_EQ(ReadFile(copy.Program), ReadFile(GetOwnProgramPath()));
    for (DWORD access : {static_cast<DWORD>(GENERIC_WRITE), static_cast<DWORD>(DELETE)}) {
        // Asks with every kind of sharing allowed, so a sharing violation points to the handle
        // that copy holds. Another error, such as a denied access, would mean that something else
        // had stopped the open.
        const UniqueFileHandle other(CreateFileW(Wide(copy.Program).c_str(), access,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(other) << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << access;
    }
    EXPECT_FALSE(MoveFileW(Wide(copy.Program).c_str(), Wide(copy.Folder + "\\other.exe").c_str()));

    copy.Held.reset();
    copy.HeldFolder.reset();
    EXPECT_TRUE(DeleteFileW(Wide(copy.Program).c_str()));
    EXPECT_TRUE(RemoveDirectoryW(Wide(copy.Folder).c_str()));
}

// The elevated copy lies in the system's temporary folder, where users may not rename or delete an
// administrator's folder, and from its creation on no other process renames, deletes or replaces its
// folder or its program; the folder stays so after the original lets go of the program, and the copy
// inherits that hold.
TEST(UninstallerCopyTest, NoOtherProcessMovesDeletesOrReplacesTheElevatedCopyOrItsFolder) {
    TTemporaryCopy copy = MakeTemporaryCopy(true);
    wchar_t windows[MAX_PATH + 1] = {};
    ASSERT_NE(GetSystemWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
    // Everything before the last backslash is the parent, which must be the Temp folder of the
    // shared Windows directory. GetSystemWindowsDirectoryW gives that one even where a session has
    // a private Windows directory.
    EXPECT_TRUE(SameText(copy.Folder.substr(0, copy.Folder.find_last_of('\\')), Narrow(windows) + "\\Temp"))
        << copy.Folder;
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(copy.HeldFolder.get(), &flags));
    // Without this flag a started process could not inherit the handle, and the hold on the folder
    // would end when this process closed its own.
    EXPECT_TRUE(flags & HANDLE_FLAG_INHERIT);

    const TempFolder elsewhere;
    const std::string other = elsewhere.Path() + "\\other.exe", moved = elsewhere.Path() + "\\moved";
    WriteFile(other, "another program");
    const std::string program = ReadFile(copy.Program);
    auto quoted = [](const std::string& path) { return "\"" + path + "\""; };
    // The outcome is judged by the files, not by the exit code of cmd.exe. A deleted program also
    // fails the comparison, since ReadFile returns an empty string for a missing file. The leading
    // :: is needed because testing::Test has a private member named Run.
    auto attempt = [&](const std::string& command) {
        SCOPED_TRACE(command);
        ::Run("cmd.exe /d /c " + command);
        EXPECT_FALSE(Exists(moved));
        EXPECT_TRUE(ReadFile(copy.Program) == program) << "the program was replaced";
    };
    // Each command runs in a process of its own, since the handles held here are meant to stop
    // other processes. They try to move and delete the folder, then to move, delete and overwrite
    // the program.
    for (const std::string& command : {
             "move /y " + quoted(copy.Folder) + " " + quoted(moved),
             "rd /s /q " + quoted(copy.Folder),
             "move /y " + quoted(copy.Program) + " " + quoted(moved),
             "del /f /q " + quoted(copy.Program),
             "copy /y " + quoted(other) + " " + quoted(copy.Program),
         })
        attempt(command);
    // With the program's handle closed, HeldFolder alone has to keep the folder from moving.
    copy.Held.reset();
    attempt("move /y " + quoted(copy.Folder) + " " + quoted(moved));

    copy.HeldFolder.reset();
    EXPECT_TRUE(DeleteFileW(Wide(copy.Program).c_str()));
    EXPECT_TRUE(RemoveDirectoryW(Wide(copy.Folder).c_str()));
}

} // namespace
