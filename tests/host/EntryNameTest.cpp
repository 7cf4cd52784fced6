/*
 * Checks which entry names an archive may carry and what a refused name does to an extraction. One
 * table pairs bad names with the reason expected in the message, another lists names that look
 * similar but are fine. The refused names are used twice: directly with CheckEntryName, and as the
 * second entry of a real archive, where the first entry must vanish as well. A last test covers
 * how EntryFolder splits off the folder part.
 */
#include "ArchiveNames.h"
#include "Compression.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Shown falls back to Name, so a row gives it only where the message differs from the name, as
// with control characters, which are quoted as \x09 and the like. Name has to stay declared before
// Shown, because the default reads it.
struct RefusedName {
    std::string Name;
    const char* Reason;
    std::string Shown = Name; // as the message quotes it
};

// Where several reasons fit, the row fixes which one is reported: "c:a.txt" is an absolute path
// before it is a name with a colon, "NUL " is a device before it is a name ending in a blank, and
// ".. " is dots and blanks before it is a bad ending. Reordering the checks in CheckEntryName can
// therefore break rows here.
const std::vector<RefusedName> RefusedNames = {
    {"", "it is empty"},
    {"\\a.txt", "it is an absolute path"},
    {"/a.txt", "it is an absolute path"},
    {"\\\\server\\share\\a.txt", "it is an absolute path"},
    {"C:\\a.txt", "it is an absolute path"},
    {"c:a.txt", "it is an absolute path"},
    {"..\\a.txt", "it has a \"..\" segment"},
    {"../a.txt", "it has a \"..\" segment"},
    {"bin\\..\\..\\a.txt", "it has a \"..\" segment"},
    {"bin/../a.txt", "it has a \"..\" segment"},
    {"bin\\..", "it has a \"..\" segment"},
    {"..", "it has a \"..\" segment"},
    {"bin\\.\\a.txt", "it has a segment made only of dots and blanks"},
    {"bin\\...\\a.txt", "it has a segment made only of dots and blanks"},
    {".. \\a.txt", "it has a segment made only of dots and blanks"},
    {"bin\\\\a.txt", "it has an empty folder or file name"},
    {"bin\\", "it has an empty folder or file name"},
    {"a.txt:stream", "it contains \":\""},
    {"bin\\a:b", "it contains \":\""},
    {"a<b", "it contains a character that Windows does not allow in file names"},
    {"a>b", "it contains a character that Windows does not allow in file names"},
    {"a\"b", "it contains a character that Windows does not allow in file names"},
    {"a|b", "it contains a character that Windows does not allow in file names"},
    {"a?b", "it contains a character that Windows does not allow in file names"},
    {"a*b", "it contains a character that Windows does not allow in file names"},
    {std::string("a\0b", 3), "it contains a character that Windows does not allow in file names", "a\\x00b"},
    {"a\tb", "it contains a character that Windows does not allow in file names", "a\\x09b"},
    {"a\x1f"
     "b",
     "it contains a character that Windows does not allow in file names", "a\\x1fb"},
    {"CON", "it names a reserved device"},
    {"con", "it names a reserved device"},
    {"Prn.txt", "it names a reserved device"},
    {"aux.tar.gz", "it names a reserved device"},
    {"NUL ", "it names a reserved device"},
    {"nul .txt", "it names a reserved device"},
    {"COM1", "it names a reserved device"},
    {"com9.log", "it names a reserved device"},
    {"LPT1", "it names a reserved device"},
    {"lpt9", "it names a reserved device"},
    {"COM\u00B9", "it names a reserved device"},
    {"lpt\u00B3.txt", "it names a reserved device"},
    {"bin\\con\\a.txt", "it names a reserved device"},
    {"bin\\LPT3.dat", "it names a reserved device"},
    {"CONIN$", "it names a reserved device"},
    {"conout$.txt", "it names a reserved device"},
    {"trail.", "it has a segment ending in a dot or a blank"},
    {"trail ", "it has a segment ending in a dot or a blank"},
    {"bin.\\a.txt", "it has a segment ending in a dot or a blank"},
    {"bin \\a.txt", "it has a segment ending in a dot or a blank"},
};

// Near misses of the refused names, which guard against checks that are too broad: device names
// with a letter or digit too many, a device name used as an extension, dots at the start or in the
// middle, and 0x7F, which lies above the refused control characters.
const std::vector<std::string> AcceptedNames = {
    "a.txt",
    "bin\\app.exe",
    "bin/app.exe",
    "deep\\er\\still\\f",
    ".hidden",
    "a..b",
    "..a",
    "x y",
    "CONSOLE.txt",
    "acon",
    "con1",
    "COM0",
    "COM10",
    "LPT",
    "lpt0.txt",
    "x.con",
    "NULL",
    "auxiliary\\a",
    "\u00E9t\u00E9.txt",
    "COM\u00B4",
    "a\x7f"
    "b",
};

TEST(EntryNameTest, RefusedNamesAreQuotedWithTheReason) {
    for (const RefusedName& Case : RefusedNames) {
        SCOPED_TRACE(Case.Name);
        try {
            CheckEntryName(Case.Name);
            ADD_FAILURE() << "accepted";
        } catch (const EArchiveError& Error) {
            // The whole message is compared, so both the quoting and the reason are fixed.
            EXPECT_EQ(std::string(Error.what()),
                      "Refused file name \"" + Case.Shown + "\" in archive: " + Case.Reason);
        }
    }
}

TEST(EntryNameTest, OrdinaryNamesAreAccepted) {
    for (const std::string& Name : AcceptedNames)
        EXPECT_NO_THROW(CheckEntryName(Name)) << Name;
}

// The bytes an archive stores for a name of Latin-1 letters, as a Western system writes them.
std::string InWesternCodePage(const std::string& Text) {
    std::string Bytes;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Text[I]);
        Bytes += Byte < 0x80 ? Text[I] : static_cast<char>(((Byte & 0x03) << 6) | (Text[++I] & 0x3F));
    }
    return Bytes;
}

TEST(EntryNameTest, ARefusedEntryLeavesNothingOfTheExtraction) {
    Sandbox Box;
    const fs::path Target = Box.Path() / "target";
    for (const RefusedName& Case : RefusedNames) {
        SCOPED_TRACE(Case.Name);
        fs::create_directories(Target / "bin");
        const fs::path Archive = Box.Path() / "archive.dat";
        // The good entry comes first, so there is something to undo when the second name is
        // refused.
        WriteFile(Archive, ArchiveOf({{"first.txt", "first"}, {InWesternCodePage(Case.Name), "refused"}}));
        EXPECT_THROW(ExtractArchive(Archive.string(), Target.string()), EArchiveError);
        EXPECT_EQ(StrayPaths(Box.Path()), std::vector<std::string>{});
        // The folder that was there before the run stays, while first.txt must be gone.
        EXPECT_EQ(PathsBelow(Target), std::vector<std::string>{"bin"});
        fs::remove_all(Target);
    }
}

TEST(EntryNameTest, FolderOfAName) {
    // Either separator ends the folder part, only the last one is cut off, and a name without one
    // gives an empty folder.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"a.txt", ""}, {"bin\\app.exe", "bin"}, {"bin/app.exe", "bin"}, {"a\\b\\c.txt", "a\\b"}};
    for (const auto& [Name, Folder] : Cases)
        EXPECT_EQ(EntryFolder(Name), Folder) << Name;
}

} // namespace
