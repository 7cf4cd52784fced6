/*
 * Checks which folders setup accepts for the program and for its Start Menu group. CanonicalFolder
 * brings typed text into one form or throws; CheckedDestination also refuses roots and the
 * system's folders, and returns the canonical form of what it accepts. StartMenuGroupProblem
 * throws nothing for a bad name but returns the reason, empty for a good one. ErrorOf turns a
 * thrown error into text to search. The system's folders are asked of the running Windows, so the
 * expected values follow the machine.
 */
#include "InstallAccessories.h"
#include "InstallDatas.h"
#include "KnownFolder.h"
#include "TestSupport.h"
#include "Text.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Every test runs between the two calls; gtest calls TearDown after a failed assertion too, so the
// release is not skipped.
class DestinationTest : public testing::Test {
  protected:
    void SetUp() override { InitInstallSettings(); }
    void TearDown() override { ReleaseInstallSettings(); }
};

// Asks the shell itself for a folder, without creating it. The result has no backslash at its end,
// so callers add one before a further name, unlike with GetProgramFilesDir.
std::string SpecialFolder(int csidl) {
    wchar_t folder[MAX_PATH + 1] = {};
    EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE));
    return Narrow(folder);
}

// What the log records and the uninstaller checks: one form for every way of typing the same folder.
TEST_F(DestinationTest, AFolderBecomesItsCanonicalFormOrIsRefusedWithTheReason) {
    // Slashes become backslashes, the drive letter a capital, and one backslash ends the path; the
    // case of the other names is kept. In "d:\Quorvel\.\x\.." the dot falls away and ".." takes
    // back x, which leaves "D:\Quorvel\".
    const std::pair<const char*, const char*> forms[] = {
        {"C:\\Program Files\\..\\QuorvelDD", "C:\\QuorvelDD\\"},
        {"C:\\QuorvelDS\\\\sub", "C:\\QuorvelDS\\sub\\"},
        {"c:/Quorvel/./Sub/", "C:\\Quorvel\\Sub\\"},
        {"d:\\Quorvel\\.\\x\\..", "D:\\Quorvel\\"},
        {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b\\"},
    };
    for (const auto& [typed, canonical] : forms)
        EXPECT_EQ(CanonicalFolder(typed), canonical) << typed;

    // A device's name is refused with an extension as well, as in nul.txt. "C:Quorvel" is no full
    // path because it depends on the drive's current folder, and "\\server" lacks a share. "//?/"
    // is reported with backslashes, so writing a prefix with slashes does not get it past the
    // check.
    const std::pair<const char*, const char*> refused[] = {
        {"C:\\Quorvel.\\x", "the name \"Quorvel.\" ends with a dot or a blank, which Windows would drop"},
        {"C:\\Quorvel ", "the name \"Quorvel \" ends with a dot or a blank"},
        {"C:\\Quo|rvel", "the name \"Quo|rvel\" holds a character that Windows allows in no name"},
        {"C:\\Quorvel\\a:b", "holds a character"},
        {"C:\\CON\\Quorvel", "\"CON\" is the name of a device"},
        {"C:\\Quorvel\\nul.txt", "\"nul.txt\" is the name of a device"},
        {"Quorvel", "is not a full path"},
        {"C:Quorvel", "is not a full path"},
        {"\\\\server", "is not a full path"},
        {"\\\\?\\C:\\windows\\Quorvel", "begins with \"\\\\?\\\", a form of path meant for programs. "
                                        "Please enter an ordinary path"},
        {"//?/c:/windows/Quorvel", "begins with \"\\\\?\\\""},
        {"\\\\?\\UNC\\server\\share\\Quorvel", "begins with \"\\\\?\\\""},
        {"\\\\.\\C:\\Quorvel", "begins with \"\\\\.\\\""},
        {"\\??\\C:\\Quorvel", "begins with \"\\??\\\""},
    };
    // What is streamed after the expectation is evaluated only when it fails, so CanonicalFolder
    // normally runs once for each case.
    for (const auto& [typed, reason] : refused)
        EXPECT_NE(ErrorOf([&] { CanonicalFolder(typed); }).find(reason), std::string::npos)
            << typed << ": " << ErrorOf([&] { CanonicalFolder(typed); });
}

// The system's own folders and the roots are refused, also by their short names, saying why and proposing
// the default; a folder of its own inside them is fine.
TEST_F(DestinationTest, TheSystemsFoldersAndRootsAreRefused) {
    const std::string windows = GetShellFolder(sfWindows);
    const std::string programFiles = GetProgramFilesDir();
    // Anything below the Windows folder is refused, but of Program Files, the profile and the like
    // only the folder itself. A short name is resolved for the comparison, and the message then
    // shows the long name too, so that the user sees why the typed one was refused.
    const std::pair<std::string, std::string> refused[] = {
        {windows, "it is the Windows folder or a folder inside it"},
        {GetShellFolder(sfSystem), "it is the Windows folder or a folder inside it"},
        {windows + "Quorvel", "it is the Windows folder or a folder inside it"},
        {"c:\\", "it is the root of a drive or share"},
        {"D:", "is not a full path"},
        {"D:\\", "it is the root of a drive or share"},
        {"\\\\server\\share\\", "it is the root of a drive or share"},
        {GetProgramFilesDir(), "it is a folder of the system"},
        {GetProfilesRoot(), "it is a folder of the system"},
        {SpecialFolder(CSIDL_PROFILE), "it is a folder of the system"},
        {SpecialFolder(CSIDL_DESKTOPDIRECTORY), "it is a folder of the system"},
        {SpecialFolder(CSIDL_LOCAL_APPDATA) + "\\Programs", "it is a folder of the system"},
        {GetCommonAppDataFolder(), "it is a folder of the system"},
        {ShortName(programFiles), "\" (which is \"" + programFiles + "\"): it is a folder of the system"},
        {ShortName(programFiles + "Common Files"), "Common Files\\\"): it is a folder of the system"},
    };
    const std::string suggestion =
        "Please choose a folder of its own, such as \"" + DefaultProgramFolder() + "\".";
    for (const auto& [folder, reason] : refused) {
        const std::string error = ErrorOf([&] { CheckedDestination(folder); });
        EXPECT_NE(error.find(reason), std::string::npos) << folder << ": " << error;
        // "D:" already fails for its form, before its place matters, so no suggestion is demanded
        // there.
        if (reason != "is not a full path") {
            EXPECT_NE(error.find(suggestion), std::string::npos) << error;
        }
    }
    // A folder inside Program Files or the desktop passes, and comes back with a backslash at its
    // end.
    EXPECT_EQ(CheckedDestination(GetProgramFilesDir() + "Braxhollow\\Quorvel"),
              GetProgramFilesDir() + "Braxhollow\\Quorvel\\");
    EXPECT_EQ(CheckedDestination(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Quorvel"),
              SpecialFolder(CSIDL_DESKTOPDIRECTORY) + "\\Quorvel\\");
    EXPECT_EQ(CheckedDestination(ShortName(programFiles) + "Braxhollow\\Quorvel"),
              ShortName(programFiles) + "Braxhollow\\Quorvel\\")
        << "the folder typed is the one recorded";
}

// A 32-bit setup on 64-bit Windows gets the x86 folders for Program Files: the 64-bit ones, which the
// system records beside them, are refused as well; where it records none (Wine), nothing else changes.
TEST_F(DestinationTest, TheSixtyFourBitProgramFilesFoldersAreRefused) {
    const TempFolder temp;
    // The second initializer uses the first variable, so their order matters.
    const std::string programs = temp.Path() + "\\Programs64\\", common = programs + "Common\\";
    const char key[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    ScopedRegistryValue programsValue(HKEY_LOCAL_MACHINE, key, "ProgramW6432Dir");
    ScopedRegistryValue commonValue(HKEY_LOCAL_MACHINE, key, "CommonW6432Dir");
    // Without the two values both folders must be accepted. That shows that the refusals further
    // down come from the registry and not from anything else about these folders.
    programsValue.Delete();
    commonValue.Delete();
    EXPECT_EQ(CheckedDestination(programs), programs);
    EXPECT_EQ(CheckedDestination(common), common);

    // One value is written without a backslash at its end and the other with one: both ways must
    // match the canonical folder.
    programsValue.SetString(temp.Path() + "\\Programs64");
    commonValue.SetString(common);
    for (const std::string& folder : {programs, common})
        EXPECT_NE(ErrorOf([&] { CheckedDestination(folder); }).find("it is a folder of the system"),
                  std::string::npos)
            << folder;
    EXPECT_EQ(CheckedDestination(common + "Braxhollow"), common + "Braxhollow\\");
}

// A group must be a folder of its own below Programs that holds links the system can save.
TEST_F(DestinationTest, AGroupNamedLikeADeviceOrASpecialFolderOrTooLongIsRefused) {
    // The group goes where the links of the installation's scope go.
    const std::string programs = GetProgramsFolder(InstallScope);
    // The longest name that still fits: the folder, two backslashes, the group and the link's name
    // together come to MAX_PATH - 1 = 259 characters, leaving one for the terminating null. With a
    // Programs path of 60 characters, the 23 of "\\Uninstall Quorvel.lnk" leave 176 for the group.
    const std::string longest(MAX_PATH - 1 - (programs + "\\\\Uninstall Quorvel.lnk").size(), 'g');
    // A special folder's short name is that folder too: links there would be among the system's tools.
    const std::string adminTools = KnownFolderPath(
        InstallScope == TInstallScope::AllUsers ? FOLDERID_CommonAdminTools : FOLDERID_AdminTools);
    // Expects a path without a backslash at its end; otherwise the last name would be empty.
    const auto lastName = [](const std::string& path) { return path.substr(path.rfind('\\') + 1); };
    // Names are compared without regard to case, and a device's name counts with an extension too.
    // One character more than the longest name is already too much.
    const std::pair<std::string, const char*> refused[] = {
        {"CON", "it is the name of a device"},
        {"com1.txt", "it is the name of a device"},
        {"LPT9", "it is the name of a device"},
        {"Startup", "it is a special folder of the Start Menu"},
        {"startup", "it is a special folder of the Start Menu"},
        {lastName(adminTools), "it is a special folder of the Start Menu"},
        {lastName(ShortName(adminTools)), "it is a special folder of the Start Menu"},
        {longest + "g", "is too long"},
        {std::string(200, 'g'), "is too long"},
    };
    for (const auto& [name, reason] : refused)
        EXPECT_NE(StartMenuGroupProblem(name).find(reason), std::string::npos)
            << name << ": " << StartMenuGroupProblem(name);
    // "Console" only begins like the device CON and must pass, as must the name that fills the
    // limit exactly.
    for (const std::string& name : {std::string("Quorvel"), std::string("Console"), longest})
        EXPECT_EQ(StartMenuGroupProblem(name), "") << name;
}

} // namespace
