#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Entry names come from the archive, so they must not decide where outside the target folder a file
// lands, nor address a device or an alternate data stream on Windows. They are checked as text (UTF-8),
// once read from the archive. Both "\" and "/" separate folders.

// A character that Windows allows in no file or folder name (":" and the separators aside).
bool IsForbiddenCharacter(unsigned char C);

// A name that Windows takes for a device (CON, NUL, COM1, ...) whatever its extension, trailing blanks
// before the extension ignored.
bool IsReservedDeviceName(std::string_view Segment);

// Throws EArchiveError quoting the name when it is refused.
void CheckEntryName(const std::string& Name);

// Refuses a name that Windows would take for one already in Taken (case and "/" or "\\" aside), and
// adds it.
void CheckNotTaken(std::set<std::string>& Taken, const std::string& Name);

// Whether one of the entry name's folders has a name in Taken, that is, an earlier entry's file.
bool NamesTakenFolder(const std::set<std::string>& Taken, const std::string& Name);

// The folder part of a name ("bin" for "bin\app.exe"), empty when the name has none.
std::string EntryFolder(const std::string& Name);

// Each folder of the entry name below Folder (ending with the path delimiter), outermost first:
// Folder + "a", then Folder + "a\\b" for "a\\b\\c.txt".
std::vector<std::string> EntryFolderPaths(const std::string& Folder, const std::string& Name);

// The platform's path delimiter, and whether a character separates folders in a path of this platform.
#ifdef _WIN32
inline constexpr char PathDelimiter = '\\';
inline bool IsPathDelimiter(char C) {
    return C == '\\' || C == '/';
}
#else
inline constexpr char PathDelimiter = '/';
inline bool IsPathDelimiter(char C) {
    return C == '/';
}
#endif

// The name with the platform's path delimiter between its segments.
std::string ToPlatformPath(const std::string& Name);
