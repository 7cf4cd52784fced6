/*
 * Lays out and reads back the fixed-size room that vouches for the archives and the license.
 * BlockSizeFor picks a block size that leaves space for the indexes, and Encode then writes
 * header, block digests and indexes one after another. Decode walks the same order; no count of
 * digests is stored, so it derives them from the sizes and the block size, and both sides must use
 * BlockCount's rounding. Counts read from the room are checked against its space before anything
 * is read by them.
 */
#include "SetupDigests.h"

#include "ArchiveError.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace SetupDigests {

namespace {

void PutLittle(std::string& bytes, std::size_t offset, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// Goes from the highest byte down: 34 12 gives 0x12 first, then 0x1234.
std::uint64_t GetLittle(const unsigned char* bytes, int length) {
    std::uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

std::uint64_t BlockCount(std::uint64_t Size, std::uint32_t BlockSize) {
    // Rounds up without adding to Size first, which could overflow near the top of the range:
    // 65537 bytes in blocks of 65536 make 2.
    return Size / BlockSize + (Size % BlockSize != 0 ? 1 : 0);
}

std::uint32_t BlockSizeFor(std::uint64_t SetupSize, std::uint64_t UninstallerSize, std::size_t IndexBytes) {
    // Checked first because the unsigned subtraction below would wrap to a huge number of digests.
    if (IndexBytes > PayloadSize - HeaderSize)
        return 0;
    const std::size_t digests = (PayloadSize - HeaderSize - IndexBytes) / DigestSize;
    // Without indexes 510 digests fit. Archives of 40 MiB and 1 MiB need 640 + 16 at 64 KiB, too
    // many, but 320 + 8 at 128 KiB, so 131072 is returned.
    for (std::uint32_t size = SmallestBlock; size <= LargestBlock; size *= 2)
        if (BlockCount(SetupSize, size) + BlockCount(UninstallerSize, size) <= digests)
            return size;
    return 0;
}

bool IsWellFormed(const TArchiveIndex& Index, std::uint64_t Size) {
    if (Index.empty())
        return true;
    // The first entry's header follows the 4-byte entry count, hence offset 4.
    if (Index.front() != TIndexPoint{0, 4} || Index.back().Offset > Size)
        return false;
    for (std::size_t i = 1; i < Index.size(); ++i)
        if (Index[i].Entry <= Index[i - 1].Entry || Index[i].Offset <= Index[i - 1].Offset)
            return false;
    return true;
}

std::size_t IndexBytes(const std::array<TArchiveIndex, ArchiveCount>& Indexes) {
    std::size_t bytes = 0;
    // An empty index still takes 4 bytes for its count: one of 3 points and an empty one make 40 +
    // 4.
    for (const TArchiveIndex& index : Indexes)
        bytes += 4 + IndexPointSize * index.size();
    return bytes;
}

std::string Encode(const TRoom& Room) {
    const std::size_t digests = Room.Archives[0].Blocks.size() + Room.Archives[1].Blocks.size();
    if (HeaderSize + DigestSize * digests + IndexBytes(Room.Indexes) > PayloadSize)
        throw std::length_error("The digests and indexes do not fit the room in setup.exe");
    std::string bytes(PayloadSize, '\0');
    // Stored once for both archives; Decode gives the same value to each.
    PutLittle(bytes, 0, Room.Archives[0].BlockSize, 4);
    for (std::size_t i = 0; i < ArchiveCount; ++i)
        PutLittle(bytes, 4 + 8 * i, Room.Archives[i].Size, 8);
    // The three sizes end at 28 and the license's digest at 60, which is HeaderSize.
    PutLittle(bytes, 4 + 8 * License, Room.LicenseSize, 8);
    std::memcpy(bytes.data() + 4 + 8 * FileCount, Room.LicenseDigest.data(), DigestSize);
    std::size_t offset = HeaderSize;
    for (const TFileBlocks& archive : Room.Archives)
        for (const Digest& block : archive.Blocks) {
            std::memcpy(bytes.data() + offset, block.data(), DigestSize);
            offset += DigestSize;
        }
    for (const TArchiveIndex& index : Room.Indexes) {
        PutLittle(bytes, offset, index.size(), 4);
        offset += 4;
        for (const TIndexPoint& point : index) {
            PutLittle(bytes, offset, static_cast<std::uint32_t>(point.Entry), 4);
            PutLittle(bytes, offset + 4, point.Offset, 8);
            offset += IndexPointSize;
        }
    }
    return bytes;
}

std::optional<TRoom> Decode(const unsigned char* Payload) {
    const auto blockSize = static_cast<std::uint32_t>(GetLittle(Payload, 4));
    // Returns before BlockCount would divide by zero.
    if (blockSize == 0)
        return std::nullopt;
    TRoom room;
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < ArchiveCount; ++i) {
        room.Archives[i].BlockSize = blockSize;
        room.Archives[i].Size = GetLittle(Payload + 4 + 8 * i, 8);
        blocks += BlockCount(room.Archives[i].Size, blockSize);
    }
    const auto damaged = [] {
        return EArchiveError("The digests in setup.exe are damaged. Download the complete setup again.");
    };
    // Must come before the digests are read: the block total bounds both the memory taken for them
    // and how far the reading goes.
    if (!IsPowerOfTwo(blockSize) || blockSize < SmallestBlock || blockSize > LargestBlock ||
        blocks > BlockDigestRoom)
        throw damaged();
    room.LicenseSize = GetLittle(Payload + 4 + 8 * License, 8);
    std::copy_n(Payload + 4 + 8 * FileCount, DigestSize, room.LicenseDigest.begin());
    const unsigned char* next = Payload + HeaderSize;
    for (TFileBlocks& archive : room.Archives) {
        archive.Blocks.resize(BlockCount(archive.Size, blockSize));
        for (Digest& block : archive.Blocks) {
            std::copy_n(next, DigestSize, block.begin());
            next += DigestSize;
        }
    }
    const unsigned char* const end = Payload + PayloadSize;
    // With all 510 digests in use, 60 + 16320 leaves 4 bytes: enough for the first index's count,
    // not for the second's.
    for (std::size_t i = 0; i < ArchiveCount; ++i) {
        // A room filled before indexes were written may have no bytes left for one: no index then.
        if (end - next < 4)
            break;
        const std::uint64_t points = GetLittle(next, 4);
        next += 4;
        // Divides the bytes left by a point's size, so a count too large for the room is refused
        // before the resize and the reads.
        if (points > static_cast<std::uint64_t>(end - next) / IndexPointSize)
            throw damaged();
        TArchiveIndex& index = room.Indexes[i];
        index.resize(points);
        for (TIndexPoint& point : index) {
            // A number above the signed range turns negative here, and IsWellFormed then refuses
            // it, since entries must rise from 0.
            point.Entry = static_cast<std::int32_t>(GetLittle(next, 4));
            point.Offset = GetLittle(next + 4, 8);
            next += IndexPointSize;
        }
        if (!IsWellFormed(index, room.Archives[i].Size))
            throw damaged();
    }
    return room;
}

// File must be below FileCount, as it indexes Files directly.
std::string DiffersMessage(const std::string& Path, std::size_t File) {
    return std::string(Files[File]) +
           " is not the file this setup was made with. Download the complete setup again.\n\n\"" + Path +
           "\"";
}

} // namespace SetupDigests
