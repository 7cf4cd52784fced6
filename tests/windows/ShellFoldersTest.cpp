/*
 * Checks that a shell folder lookup returns the folder held in the registry or given by the
 * system, with a backslash at its end unless the answer is empty. One table ties each
 * registry-backed kind to its root, key and value name, and the parameterized test writes a series
 * of stored forms into that value and reads them back through GetShellFolder. The remaining tests
 * cover absent keys, the kinds that Windows itself answers, and two functions that build on such
 * values. The registry is changed through guard objects, so a lookup belongs inside the life of
 * its guard.
 */
#include "InstallAccessories.h"
#include "TestSupport.h"
#include "Text.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

const char UserKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char MachineKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

struct RegistryKind {
    TShellFolderKind kind;
    HKEY root;
    const char* key;
    const char* value;
};

// Both the value cases and the missing-key test run over this table, so a row added here is
// covered by both. A kind may appear once only: its number becomes the test's name, and gtest
// refuses duplicate names.
const RegistryKind RegistryKinds[] = {
    {sfDesktop, HKEY_CURRENT_USER, UserKey, "Desktop"},
    {sfStartMenu, HKEY_CURRENT_USER, UserKey, "Start Menu"},
    {sfPrograms, HKEY_CURRENT_USER, UserKey, "Programs"},
    {sfStartup, HKEY_CURRENT_USER, UserKey, "Startup"},
    {sfPersonal, HKEY_CURRENT_USER, UserKey, "Personal"},
    {sfAppData, HKEY_CURRENT_USER, UserKey, "AppData"},
    {sfFonts, HKEY_CURRENT_USER, UserKey, "Fonts"},
    {sfSendTo, HKEY_CURRENT_USER, UserKey, "SendTo"},
    {sfRecent, HKEY_CURRENT_USER, UserKey, "Recent"},
    {sfFavorites, HKEY_CURRENT_USER, UserKey, "Favorites"},
    {sfCache, HKEY_CURRENT_USER, UserKey, "Cache"},
    {sfCookies, HKEY_CURRENT_USER, UserKey, "Cookies"},
    {sfHistory, HKEY_CURRENT_USER, UserKey, "History"},
    {sfNetHood, HKEY_CURRENT_USER, UserKey, "NetHood"},
    {sfPrintHood, HKEY_CURRENT_USER, UserKey, "PrintHood"},
    {sfTemplates, HKEY_CURRENT_USER, UserKey, "Templates"},
    {sfLocalAppData, HKEY_CURRENT_USER, UserKey, "Local AppData"},
    {sfProgramFiles, HKEY_LOCAL_MACHINE, MachineKey, "ProgramFilesDir"},
    {sfCommonFiles, HKEY_LOCAL_MACHINE, MachineKey, "CommonFilesDir"},
    {sfConfigPath, HKEY_LOCAL_MACHINE, MachineKey, "ConfigPath"},
    {sfDevicePath, HKEY_LOCAL_MACHINE, MachineKey, "DevicePath"},
    {sfMediaPath, HKEY_LOCAL_MACHINE, MachineKey, "MediaPath"},
    {sfWallPaperDir, HKEY_LOCAL_MACHINE, MachineKey, "WallPaperDir"},
};

struct ValueCase {
    const char* name;
    DWORD type;
    std::string stored; // the characters stored, with their NUL where a string has one
    std::string expected;
};

// Lengths are given because a std::string built from a bare literal ends at the first NUL. In the
// case "trailing separator", ten characters and their NUL make 11.
const ValueCase ValueCases[] = {
    {"plain", REG_SZ, std::string("Q:\\Quorvel Tests\\Folder\0", 25), "Q:\\Quorvel Tests\\Folder\\"},
    {"trailing separator", REG_SZ, std::string("Q:\\Folder\\\0", 11), "Q:\\Folder\\"},
    {"empty", REG_SZ, std::string("\0", 1), ""},
    {"no bytes", REG_SZ, std::string(), ""},
    {"expandable, unexpanded", REG_EXPAND_SZ, std::string("%SystemRoot%\\Folder\0", 20),
     "%SystemRoot%\\Folder\\"},
    {"cut at the first NUL", REG_SZ, std::string("Q:\\A\0B\\C\0", 9), "Q:\\A\\"},
    {"drive root", REG_SZ, std::string("Q:\\\0", 4), "Q:\\"},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of RegistryKind;
// without it a failure would print the row as raw bytes.
void PrintTo(const RegistryKind& kind, std::ostream* out) {
    *out << kind.value;
}

class RegistryKindTest : public testing::TestWithParam<RegistryKind> {};

TEST_P(RegistryKindTest, ReadsItsValueWithTheTrailingSeparatorRule) {
    const RegistryKind& kind = GetParam();
    ScopedRegistryValue value(kind.root, kind.key, kind.value);
    for (const ValueCase& c : ValueCases) {
        SCOPED_TRACE(c.name);
        value.SetCharacters(c.stored, c.type);
        EXPECT_EQ(GetShellFolder(kind.kind), c.expected);
    }
    // An absent value is a state of its own, apart from the empty string and the zero bytes tried
    // above, yet it gives the same answer.
    value.Delete();
    EXPECT_EQ(GetShellFolder(kind.kind), "") << "absent value";

    // A number under the name is an error that names the value, not an empty answer.
    value.SetDword(1);
    EXPECT_EQ(ErrorOf([&] { GetShellFolder(kind.kind); }),
              std::string("Invalid data type for '") + kind.value + "'");
}

INSTANTIATE_TEST_SUITE_P(AllRegistryKinds, RegistryKindTest, testing::ValuesIn(RegistryKinds),
                         [](const testing::TestParamInfo<RegistryKind>& info) {
                             // gtest allows only letters, digits and underscores here, so a value
                             // name such as "Start Menu" would not do.
                             return "Kind" + std::to_string(info.param.kind);
                         });

TEST(ShellFolderTest, MissingKeysGiveEmptyStringsAndAreNotCreated) {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        ScopedEmptyRoot empty(root);
        for (const RegistryKind& kind : RegistryKinds) {
            if (kind.root == root) {
                EXPECT_EQ(GetShellFolder(kind.kind), "") << kind.value;
            }
        }
        HKEY created = nullptr;
        const char* path = root == HKEY_CURRENT_USER ? UserKey : MachineKey;
        // Opening never creates a key, so success here would mean that one of the lookups above
        // had made it.
        EXPECT_NE(RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &created), ERROR_SUCCESS)
            << "a lookup created " << path;
    }
}

template <typename Call> std::string SystemAnswer(Call call) {
    wchar_t buffer[MAX_PATH + 1] = {};
    call(buffer, MAX_PATH + 1);
    return Narrow(buffer);
}

TEST(ShellFolderTest, SystemKindsComeFromTheSystemWithOneTrailingSeparator) {
    const std::string windows = SystemAnswer([](wchar_t* b, DWORD n) { GetWindowsDirectoryW(b, n); });
    const std::string system = SystemAnswer([](wchar_t* b, DWORD n) { GetSystemDirectoryW(b, n); });
    const std::string temp = SystemAnswer([](wchar_t* b, DWORD n) { GetTempPathW(n, b); });
    ASSERT_FALSE(windows.empty());
    ASSERT_EQ(temp.back(), '\\');

    EXPECT_EQ(GetShellFolder(sfWindows), windows + "\\");
    EXPECT_EQ(GetShellFolder(sfSystem), system + "\\");
    EXPECT_EQ(GetShellFolder(sfTemp), temp) << "an answer ending in a separator is kept as it is";
    // The first two characters of, say, "C:\windows\system32" are the drive, "C:". The line after
    // this one also ties the test to a system on that drive.
    EXPECT_EQ(GetShellFolder(sfSystemDrive), system.substr(0, 2) + "\\");
    EXPECT_EQ(GetShellFolder(sfSystemDrive), "C:\\");
}

TEST(ShellFolderTest, ProgramFilesDirIsTheMachineValue) {
    ScopedRegistryValue value(HKEY_LOCAL_MACHINE, MachineKey, "ProgramFilesDir");
    value.SetString("E:\\Programs");
    EXPECT_EQ(GetProgramFilesDir(), "E:\\Programs\\");
    value.Delete();
    EXPECT_EQ(GetProgramFilesDir(), "");
}

TEST(ShellFolderTest, ProfilesRootIsTheAppDataFolderUpToItsSecondSeparator) {
    // The first backslash of "D:\Users\Ann\AppData\Roaming" is at index 2 and the second at 8, so
    // nine characters stay. A share's two leading backslashes are already the first and the
    // second. "C:\Users" counts the backslash that the lookup adds as its second, while "C:" gets
    // only one that way and gives an empty root.
    const struct {
        const char* appData;
        const char* root;
    } cases[] = {
        {"D:\\Users\\Ann\\AppData\\Roaming", "D:\\Users\\"},
        {"C:\\Documents and Settings\\Ann\\Application Data\\", "C:\\Documents and Settings\\"},
        {"\\\\server\\share\\Ann\\AppData", "\\\\"},
        {"C:\\Users", "C:\\Users\\"},
        {"C:", ""},
        {"AppData", ""},
        {"", ""},
    };
    ScopedRegistryValue value(HKEY_CURRENT_USER, UserKey, "AppData");
    for (const auto& c : cases) {
        value.SetString(c.appData);
        EXPECT_EQ(GetProfilesRoot(), c.root) << c.appData;
    }
    value.Delete();
    EXPECT_EQ(GetProfilesRoot(), "");
}

} // namespace
