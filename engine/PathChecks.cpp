#include "PathChecks.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NativeFiles.h"

#include <algorithm>
#include <cctype>

std::string LinkRefusal(const std::string& Folder, const std::string& Link) {
    return "Refused folder \"" + Link + "\": it is a link to another place, not a real folder inside \"" +
           Folder + "\". Remove the link, then try again.";
}

void RefuseLink(const std::string& Folder, const std::string& Link) {
    throw EArchiveError(LinkRefusal(Folder, Link));
}

void CheckNoLinks(const std::string& Folder, const std::string& Name) {
    for (const std::string& Path : EntryFolderPaths(Folder, Name)) {
        if (IsLink(Path))
            RefuseLink(Folder, Path);
        if (!IsFolder(Path))
            return;
    }
}

namespace {

bool IsScratchName(const std::string& Name, const char* Extension) {
    const std::string Suffix = std::string(".") + Extension;
    if (Name.size() <= 3 + Suffix.size() || Name.compare(0, 3, "~qv") != 0 || !Name.ends_with(Suffix))
        return false;
    const std::string Number = Name.substr(3, Name.size() - 3 - Suffix.size());
    return std::all_of(Number.begin(), Number.end(),
                       [](char C) { return std::isdigit(static_cast<unsigned char>(C)); });
}

} // namespace

bool IsRunPath(const std::string& Folder, const std::string& Path, const char* Scratch) {
    if (Path.size() <= Folder.size() || Path.compare(0, Folder.size(), Folder) != 0)
        return false;
    const std::string Name = Path.substr(Folder.size());
    try {
        CheckEntryName(Name);
        CheckNoLinks(Folder, Name);
    } catch (const EArchiveError&) {
        return false;
    }
    const std::string Folders = EntryFolder(Name);
    return !IsLink(Path) &&
           (!Scratch || IsScratchName(Name.substr(Folders.empty() ? 0 : Folders.size() + 1), Scratch));
}
