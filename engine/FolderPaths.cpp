#include "FolderPaths.h"

#include "ArchiveNames.h"

#include "Text.h"

#include <algorithm>
#include <cctype>

bool HasDrive(const std::string& Path) {
    return Path.size() >= 2 && std::isalpha(static_cast<unsigned char>(Path[0])) && Path[1] == ':';
}

std::size_t RootLength(const std::string& Path) {
    if (HasDrive(Path))
        return Path.size() >= 3 && Path[2] == '\\' ? 3 : std::string::npos;
    if (Path.rfind("\\\\", 0) != 0)
        return std::string::npos;
    const std::size_t server = Path.find('\\', 2);
    if (server == std::string::npos || server == 2 || server + 1 >= Path.size() || Path[server + 1] == '\\')
        return std::string::npos;
    const std::size_t share = Path.find('\\', server + 1);
    return share == std::string::npos ? Path.size() : share + 1;
}

std::string WithSeparator(std::string Folder) {
    if (!Folder.empty() && Folder.back() != '\\')
        Folder += '\\';
    return Folder;
}

std::string WithBackslashes(std::string Path) {
    std::replace(Path.begin(), Path.end(), '/', '\\');
    return Path;
}

namespace {

// Cut as UTF-16, so that the cut never falls inside a character.
bool HasTextAt(const std::string& Text, const std::string& Part, bool AtEnd) {
    const std::wstring text = Wide(Text), part = Wide(Part);
    return text.size() >= part.size() &&
           SameText(Narrow(text.substr(AtEnd ? text.size() - part.size() : 0, part.size())), Part);
}

} // namespace

bool StartsWithText(const std::string& Text, const std::string& Prefix) {
    return HasTextAt(Text, Prefix, false);
}

bool EndsWithText(const std::string& Text, const std::string& Suffix) {
    return HasTextAt(Text, Suffix, true);
}

std::string GroupNameProblem(const std::string& Name) {
    if (Name.empty())
        return "Please enter a name for the Start Menu folder.";
    if (Name.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return "The Start Menu folder \"" + Name +
               "\" cannot be made: a folder name may not contain any of the characters \\ / : * ? \" < > |. "
               "Please choose another name.";
    if (Name.back() == '.' || Name.back() == ' ')
        return "The Start Menu folder \"" + Name +
               "\" cannot be made: a folder name may not end with a dot or a blank. Please choose another "
               "name.";
    if (IsReservedDeviceName(Name))
        return "The Start Menu folder \"" + Name +
               "\" cannot be made: it is the name of a device. Please choose another name.";
    return {};
}
