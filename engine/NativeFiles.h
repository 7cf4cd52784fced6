#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The library's paths and the program's text; its narrow strings are in the code page on Windows.
std::filesystem::path PathOf(const std::string& Text);
std::string TextOf(const std::filesystem::path& Path);

// Files by their paths in the program's own text, UTF-8; Windows takes them as UTF-16. Each failure
// leaves the error for FileErrorMessage.

// The C library's fopen. A file held with HoldForReading is read through the held file, never by name.
std::FILE* OpenFile(const std::string& Path, const char* Mode);

#ifdef _WIN32
// From now on the file that the program names Path is read only through File (a Windows handle opened
// for reading), which stays open until the program ends: whatever happens to the name, what is read
// is the file that was held.
void HoldForReading(const std::string& Path, void* File);

// A handle to the held file for Path, rewound to its start (INVALID_HANDLE_VALUE, with the system's error,
// when it cannot be had), or null when no file is held for Path. It shares the held handle's position:
// read one such handle at a time.
void* ReopenHeld(const std::string& Path);
#endif

// A file that did not exist, opened for writing, so that nothing of someone else's is ever overwritten;
// null with errno EEXIST when the name is taken.
std::FILE* CreateNewFile(const std::string& Path);

bool RemoveFile(const std::string& Path);

// RemoveFile, tried again for about two seconds while another program holds the file for a moment.
bool RemoveFileWhenFree(const std::string& Path);

// Empties the file, keeping its name.
bool TruncateFile(const std::string& Path);

// Writes Size bytes to File, which has no buffer of its own (setvbuf _IONBF); on Windows straight
// through WriteFile, since the C library there loses the system's reason for a failed write. A failure
// leaves that reason for LastFileError.
bool WriteAll(std::FILE* File, const void* Data, std::size_t Size);

// Creates the file at Path, or empties the one there, and writes Bytes into it. Raises EArchiveError with
// the system's code and the file.
void WriteWholeFile(const std::string& Path, std::string_view Bytes);

// What was written to File reaches the disk itself, not only the system's cache.
bool FlushToDisk(std::FILE* File);

// Puts Source in Target's place in one step, replacing a file of that name, and on the disk before it
// returns.
bool ReplaceWith(const std::string& Source, const std::string& Target);

// Gives the file Source a second name, Link, which must be free; false also where the volume keeps one
// name per file.
bool LinkAs(const std::string& Source, const std::string& Link);

// Gives Source the name Target, which must be free.
bool MoveToFreeName(const std::string& Source, const std::string& Target);

bool FileExists(const std::string& Path);

// A symbolic link or a junction (any reparse point on Windows), which a write must never go through.
bool IsLink(const std::string& Path);

// A real folder, not a link to one.
bool IsFolder(const std::string& Path);

bool MakeFolder(const std::string& Path);

// Removes the folder when it is empty.
bool RemoveEmptyFolder(const std::string& Path);

// The names a folder holds (never "." and ".."), each with whether it is a folder or a link to one; none
// when the folder cannot be read.
std::vector<std::pair<std::string, bool>> FolderEntries(const std::string& Folder);

// A folder is never a file to replace; a refusal leaves the error of a denied access for FileErrorMessage.
bool RefuseFolder(const std::string& Path);
