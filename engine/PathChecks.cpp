#include "PathChecks.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NativeFiles.h"

void RefuseLink(const std::string& Folder, const std::string& Link) {
    throw EArchiveError("Refused folder \"" + Link +
                        "\": it is a link to another place, not a real folder inside \"" + Folder +
                        "\". Remove the link, then try again.");
}

void CheckNoLinks(const std::string& Folder, const std::string& Name) {
    for (const std::string& Path : EntryFolderPaths(Folder, Name)) {
        if (IsLink(Path))
            RefuseLink(Folder, Path);
        if (!IsFolder(Path))
            return;
    }
}
