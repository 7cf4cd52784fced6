#include "SetupDigests.h"

#include "ArchiveError.h"

#include <algorithm>
#include <cstring>

namespace SetupDigests {

namespace {

void PutLittle(std::string& bytes, std::size_t offset, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i)
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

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
    return Size / BlockSize + (Size % BlockSize != 0 ? 1 : 0);
}

std::uint32_t BlockSizeFor(std::uint64_t SetupSize, std::uint64_t UninstallerSize) {
    for (std::uint32_t size = SmallestBlock; size <= LargestBlock; size *= 2)
        if (BlockCount(SetupSize, size) + BlockCount(UninstallerSize, size) <= BlockDigestRoom)
            return size;
    return 0;
}

std::string Encode(const TRoom& Room) {
    std::string bytes(PayloadSize, '\0');
    PutLittle(bytes, 0, Room.Archives[0].BlockSize, 4);
    for (std::size_t i = 0; i < ArchiveCount; ++i)
        PutLittle(bytes, 4 + 8 * i, Room.Archives[i].Size, 8);
    PutLittle(bytes, 4 + 8 * License, Room.LicenseSize, 8);
    std::memcpy(bytes.data() + 4 + 8 * FileCount, Room.LicenseDigest.data(), DigestSize);
    std::size_t offset = HeaderSize;
    for (const TFileBlocks& archive : Room.Archives)
        for (const Digest& block : archive.Blocks) {
            std::memcpy(bytes.data() + offset, block.data(), DigestSize);
            offset += DigestSize;
        }
    return bytes;
}

std::optional<TRoom> Decode(const unsigned char* Payload) {
    const auto blockSize = static_cast<std::uint32_t>(GetLittle(Payload, 4));
    if (blockSize == 0)
        return std::nullopt;
    TRoom room;
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < ArchiveCount; ++i) {
        room.Archives[i].BlockSize = blockSize;
        room.Archives[i].Size = GetLittle(Payload + 4 + 8 * i, 8);
        blocks += BlockCount(room.Archives[i].Size, blockSize);
    }
    if (!IsPowerOfTwo(blockSize) || blockSize < SmallestBlock || blockSize > LargestBlock ||
        blocks > BlockDigestRoom)
        throw EArchiveError("The digests in setup.exe are damaged. Download the complete setup again.");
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
    return room;
}

std::string DiffersMessage(const std::string& Path, std::size_t File) {
    return std::string(Files[File]) +
           " is not the file this setup was made with. Download the complete setup again.\n\n\"" + Path +
           "\"";
}

} // namespace SetupDigests
