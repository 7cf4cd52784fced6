#pragma once

// The room in setup.exe for the SHA-256 of the files that travel beside it, filled by payload dist before
// the program is signed, so that the signature vouches for them too. A resource of fixed size: a marker
// that the tool finds in the file, then the digests in Files' order; all zero in the build's own kit.

#include <array>
#include <cstddef>
#include <cstdint>

namespace SetupDigests {

inline constexpr char Marker[] = "Quorvel digests/1";
inline constexpr std::size_t MarkerSize = sizeof Marker - 1;
inline constexpr std::size_t DigestSize = 32;
inline constexpr const char* Files[] = {"Setup.dat", "Uninstaller.dat", "license.txt"};
inline constexpr std::size_t FileCount = std::size(Files);
inline constexpr std::size_t RoomSize = MarkerSize + FileCount * DigestSize;

using Digest = std::array<std::uint8_t, DigestSize>;
using Digests = std::array<Digest, FileCount>;

// Whether the room was filled: a digest of all zeros is no file's.
inline bool Filled(const Digests& Room) {
    for (const Digest& Value : Room)
        for (std::uint8_t Byte : Value)
            if (Byte != 0)
                return true;
    return false;
}

} // namespace SetupDigests
