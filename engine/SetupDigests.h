#pragma once

#include "InstallLayout.h"

// The room in setup.exe for what vouches for the files that travel beside it, filled by payload dist
// before the program is signed, so that the signature vouches for them too. A resource of fixed size: a
// marker that the tool finds in the file, then the room; all zero in the build's own kit.
// The license is small and read whole: one digest. The archives are large and read front to back: the
// digest of each block of a size the tool chooses so that every block's digest fits, so that each block
// is checked as it is read, before any byte of it is used. After the digests, each archive's index: where
// runs of its entries start, so that setup inflates the runs side by side (an archive can otherwise only
// be read front to back).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SetupDigests {

inline constexpr char Marker[] = "Quorvel digests/2";
inline constexpr std::size_t MarkerSize = sizeof Marker - 1;
inline constexpr std::size_t DigestSize = 32;
// The archives come first: each is checked block by block; the license whole.
inline constexpr const char* Files[] = {Layout::SetupArchive, Layout::UninstallerArchive, Layout::License};
inline constexpr std::size_t FileCount = std::size(Files);
inline constexpr std::size_t ArchiveCount = 2;
inline constexpr std::size_t License = 2;

// After the marker, little-endian: the block size (zero: nothing vouched for), each file's size in Files'
// order, the license's digest, then the digests of Setup.dat's blocks followed by Uninstaller.dat's, then
// for each archive the count of its index's points (zero: none; a room filled before indexes were
// written holds zeros there) followed by the points, each an entry number and an offset.
inline constexpr std::size_t PayloadSize = 16384;
inline constexpr std::size_t RoomSize = MarkerSize + PayloadSize;
inline constexpr std::size_t HeaderSize = 4 + 8 * FileCount + DigestSize;
inline constexpr std::size_t BlockDigestRoom = (PayloadSize - HeaderSize) / DigestSize;
inline constexpr std::size_t IndexPointSize = 4 + 8;
// What payload dist keeps of the room for the indexes; the digests get the rest.
inline constexpr std::size_t IndexRoom = 6144;
inline constexpr std::size_t IndexPointRoom = (IndexRoom - 4 * ArchiveCount) / IndexPointSize;
inline constexpr std::uint32_t SmallestBlock = 64u << 10;
inline constexpr std::uint32_t LargestBlock = 16u << 20;

using Digest = std::array<std::uint8_t, DigestSize>;

// One file's size and the digest of each of its blocks: all of BlockSize bytes but the last, which
// ends at Size.
struct TFileBlocks {
    std::uint64_t Size = 0;
    std::uint32_t BlockSize = 0;
    std::vector<Digest> Blocks;
};

// Where an entry's header starts: the entry's number, from 0, and its offset in the archive.
struct TIndexPoint {
    std::int32_t Entry = 0;
    std::uint64_t Offset = 0;
    bool operator==(const TIndexPoint&) const = default;
};

// Points in rising order: the first entry's header (entry 0, right after the entry count), the first of
// each further run of entries, and last the archive's end, the entry count and where the last entry's
// stream ends. Empty: the archive has no index and is read front to back.
using TArchiveIndex = std::vector<TIndexPoint>;

// Whether Index has that form, within an archive of Size bytes.
bool IsWellFormed(const TArchiveIndex& Index, std::uint64_t Size);

struct TRoom {
    std::array<TFileBlocks, ArchiveCount> Archives;
    std::array<TArchiveIndex, ArchiveCount> Indexes;
    std::uint64_t LicenseSize = 0;
    Digest LicenseDigest{};
};

std::uint64_t BlockCount(std::uint64_t Size, std::uint32_t BlockSize);

// The smallest block size, a power of two from SmallestBlock, whose digests for both archives fit the
// room beside IndexBytes of indexes; zero when the archives are too large even for LargestBlock.
std::uint32_t BlockSizeFor(std::uint64_t SetupSize, std::uint64_t UninstallerSize,
                           std::size_t IndexBytes = 0);

// The bytes that the indexes take in the room.
std::size_t IndexBytes(const std::array<TArchiveIndex, ArchiveCount>& Indexes);

// The room's PayloadSize bytes. Both archives' blocks must be of one size, and the indexes fit beside
// their digests.
std::string Encode(const TRoom& Room);

// What the room's PayloadSize bytes vouch for: nothing in the build's own kit, whose room is all zero.
// Raises EArchiveError for a filled room that payload dist cannot have written.
std::optional<TRoom> Decode(const unsigned char* Payload);

// What setup says of one of its files that is not the one it was made with; File indexes Files.
std::string DiffersMessage(const std::string& Path, std::size_t File);

} // namespace SetupDigests
