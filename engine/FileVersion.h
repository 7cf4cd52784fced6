#pragma once

// Versions as a program's version resource holds them: four numbers. Portable: the payload tool reads
// the version of the setup.exe it packs, and setup its own.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

using TVersion = std::array<unsigned, 4>;

// "1.1" for 1.1.0.0: the numbers after the second only up to the last that is not zero.
std::string VersionText(const TVersion& Version);

// The numbers of a version text of one to four numbers ("1.1", "1.2.3.4"); none for any other text.
std::optional<TVersion> ParseVersion(const std::string& Text);

// The product version in the bytes of a version resource (VS_VERSIONINFO); none when they hold no fixed
// file information.
std::optional<TVersion> ResourceVersion(const unsigned char* Data, std::size_t Size);
