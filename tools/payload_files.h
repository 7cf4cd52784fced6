#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files an archive is packed from, and the uninstaller's list of an archive's names.

struct PayloadFile {
    std::string Name; // as stored: "\" between folders
    std::filesystem::path Source;
};

// The files that Arguments name relative to Base; an argument that is a folder adds every file below it,
// in name order. Refuses, naming each, every entry that an argument names or that lies below one and is
// neither a regular file nor a real folder: a link (any reparse point on Windows), a pipe, a device.
std::vector<PayloadFile> CollectFiles(const std::filesystem::path& Base,
                                      const std::vector<std::string>& Arguments);

// Refuses the names that extraction would refuse, names outside ASCII and names given twice.
void CheckFiles(const std::vector<PayloadFile>& Files);

// Writes the archive at zlib level Level; nothing is left of it when anything fails.
void WriteArchive(const std::string& ArchivePath, const std::vector<PayloadFile>& Files, int Level);

// Writes the name of every entry of the archive into ListPath, one per line ended by CR LF, after
// checking every entry's data: the uninstaller's Uninstaller.lst.
void WriteNameList(const std::string& ArchivePath, const std::string& ListPath);
