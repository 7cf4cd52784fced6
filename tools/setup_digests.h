#pragma once

#include <string>
#include <vector>

// The digests of a distribution's files inside its setup.exe (SetupDigests.h).

// The SHA-256 of the file, as 64 uppercase hex digits.
std::string FileSha256(const std::string& Path);

// Fills the room in the setup program at SetupPath with what vouches for the files of SetupDigests.h in
// Folder (their sizes, the digest of each block of the archives, the license's digest), and sets the
// program's PE checksum again. Raises EArchiveError for a program without the room (not a setup.exe of
// this build), one whose room is already filled, and archives too large for the room's blocks.
void FillSetupDigests(const std::string& SetupPath, const std::string& Folder);

// What differs in the distribution in Folder from what its setup.exe vouches for, one message per file
// (missing, of another size, for an archive the first block that differs); empty when every file is the
// one it was made with. Raises EArchiveError for a setup.exe without digests or with damaged ones.
std::vector<std::string> VerifyDistribution(const std::string& Folder);
