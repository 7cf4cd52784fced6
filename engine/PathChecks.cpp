/*
 * Judges whether a name below a folder can be reached without passing through a link. CheckNoLinks
 * walks the entry's folders and throws at the first link; IsRunPath reuses that walk and turns the
 * exception into a plain no.
 */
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
    for (const std::string& path : EntryFolderPaths(Folder, Name)) {
        if (IsLink(path))
            RefuseLink(Folder, path);
        // The early return needs outer folders to come first: below one that is missing there can
        // be no link.
        if (!IsFolder(path))
            return;
    }
}

namespace {

bool IsScratchName(const std::string& name, const char* extension) {
    const std::string suffix = std::string(".") + extension;
    // At least one digit must stand between the two parts: "~qv0.tmp" passes, "~qv.tmp" does not.
    if (name.size() <= 3 + suffix.size() || name.compare(0, 3, "~qv") != 0 || !name.ends_with(suffix))
        return false;
    const std::string number = name.substr(3, name.size() - 3 - suffix.size());
    return std::all_of(number.begin(), number.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

bool IsRunPath(const std::string& Folder, const std::string& Path, const char* Scratch) {
    // Folder's final delimiter makes the prefix test exact: "C:\App\" does not match "C:\App2\x".
    if (Path.size() <= Folder.size() || Path.compare(0, Folder.size(), Folder) != 0)
        return false;
    const std::string name = Path.substr(Folder.size());
    try {
        CheckEntryName(name);
        CheckNoLinks(Folder, name);
    } catch (const EArchiveError&) {
        return false;
    }
    const std::string folders = EntryFolder(name);
    return !IsLink(Path) &&
           (!Scratch || IsScratchName(name.substr(folders.empty() ? 0 : folders.size() + 1), Scratch));
}
