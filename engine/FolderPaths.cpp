#include "FolderPaths.h"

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

bool StartsWithText(const std::string& Text, const std::string& Prefix) {
    return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}
