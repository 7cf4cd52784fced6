#pragma once

#include <string>
#include <vector>

// The digests of a distribution's files inside its setup.exe (SetupDigests.h).

// The SHA-256 of the file, as 64 uppercase hex digits.
std::string FileSha256(const std::string& Path);

// Fills the room in the setup program at SetupPath with the digests of the files of SetupDigests.h in
// Folder, and sets the program's PE checksum again. Raises EArchiveError for a program without the room
// (not a setup.exe of this build) or one whose room is already filled.
void FillSetupDigests(const std::string& SetupPath, const std::string& Folder);

// What differs in the distribution in Folder from what its setup.exe vouches for, one message per file;
// empty when every file is the one it was made with. Raises EArchiveError for a setup.exe without
// digests.
std::vector<std::string> VerifyDistribution(const std::string& Folder);
