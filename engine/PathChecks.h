#pragma once

#include <string>

// Checks of paths on the disk that the installation run, the extraction and the uninstaller share, beside
// the name rules of ArchiveNames.h. Folder always ends with the path delimiter.

// Why the folder Link below Folder is refused: a link to another place where a real folder is expected.
std::string LinkRefusal(const std::string& Folder, const std::string& Link);

// Refuses (EArchiveError) the folder Link below Folder with that reason.
[[noreturn]] void RefuseLink(const std::string& Folder, const std::string& Link);

// Refuses, before anything is written, an entry name Name whose folders below Folder pass through a
// symbolic link or a junction, which could lead the write anywhere.
void CheckNoLinks(const std::string& Folder, const std::string& Name);

// Whether Path, as read back from a run's journal, names something that a run in Folder makes itself:
// inside Folder, under a name the archive rules accept, reached through real folders only and no link
// itself. With Scratch ("tmp", "bak"), its own name must also be one of the run's ~qvN.<Scratch>.
bool IsRunPath(const std::string& Folder, const std::string& Path, const char* Scratch = nullptr);
