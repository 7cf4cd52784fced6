/*
 * Checks entry names as text and derives folder paths and comparison keys from them.
 * CheckEntryName tests the name as a whole, then hands it segment by segment to CheckSegment; the
 * first rule broken throws through Refuse. The caller owns the set Taken, which holds names as
 * FoldedName gives them: CheckNotTaken fills it, and NamesTakenFolder finds only what was added
 * before.
 */
#include "ArchiveNames.h"

#include "ArchiveError.h"
#include "NameText.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Control characters are shown as \xNN so that the message shows the whole name.
std::string Printable(const std::string& name) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative, pass for control
        // characters and index Digits out of range. Byte 0x0A becomes \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            text += {'\\', 'x', Digits[byte >> 4], Digits[byte & 15]};
        else
            text += c;
    }
    return text;
}

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
    throw EArchiveError("Refused file name \"" + Printable(name) + "\" in archive: " + reason);
}

void CheckSegment(const std::string& name, std::string_view segment) {
    // Comes from a doubled separator, as in "a//b", or a trailing one, as in "a/".
    if (segment.empty())
        Refuse(name, "it has an empty folder or file name");
    if (segment == "..")
        Refuse(name, "it has a \"..\" segment");
    // Windows strips trailing dots and blanks, which would turn these into "." or "..".
    if (segment.find_first_not_of(". ") == std::string_view::npos)
        Refuse(name, "it has a segment made only of dots and blanks");
    if (IsReservedDeviceName(segment))
        Refuse(name, "it names a reserved device");
    // Windows would strip them and write the file under another name.
    if (segment.back() == '.' || segment.back() == ' ')
        Refuse(name, "it has a segment ending in a dot or a blank");
}

} // namespace

bool IsForbiddenCharacter(unsigned char C) {
    return C < 0x20 || std::string_view("<>\"|?*").find(static_cast<char>(C)) != std::string_view::npos;
}

bool IsReservedDeviceName(std::string_view Segment) {
    // Cut at the first dot, not the last: "nul .tar.gz" leaves "nul ", then "nul" once the blank
    // is gone.
    std::string_view base = Segment.substr(0, Segment.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    std::string upper(base);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    static constexpr std::array<std::string_view, 6> Devices = {"CON", "PRN",    "AUX",
                                                                "NUL", "CONIN$", "CONOUT$"};
    if (std::find(Devices.begin(), Devices.end(), upper) != Devices.end())
        return true;
    // A name shorter than three characters differs from both, so the substr below stays in range.
    if (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)
        return false;
    // Windows also reserves the superscript digits one to three.
    const std::string_view digit = std::string_view(upper).substr(3);
    // COM1 is reserved, while COM, COM0 and COM10 pass. The superscripts take more than one byte
    // in UTF-8, so they are compared as strings.
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\u00B9" ||
           digit == "\u00B2" || digit == "\u00B3";
}

void CheckEntryName(const std::string& Name) {
    if (Name.empty())
        Refuse(Name, "it is empty");
    // "C:x" is refused here too, though it is relative to the drive's current folder. A colon
    // further on, as in "a.txt:s", falls to the next check.
    if (IsSeparator(Name.front()) || (Name.size() >= 2 && Name[1] == ':'))
        Refuse(Name, "it is an absolute path");
    if (Name.find(':') != std::string::npos)
        Refuse(Name, "it contains \":\"");
    if (std::any_of(Name.begin(), Name.end(),
                    [](char c) { return IsForbiddenCharacter(static_cast<unsigned char>(c)); }))
        Refuse(Name, "it contains a character that Windows does not allow in file names");
    // The last segment is checked before the loop ends, so "a/" still passes its empty rest to
    // CheckSegment.
    std::string_view rest(Name);
    for (;;) {
        const auto end = std::find_if(rest.begin(), rest.end(), IsSeparator);
        CheckSegment(Name, rest.substr(0, static_cast<std::size_t>(end - rest.begin())));
        if (end == rest.end())
            break;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()) + 1);
    }
}

std::string FoldedName(const std::string& name) {
    std::string folded = FoldedCase(name);
    std::replace(folded.begin(), folded.end(), '/', '\\');
    return folded;
}

void CheckNotTaken(std::set<std::string>& Taken, const std::string& Name) {
    // The insert is the test as well: a refused name leaves Taken as it was.
    if (!Taken.insert(FoldedName(Name)).second)
        Refuse(Name,
               "an earlier entry has the same name when case is ignored, which Windows would overwrite");
}

bool NamesTakenFolder(const std::set<std::string>& Taken, const std::string& Name) {
    const std::string folded = FoldedName(Name);
    // For "a\b\c" this looks up "a" and "a\b", but not the whole name, which is left to
    // CheckNotTaken.
    for (std::size_t end = folded.find('\\'); end != std::string::npos; end = folded.find('\\', end + 1))
        if (Taken.count(folded.substr(0, end)))
            return true;
    return false;
}

std::string EntryFolder(const std::string& Name) {
    const auto last = std::find_if(Name.rbegin(), Name.rend(), IsSeparator);
    // last.base() is just past the separator, so one less leaves the separator out.
    return last == Name.rend() ? std::string() : std::string(Name.begin(), last.base() - 1);
}

std::string ToPlatformPath(const std::string& Name) {
    std::string path = Name;
    // Only "\" is replaced; a "/" stays, which IsPathDelimiter accepts on either platform.
    std::replace(path.begin(), path.end(), '\\', PathDelimiter);
    return path;
}

std::vector<std::string> EntryFolderPaths(const std::string& Folder, const std::string& Name) {
    std::vector<std::string> folders;
    const std::string path = Folder + ToPlatformPath(EntryFolder(Name));
    // Starts at the first folder's first character, later at the delimiter just found. Searching
    // from end + 1 is right only while no segment is empty, which CheckEntryName ensures. A name
    // without folders skips the loop.
    for (auto end = path.begin() + static_cast<std::ptrdiff_t>(Folder.size()); end != path.end();) {
        end = std::find_if(end + 1, path.end(), IsPathDelimiter);
        folders.emplace_back(path.begin(), end);
    }
    return folders;
}
