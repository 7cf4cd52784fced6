#include "SetupDigests.h"

#include "ArchiveError.h"

#include <algorithm>
#include <cstring>

namespace SetupDigests {

namespace {

void PutLittle(std::string& Bytes, std::size_t Offset, std::uint64_t Value, int Length) {
    for (int I = 0; I < Length; ++I)
        Bytes[Offset + I] = static_cast<char>(Value >> (8 * I));
}

std::uint64_t GetLittle(const unsigned char* Bytes, int Length) {
    std::uint64_t Value = 0;
    for (int I = Length - 1; I >= 0; --I)
        Value = Value << 8 | Bytes[I];
    return Value;
}

bool IsPowerOfTwo(std::uint32_t Value) {
    return Value != 0 && (Value & (Value - 1)) == 0;
}

} // namespace

std::uint64_t BlockCount(std::uint64_t Size, std::uint32_t BlockSize) {
    return Size / BlockSize + (Size % BlockSize != 0 ? 1 : 0);
}

std::uint32_t BlockSizeFor(std::uint64_t SetupSize, std::uint64_t UninstallerSize) {
    for (std::uint32_t Size = SmallestBlock; Size <= LargestBlock; Size *= 2)
        if (BlockCount(SetupSize, Size) + BlockCount(UninstallerSize, Size) <= BlockDigestRoom)
            return Size;
    return 0;
}

std::string Encode(const TRoom& Room) {
    std::string Bytes(PayloadSize, '\0');
    PutLittle(Bytes, 0, Room.Archives[0].BlockSize, 4);
    for (std::size_t I = 0; I < ArchiveCount; ++I)
        PutLittle(Bytes, 4 + 8 * I, Room.Archives[I].Size, 8);
    PutLittle(Bytes, 4 + 8 * License, Room.LicenseSize, 8);
    std::memcpy(Bytes.data() + 4 + 8 * FileCount, Room.LicenseDigest.data(), DigestSize);
    std::size_t Offset = HeaderSize;
    for (const TFileBlocks& Archive : Room.Archives)
        for (const Digest& Block : Archive.Blocks) {
            std::memcpy(Bytes.data() + Offset, Block.data(), DigestSize);
            Offset += DigestSize;
        }
    return Bytes;
}

std::optional<TRoom> Decode(const unsigned char* Payload) {
    const auto BlockSize = static_cast<std::uint32_t>(GetLittle(Payload, 4));
    if (BlockSize == 0)
        return std::nullopt;
    TRoom Room;
    std::uint64_t Blocks = 0;
    for (std::size_t I = 0; I < ArchiveCount; ++I) {
        Room.Archives[I].BlockSize = BlockSize;
        Room.Archives[I].Size = GetLittle(Payload + 4 + 8 * I, 8);
        Blocks += BlockCount(Room.Archives[I].Size, BlockSize);
    }
    if (!IsPowerOfTwo(BlockSize) || BlockSize < SmallestBlock || BlockSize > LargestBlock ||
        Blocks > BlockDigestRoom)
        throw EArchiveError("The digests in setup.exe are damaged. Download the complete setup again.");
    Room.LicenseSize = GetLittle(Payload + 4 + 8 * License, 8);
    std::copy_n(Payload + 4 + 8 * FileCount, DigestSize, Room.LicenseDigest.begin());
    const unsigned char* Next = Payload + HeaderSize;
    for (TFileBlocks& Archive : Room.Archives) {
        Archive.Blocks.resize(BlockCount(Archive.Size, BlockSize));
        for (Digest& Block : Archive.Blocks) {
            std::copy_n(Next, DigestSize, Block.begin());
            Next += DigestSize;
        }
    }
    return Room;
}

std::string DiffersMessage(const std::string& Path, std::size_t File) {
    return std::string(Files[File]) +
           " is not the file this setup was made with. Download the complete setup again.\n\n\"" + Path +
           "\"";
}

} // namespace SetupDigests
