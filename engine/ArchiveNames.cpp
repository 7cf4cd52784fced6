#include "ArchiveNames.h"

#include "ArchiveError.h"
#include "NameText.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace {

bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

// Control characters are shown as \xNN so that the message shows the whole name.
std::string Printable(const std::string& Name) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string Text;
    for (const char C : Name) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte < 0x20)
            Text += {'\\', 'x', Digits[Byte >> 4], Digits[Byte & 15]};
        else
            Text += C;
    }
    return Text;
}

[[noreturn]] void Refuse(const std::string& Name, const std::string& Reason) {
    throw EArchiveError("Refused file name \"" + Printable(Name) + "\" in archive: " + Reason);
}

void CheckSegment(const std::string& Name, std::string_view Segment) {
    if (Segment.empty())
        Refuse(Name, "it has an empty folder or file name");
    if (Segment == "..")
        Refuse(Name, "it has a \"..\" segment");
    // Windows strips trailing dots and blanks, which would turn these into "." or "..".
    if (Segment.find_first_not_of(". ") == std::string_view::npos)
        Refuse(Name, "it has a segment made only of dots and blanks");
    if (IsReservedDeviceName(Segment))
        Refuse(Name, "it names a reserved device");
    // Windows would strip them and write the file under another name.
    if (Segment.back() == '.' || Segment.back() == ' ')
        Refuse(Name, "it has a segment ending in a dot or a blank");
}

} // namespace

bool IsForbiddenCharacter(unsigned char C) {
    return C < 0x20 || std::string_view("<>\"|?*").find(static_cast<char>(C)) != std::string_view::npos;
}

bool IsReservedDeviceName(std::string_view Segment) {
    std::string_view Base = Segment.substr(0, Segment.find('.'));
    while (!Base.empty() && Base.back() == ' ')
        Base.remove_suffix(1);
    std::string Upper(Base);
    std::transform(Upper.begin(), Upper.end(), Upper.begin(),
                   [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; });
    static constexpr std::array<std::string_view, 6> Devices = {"CON", "PRN",    "AUX",
                                                                "NUL", "CONIN$", "CONOUT$"};
    if (std::find(Devices.begin(), Devices.end(), Upper) != Devices.end())
        return true;
    if (Upper.compare(0, 3, "COM") != 0 && Upper.compare(0, 3, "LPT") != 0)
        return false;
    // Windows also reserves the superscript digits one to three.
    const std::string_view Digit = std::string_view(Upper).substr(3);
    return (Digit.size() == 1 && Digit[0] >= '1' && Digit[0] <= '9') || Digit == "\u00B9" ||
           Digit == "\u00B2" || Digit == "\u00B3";
}

void CheckEntryName(const std::string& Name) {
    if (Name.empty())
        Refuse(Name, "it is empty");
    if (IsSeparator(Name.front()) || (Name.size() >= 2 && Name[1] == ':'))
        Refuse(Name, "it is an absolute path");
    if (Name.find(':') != std::string::npos)
        Refuse(Name, "it contains \":\"");
    if (std::any_of(Name.begin(), Name.end(),
                    [](char C) { return IsForbiddenCharacter(static_cast<unsigned char>(C)); }))
        Refuse(Name, "it contains a character that Windows does not allow in file names");
    std::string_view Rest(Name);
    for (;;) {
        const auto End = std::find_if(Rest.begin(), Rest.end(), IsSeparator);
        CheckSegment(Name, Rest.substr(0, static_cast<std::size_t>(End - Rest.begin())));
        if (End == Rest.end())
            break;
        Rest.remove_prefix(static_cast<std::size_t>(End - Rest.begin()) + 1);
    }
}

std::string FoldedName(const std::string& Name) {
    std::string Folded = FoldedCase(Name);
    std::replace(Folded.begin(), Folded.end(), '/', '\\');
    return Folded;
}

void CheckNotTaken(std::set<std::string>& Taken, const std::string& Name) {
    if (!Taken.insert(FoldedName(Name)).second)
        Refuse(Name,
               "an earlier entry has the same name when case is ignored, which Windows would overwrite");
}

std::string EntryFolder(const std::string& Name) {
    const auto Last = std::find_if(Name.rbegin(), Name.rend(), IsSeparator);
    return Last == Name.rend() ? std::string() : std::string(Name.begin(), Last.base() - 1);
}

std::string ToPlatformPath(const std::string& Name) {
    std::string Path = Name;
    std::replace(Path.begin(), Path.end(), '\\', PathDelimiter);
    return Path;
}

std::vector<std::string> EntryFolderPaths(const std::string& Folder, const std::string& Name) {
    std::vector<std::string> Folders;
    const std::string Path = Folder + ToPlatformPath(EntryFolder(Name));
    for (auto End = Path.begin() + static_cast<std::ptrdiff_t>(Folder.size()); End != Path.end();) {
        End = std::find_if(End + 1, Path.end(), IsPathDelimiter);
        Folders.emplace_back(Path.begin(), End);
    }
    return Folders;
}
