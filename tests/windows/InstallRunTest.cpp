#include "ArchiveIndex.h"
#include "FolderPaths.h"
#include "InstallRunFixture.h"
#include "Sha256.h"
#include "VerifiedInput.h"
#include "VerifiedSetupFiles.h"

#include <windows.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <shlobj.h>

namespace {

TEST_F(InstallRunTest, DefaultSettingsInstallFilesLinksLogAndDefaultTasks) {
    const std::string program = ProgramFolder + "\\";
    const std::string settings = SettingsFolder + "\\";
    RunInstallation();

    ExpectFilesAndLinks(program);
    EXPECT_EQ(ReadFile(program + "setup.log"), ExpectedLog(program, settings, "0"));
    EXPECT_TRUE(Exists(settings));
    const LinkDetails desktop = ReadLink(DesktopLink());
    EXPECT_EQ(desktop.target, program + "Quorvel.exe");
    EXPECT_EQ(desktop.workingDirectory, program);
    // An administrator's installation is for all users: its links are where every user sees them.
    ASSERT_EQ(InstallScope, TInstallScope::AllUsers);
    EXPECT_FALSE(Exists(ProgramsFolderOf(TInstallScope::CurrentUser) + "\\" + group));
    EXPECT_FALSE(Exists(DesktopOf(TInstallScope::CurrentUser) + "\\Quorvel.lnk"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".xxx"));
    EXPECT_EQ(StartPage(), "about:blank");
    EXPECT_EQ(installed, 1);
    EXPECT_EQ(browser.Opened(true), std::vector<std::string>{MusicPageAddress});

    // Listed among the installed programs, to be removed from there.
    const std::pair<const char*, std::string> entry[] = {
        {"DisplayName", "Quorvel"},
        {"Publisher", "Braxhollow"},
        {"DisplayVersion", "1.0"},
        {"InstallLocation", program},
        {"DisplayIcon", program + "Quorvel.exe,0"},
        {"UninstallString", "\"" + program + "Uninstaller.exe\""},
        {"QuietUninstallString", "\"" + program + "Uninstaller.exe\" /VERYSILENT /SUPPRESSMSGBOXES"},
    };
    for (const auto& [name, value] : entry)
        EXPECT_EQ(UninstallString(name), value) << name;
    EXPECT_EQ(UninstallDword("EstimatedSize"),
              (300000 + 9 + 70000 + ReadFile(program + "setup.log").size() + 1023) / 1024);
    EXPECT_EQ(UninstallDword("NoModify"), 1u);
    EXPECT_EQ(UninstallDword("NoRepair"), 1u);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
}

// Installed for the user alone, the entry and the file type go to the user's own keys, written there
// by name: Windows would send a new key written through HKEY_CLASSES_ROOT to the machine's.
TEST_F(InstallRunTest, AnInstallationForTheUserAloneWritesOnlyTheUsersKeys) {
    InstallScope = TInstallScope::CurrentUser;
    AssociateExtension = true;
    RunInstallation();
    const std::string program = ProgramFolder;

    EXPECT_EQ(RegistryString(HKEY_CURRENT_USER, UninstallKey, "UninstallString"),
              "\"" + program + "Uninstaller.exe\"");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
    EXPECT_EQ(DefaultValue(HKEY_CURRENT_USER, "Software\\Classes\\.xxx"), "xxxfile");
    EXPECT_EQ(DefaultValue(HKEY_CURRENT_USER, "Software\\Classes\\xxxfile\\DefaultIcon"),
              program + "Quorvel.exe,0");
    EXPECT_EQ(DefaultValue(HKEY_CURRENT_USER, "Software\\Classes\\xxxfile\\shell\\open\\command"),
              "\"" + program + "Quorvel.exe\" \"%1\"");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Classes\\.xxx"));
    EXPECT_EQ(FindUninstallEntry("Quorvel", program), TInstallScope::CurrentUser);
    EXPECT_EQ(FindUninstallEntry("Quorvel", "C:\\Elsewhere\\"), std::nullopt);
    // The links are the user's own, and nobody else's.
    ExpectFilesAndLinks(program);
    EXPECT_EQ(ReadLink(DesktopOf(TInstallScope::CurrentUser) + "\\Quorvel.lnk").target,
              program + "Quorvel.exe");
    EXPECT_FALSE(Exists(ProgramsFolderOf(TInstallScope::AllUsers) + "\\" + group));
    EXPECT_FALSE(Exists(DesktopOf(TInstallScope::AllUsers) + "\\Quorvel.lnk"));
}

class OptionalTasksTest : public InstallRunTest, public testing::WithParamInterface<bool> {};

TEST_P(OptionalTasksTest, AreAllPerformedOrAllLeftOut) {
    const bool on = GetParam();
    SetStartPage = CreateDesktopIcon = AssociateExtension = PlayMusic = on;
    RunInstallation();
    const std::string program = ProgramFolder;

    ExpectFilesAndLinks(program);
    EXPECT_EQ(ReadFile(program + "setup.log"), ExpectedLog(program, SettingsFolder, on ? "-1" : "0"));
    EXPECT_EQ(Exists(DesktopLink()), on);
    EXPECT_EQ(StartPage(), on ? "www.braxhollow.example" : "about:blank");
    EXPECT_EQ(KeyExists(HKEY_CLASSES_ROOT, ".xxx"), on);
    if (on) {
        EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, ".xxx"), "xxxfile");
        EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, "xxxfile\\DefaultIcon"), program + "Quorvel.exe,0");
        EXPECT_EQ(DefaultValue(HKEY_CLASSES_ROOT, "xxxfile\\shell\\open\\command"),
                  "\"" + program + "Quorvel.exe\" \"%1\"");
    }
    EXPECT_EQ(browser.Opened(on).size(), on ? 1u : 0u);
    EXPECT_EQ(installed, 1);
}

INSTANTIATE_TEST_SUITE_P(AllOnAllOff, OptionalTasksTest, testing::Bool());

TEST_F(InstallRunTest, SettingsFolderMovesToTheProgramFoldersDrive) {
    const std::string tail = "\\Quorvel Tests " + std::to_string(GetCurrentProcessId()) + "\\Quorvel";
    ProgramFolder = "D:" + tail;
    SettingsFolder = "C:\\users\\Public" + tail + " Settings";
    RunInstallation();

    EXPECT_EQ(ProgramFolder, "D:" + tail + "\\");
    EXPECT_EQ(SettingsFolder, "D:\\users\\Public" + tail + " Settings\\");
    EXPECT_TRUE(Exists(SettingsFolder));
    EXPECT_EQ(ReadFile(ProgramFolder + "setup.log"), ExpectedLog(ProgramFolder, SettingsFolder, "0"));
    RemoveTree("D:\\Quorvel Tests " + std::to_string(GetCurrentProcessId()));
    RemoveTree("D:\\users");
}

TEST_F(InstallRunTest, AProgramFolderEndingInASeparatorKeepsOne) {
    const std::string program = ProgramFolder + "\\";
    ProgramFolder = program;
    RunInstallation();
    EXPECT_EQ(ProgramFolder, program);
    EXPECT_EQ(ReadFile(program + "setup.log"), ExpectedLog(program, SettingsFolder, "0"));
}

TEST_F(InstallRunTest, AMissingArchiveIsRefusedBeforeAnythingIsMade) {
    for (const char* archive : {"Setup.dat", "Uninstaller.dat"}) {
        SCOPED_TRACE(archive);
        const std::string path = source + "\\" + archive, data = ReadFile(path);
        DeleteFileW(Wide(path).c_str());
        const std::string error = ErrorOf(RunInstallation);
        EXPECT_EQ(error, "Cannot open file \"" + path + "\". " + SystemMessage(ERROR_FILE_NOT_FOUND) +
                             ". Keep setup.exe, Setup.dat, Uninstaller.dat and license.txt together in one "
                             "folder.");
        EXPECT_FALSE(Exists(temp.Path() + "\\Program Files"));
        EXPECT_FALSE(Exists(temp.Path() + "\\All Users"));
        WriteFile(path, data);
    }
    EXPECT_FALSE(Exists(GroupPath()));
    EXPECT_FALSE(Exists(DesktopLink()));
    EXPECT_EQ(installed, 0);
    EXPECT_TRUE(browser.Opened(false).empty());
}

TEST_F(InstallRunTest, ACorruptArchiveStopsTheRun) {
    const std::string archive = ReadFile(source + "\\Uninstaller.dat");
    WriteFile(source + "\\Uninstaller.dat", archive.substr(0, archive.size() / 2));
    EXPECT_EQ(ErrorOf(RunInstallation),
              "Stream read error: \"" + source +
                  "\\Uninstaller.dat\" ends inside \"Uninstaller.exe\". The setup files "
                  "are incomplete; copy them again.");
    EXPECT_FALSE(Exists(ProgramFolder + "Quorvel.exe")) << "nothing of a failed run stays";
    EXPECT_FALSE(Exists(ProgramFolder + "setup.log"));
    EXPECT_FALSE(Exists(GroupPath()));
    EXPECT_EQ(installed, 0);
}

// Setup run again over a working installation with a damaged Setup.dat: every installed file stays
// byte for byte and nothing partial is left beside them.
TEST_F(InstallRunTest, ADamagedArchiveNeverCostsAnInstalledFile) {
    const std::string good = ReadFile(source + "\\Setup.dat");
    RunInstallation();
    const std::string program = ProgramFolder;
    std::string flipped = good;
    // A byte of the checksum that ends Quorvel.exe's stream, just before the next entry's name length:
    // damaged whatever the compressor made of the data.
    flipped[good.find("readme.txt") - 5] ^= 0x5a;
    const std::string archive = "\"" + source + "\\Setup.dat\"";
    const struct {
        std::optional<std::string> data; // none: the archive is missing
        std::string message;
    } cases[] = {
        {flipped, "Error: \"Quorvel.exe\" in " + archive + " is damaged (checksum mismatch)"},
        {good.substr(0, good.size() / 2), "Stream read error: " + archive + " ends inside \"Quorvel.exe\". "},
        {std::nullopt, "Cannot open file " + archive + ". " + SystemMessage(ERROR_FILE_NOT_FOUND) + "."},
    };
    for (const auto& [damaged, message] : cases) {
        SCOPED_TRACE(message);
        if (damaged)
            WriteFile(source + "\\Setup.dat", *damaged);
        else
            DeleteFileW(Wide(source + "\\Setup.dat").c_str());
        ProgramFolder = program;
        const std::string error = ErrorOf(RunInstallation);
        EXPECT_EQ(error.rfind(message, 0), 0u) << error;
        for (const auto& [name, data] : files)
            EXPECT_EQ(ReadFile(program + name), data) << name;
        EXPECT_EQ(ReadFile(program + "setup.log"), ExpectedLog(program, SettingsFolder, "0"));
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(Wide(program + "~qv*.tmp").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a partial file: " << found.cFileName;
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
}

// The entry's size counts the files of every folder below the program folder, however deep, which are
// read several at once; the run's own temporary names are left out.
TEST_F(InstallRunTest, TheEntrysSizeCountsTheFilesOfEveryFolderBelow) {
    const std::string program = ProgramFolder + "\\";
    RunInstallation();
    std::size_t added = 0;
    for (const std::string folder : {"a", "a\\b", "a\\b\\c", "a\\b\\c\\d", "e", "e\\f", "g"})
        CreateDirectoryW(Wide(program + folder).c_str(), nullptr);
    for (const auto& [name, size] : {std::pair<const char*, std::size_t>{"a\\one", 1000},
                                     {"a\\b\\c\\d\\two", 20000},
                                     {"a\\b\\three", 300},
                                     {"e\\f\\four", 4},
                                     {"e\\five", 50000}}) {
        WriteFile(program + name, Payload('x', size));
        added += size;
    }
    WriteFile(program + "a\\~qv7.tmp", Payload('t', 7000));
    RunInstallation();
    EXPECT_EQ(UninstallDword("EstimatedSize"),
              (300000 + 9 + 70000 + ReadFile(program + "setup.log").size() + added + 1023) / 1024);
}

// An update whose Setup.dat is good and whose Uninstaller.dat differs in its last block from what
// setup.exe vouches for: the run stops there, and not one of the new files takes an installed one's place.
TEST_F(InstallRunTest, ABlockThatDiffersStopsTheRunWithNothingCommitted) {
    RunInstallation();
    const std::string program = ProgramFolder;
    const std::string payload = temp.Path() + "\\update";
    CreateDirectoryW(Wide(payload).c_str(), nullptr);
    WriteFile(payload + "\\Quorvel.exe", Payload('n', 300000));
    MakeArchive(source + "\\Setup.dat", payload, {"Quorvel.exe"});
    WriteFile(source + "\\license.txt", "License\r\n");
    SetupDigests::TRoom room;
    for (std::size_t i = 0; i < SetupDigests::ArchiveCount; ++i) {
        room.Archives[i] = BlocksOfFile(source + "\\" + SetupDigests::Files[i], 4096);
        room.Indexes[i] = IndexOfArchive(source + "\\" + SetupDigests::Files[i], 16, 0);
    }
    room.LicenseSize = 9;
    room.LicenseDigest = Sha256Of("License\r\n", 9);
    std::string uninstaller = ReadFile(source + "\\Uninstaller.dat");
    uninstaller.back() ^= 0x5a;
    WriteFile(source + "\\Uninstaller.dat", uninstaller);
    VerifySetupFiles(source + "\\", room);
    ProgramFolder = program;
    EXPECT_EQ(ErrorOf(RunInstallation), SetupDigests::DiffersMessage(source + "\\Uninstaller.dat", 1));
    for (const auto& [name, data] : files)
        EXPECT_EQ(ReadFile(program + name), data) << name;
    EXPECT_EQ(ReadFile(program + "setup.log"), ExpectedLog(program, SettingsFolder, "0"));
    EXPECT_EQ(installed, 1);
}

// Reported at once with the folder, the first failure's reason and what to do; the folders made for the
// run so far are removed again, and the settings folder is not made either.
TEST_F(InstallRunTest, AFolderThatCannotBeMadeIsReportedBeforeTheLogAndNothingIsLeft) {
    const std::string program = temp.Path() + "\\New\\Quorvel";
    WriteFile(temp.Path() + "\\file", "");
    const struct {
        std::string program;
        std::string settings;
        std::string failed;
    } cases[] = {
        {"Q:\\No Such Drive\\Quorvel", temp.Path() + "\\Settings", "Q:\\No Such Drive\\Quorvel\\"},
        {"\\\\no-such-server\\share\\Quorvel", temp.Path() + "\\Settings",
         "\\\\no-such-server\\share\\Quorvel\\"},
        {program, temp.Path() + "\\file\\Settings", temp.Path() + "\\file\\Settings\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ProgramFolder = c.program;
        SettingsFolder = c.settings;
        const std::string error = ErrorOf(RunInstallation);
        EXPECT_EQ(error.rfind("Cannot create the folder \"" + c.failed + "\": ", 0), 0u) << error;
        EXPECT_NE(error.find(". Please choose another folder."), std::string::npos) << error;
        EXPECT_FALSE(Exists(temp.Path() + "\\Settings"));
        EXPECT_FALSE(Exists(temp.Path() + "\\New")) << "the folders made for the run are gone";
    }
    EXPECT_EQ(installed, 0);
}

// A file that cannot be written is named, with the system's reason.
TEST_F(InstallRunTest, AFileThatCannotBeWrittenIsNamed) {
    const std::string program = ProgramFolder + "\\";
    const std::pair<std::string, std::string> cases[] = {
        {"setup.log",
         "Cannot create file \"" + program + "setup.log\". " + SystemMessage(ERROR_ACCESS_DENIED) + "."},
        {"readme.txt",
         "Cannot create file \"" + program + "readme.txt\". " + SystemMessage(ERROR_ACCESS_DENIED) + "."},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(SHCreateDirectoryExW(nullptr, Wide(program + name).c_str(), nullptr), ERROR_SUCCESS);
        ProgramFolder = program;
        FolderWithOtherFilesAccepted = FullFolderPath(program);
        EXPECT_EQ(ErrorOf(RunInstallation), message);
        RemoveTree(program);
    }
}

TEST_F(InstallRunTest, ForwardSlashesAreBackslashesInTheLog) {
    const std::string program = ProgramFolder + "\\";
    std::string slashed = ProgramFolder;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    ProgramFolder = slashed;
    RunInstallation();
    EXPECT_EQ(ProgramFolder, program);
    EXPECT_EQ(ReadFile(program + "setup.log"), ExpectedLog(program, SettingsFolder, "0"));
}

TEST_F(InstallRunTest, UnusableFoldersAreRefusedBeforeAnythingIsMade) {
    const std::string longFolder = temp.Path() + "\\" + std::string(249 - temp.Path().size(), 'x');
    const struct {
        std::string program;
        std::string source;
        std::string error;
    } cases[] = {
        {"", source, "The destination folder is empty."},
        {"Braxhollow\\Quorvel", source, "is not a full path."},
        {"C:Quorvel", source, "is not a full path."},
        {"\\Quorvel", source, "is not a full path."},
        {"\\\\server", source, "is not a full path."},
        {"\\\\server\\\\share", source, "is not a full path."},
        {temp.Path() + "\\Quorvel", "", "Setup.dat and Uninstaller.dat is not known."},
        {longFolder, source, "more than 259."},
        {longFolder.substr(0, 244), source, "Uninstaller.exe\" has 260 characters, more than 259."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ProgramFolder = c.program;
        SourceFolder = c.source;
        const std::string settings = SettingsFolder;
        const std::string error = ErrorOf(RunInstallation);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(SettingsFolder, settings) << "the settings are not touched";
        EXPECT_FALSE(Exists(temp.Path() + "\\All Users"));
        EXPECT_FALSE(Exists(temp.Path() + "\\Quorvel"));
        EXPECT_FALSE(Exists(longFolder));
    }
    ProgramFolder = longFolder.substr(0, 243);
    SourceFolder = source;
    const std::string error = ErrorOf(RunInstallation);
    EXPECT_EQ(error.find("more than 259"), std::string::npos) << "259 characters are allowed";
    EXPECT_EQ((ProgramFolder + "Uninstaller.exe").size(), 259u);
    EXPECT_TRUE(Exists(ProgramFolder + "Uninstaller.exe"));
    EXPECT_EQ(ReadLink(GroupPath() + "\\Uninstall Quorvel.lnk").target, ProgramFolder + "Uninstaller.exe");
}

// A folder of the system by another name than its own is refused before anything is made: no file, no
// settings folder, no entry, no link. (A link to one is made from outside, in e2e.headless_install.)
TEST_F(InstallRunTest, AFolderOfTheSystemByAnotherNameIsRefusedBeforeAnythingIsMade) {
    const std::string windows = GetShellFolder(sfWindows), programFiles = GetProgramFilesDir();
    const std::pair<std::string, const char*> cases[] = {
        {"\\\\?\\" + windows + "Quorvel", "Please enter an ordinary path"},
        {"\\\\.\\" + windows + "Quorvel", "Please enter an ordinary path"},
        {ShortName(programFiles), "it is a folder of the system"},
        {ShortName(programFiles + "Common Files"), "it is a folder of the system"},
    };
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE(folder);
        ProgramFolder = folder;
        const std::string error = ErrorOf(RunInstallation);
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_FALSE(Exists(windows + "Quorvel"));
        for (const char* name : {"setup.log", "Quorvel.exe", "Common Files\\setup.log"})
            EXPECT_FALSE(Exists(programFiles + name)) << name;
        EXPECT_FALSE(Exists(temp.Path() + "\\All Users"));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKey));
        EXPECT_FALSE(Exists(GroupPath()));
    }
    EXPECT_EQ(installed, 0);
}

TEST_F(InstallRunTest, AGroupThatCannotBeAFolderIsRefusedBeforeAnythingIsMade) {
    for (const std::string name : {"", "..\\..\\Escaped", "C:\\EscapedSM", "Quorvel.", "a/b"}) {
        SCOPED_TRACE(name);
        StartMenuFolder = name;
        EXPECT_EQ(ErrorOf(RunInstallation), GroupNameProblem(name));
        EXPECT_FALSE(Exists(temp.Path() + "\\Program Files"));
    }
}

// A file of the user's with the name of a product file is never replaced without the user's consent; an
// earlier installation's folder needs none.
TEST_F(InstallRunTest, AFolderWithOtherFilesIsUsedOnlyWithConsent) {
    const std::string program = FullFolderPath(ProgramFolder);
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, Wide(program).c_str(), nullptr), ERROR_SUCCESS);
    WriteFile(program + "Quorvel.exe", "the user's own");
    EXPECT_NE(
        ErrorOf(RunInstallation).find("already holds files that are not from an installation of Quorvel"),
        std::string::npos);
    EXPECT_EQ(ReadFile(program + "Quorvel.exe"), "the user's own");
    EXPECT_FALSE(Exists(program + "setup.log"));

    FolderWithOtherFilesAccepted = program;
    RunInstallation();
    EXPECT_EQ(ReadFile(program + "Quorvel.exe"), files[0].second);
    FolderWithOtherFilesAccepted.clear();
    EXPECT_FALSE(HoldsOtherFiles(program)) << "an installation's own folder";
    EXPECT_EQ(ErrorOf(RunInstallation), "<no error>");
}

// While an installation is there, setup proposes its folder and refuses any other: a second copy would
// take over the links and the entry and orphan the first.
TEST_F(InstallRunTest, ASecondInstallationElsewhereIsRefusedWhileTheFirstIsThere) {
    RunInstallation();
    const std::string first = ProgramFolder;
    InitInstallSettings();
    EXPECT_EQ(ProgramFolder + "\\", first) << "the destination page proposes the installed folder";
    SourceFolder = source;
    StartMenuFolder = group;
    ProgramFolder = temp.Path() + "\\Elsewhere";
    EXPECT_EQ(ErrorOf(RunInstallation), "Quorvel is already installed in " + first +
                                            ". Uninstall it first, or install into the same folder.");
    EXPECT_FALSE(Exists(temp.Path() + "\\Elsewhere"));

    DeleteFileW(Wide(first + "setup.log").c_str());
    EXPECT_EQ(FindExistingInstallation(), std::nullopt) << "an entry without its installation";
    RunInstallation();
    EXPECT_TRUE(Exists(temp.Path() + "\\Elsewhere\\setup.log"));
}

// The entry records what the installation chose, and the next run starts from it: an upgrade keeps the
// admin's folder, group and tasks. It never goes over the other mode's installation, nor back to an
// older version unasked.
TEST_F(InstallRunTest, TheNextRunKeepsTheChoicesOfTheInstallationAndItsMode) {
    CreateDesktopIcon = false;
    AssociateExtension = true;
    RunInstallation();
    const std::string first = ProgramFolder;
    EXPECT_EQ(UninstallString("StartMenuFolder"), group);
    EXPECT_EQ(UninstallString("Tasks"), "association");
    EXPECT_EQ(UninstallString("DisplayVersion"), ProductVersion);
    EXPECT_EQ(UninstallString("URLInfoAbout"), "https://www.braxhollow.example/quorvel");
    EXPECT_EQ(UninstallString("HelpLink"), "https://www.braxhollow.example/quorvel/help");
    EXPECT_EQ(UninstallString("InstallDate").size(), 8u);
    EXPECT_EQ(UninstallDword("VersionMajor") * 1000 + UninstallDword("VersionMinor"),
              std::stoul(ProductVersion) * 1000 +
                  std::stoul(ProductVersion.substr(ProductVersion.find('.') + 1)));

    InitInstallSettings();
    EXPECT_EQ(ProgramFolder + "\\", first);
    EXPECT_EQ(StartMenuFolder, group);
    EXPECT_FALSE(CreateDesktopIcon);
    EXPECT_TRUE(AssociateExtension);
    EXPECT_FALSE(SetStartPage);
    EXPECT_TRUE(CreateProgramGroup);
    SourceFolder = source;

    InstallScope = TInstallScope::CurrentUser;
    EXPECT_EQ(ErrorOf(RunInstallation),
              "Quorvel is installed for all users in " + first +
                  ". Setup updates an installation only in its own mode: run it without /CURRENTUSER, or "
                  "uninstall Quorvel first.");
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, UninstallKey));
    InstallScope = TInstallScope::AllUsers;

    const std::string ours = ProductVersion;
    ProductVersion = "0.9";
    EXPECT_EQ(ErrorOf(RunInstallation), "Quorvel " + ours + " is installed in " + first +
                                            ", which is newer than this setup's 0.9. Setup does not replace "
                                            "a newer version with an older one; start it with "
                                            "/ALLOWDOWNGRADE to go back to 0.9.");
    EXPECT_EQ(UninstallString("DisplayVersion"), ours);
    AllowDowngrade = true;
    RunInstallation();
    EXPECT_EQ(UninstallString("DisplayVersion"), "0.9");
    EXPECT_EQ(UninstallDword("VersionMinor"), 9u);

    // Without a Start Menu folder: none made, and none the next time either.
    ProductVersion = ours;
    RemoveTree(GroupPath());
    CreateProgramGroup = false;
    RunInstallation();
    EXPECT_FALSE(Exists(GroupPath()));
    InitInstallSettings();
    EXPECT_FALSE(CreateProgramGroup);
}

// A link that cannot be saved fails the run like any other step, naming the link and the reason.
TEST_F(InstallRunTest, ALinkThatCannotBeMadeFailsTheRun) {
    // A file where the group's folder should be.
    WriteFile(GroupPath(), "not a folder");
    const std::string error = ErrorOf(RunInstallation);
    DeleteFileW(Wide(GroupPath()).c_str());
    EXPECT_EQ(error.rfind("Cannot create the shortcut \"" + GroupPath() + "\\Quorvel.lnk\": ", 0), 0u)
        << error;
    EXPECT_EQ(installed, 0);
}

} // namespace
