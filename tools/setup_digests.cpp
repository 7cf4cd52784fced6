/*
 * Records in a setup program what the files of its distribution are, and later checks the files
 * against that record. Both ways read the whole program into memory, find the room behind its
 * marker and go through the files in the order of SetupDigests::Files, archives first. Filling
 * encodes the digests into the room, sets the PE checksum and writes the program back; verifying
 * decodes the room and compares. Trouble with the setup program's own record raises an error,
 * while a missing or differing file only adds a message to the result.
 */
#include "setup_digests.h"

#include "ArchiveError.h"
#include "ArchiveIndex.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "SetupDigests.h"
#include "Sha256.h"
#include "StdioFile.h"
#include "VerifiedInput.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

constexpr std::size_t UninstallerIndexPoints = 4;
// The number of whole digests that fit behind the header and the indexes; the division drops a
// remainder too short for another one. It serves the message about archives that are too large.
constexpr std::size_t DigestRoom =
    (SetupDigests::PayloadSize - SetupDigests::HeaderSize - SetupDigests::IndexRoom) /
    SetupDigests::DigestSize;

std::string ReadAll(const std::string& Path) {
    UniqueFile Input(OpenFile(Path, "rb"));
    if (!Input)
        ThrowFileError("Cannot open file", Path);
    std::string Bytes;
    char Block[1 << 16];
    while (const std::size_t Got = std::fread(Block, 1, sizeof Block, Input.get()))
        Bytes.append(Block, Got);
    // fread returns 0 at the end of the file and on an error alike, so without this check a partly
    // read file would pass for a whole one.
    if (std::ferror(Input.get()))
        throw EArchiveError("Stream read error");
    return Bytes;
}

std::string Joined(const std::string& Folder, const char* Name) {
    return TextOf(PathOf(Folder) / Name);
}

// Where the room starts in the program's bytes: right after the one marker.
std::size_t RoomOf(const std::string& Program, const std::string& Path) {
    const std::string_view Marker(SetupDigests::Marker, SetupDigests::MarkerSize);
    // The marker has to occur exactly once: with two of them nothing would tell which room is
    // meant. RoomSize is measured from the marker's first byte, so a marker too near the program's
    // end is refused as well.
    const std::size_t Found = Program.find(Marker);
    if (Found == std::string::npos || Program.size() - Found < SetupDigests::RoomSize ||
        Program.find(Marker, Found + 1) != std::string::npos)
        throw EArchiveError("\"" + Path +
                            "\" has no room for the digests of the distribution's files: it is no setup.exe "
                            "of this build's kit");
    return Found + SetupDigests::MarkerSize;
}

std::uint64_t SizeOf(const std::string& Path) {
    std::error_code Failed;
    const std::uintmax_t Size = std::filesystem::file_size(PathOf(Path), Failed);
    if (Failed)
        throw EArchiveError("Cannot open file \"" + Path + "\". " + Failed.message());
    return Size;
}

std::string NotTheFile(std::size_t File, const std::string& Why, const std::string& Path) {
    return std::string(SetupDigests::Files[File]) + " is not the file this setup was made with: " + Why +
           ": \"" + Path + "\"";
}

// Goes from the highest byte down to the lowest, so that the bytes 80 00 00 00 give 0x80. The
// caller has to make sure that Offset + 3 still lies within Bytes.
std::uint32_t Little32(const std::string& Bytes, std::size_t Offset) {
    std::uint32_t Value = 0;
    for (int I = 3; I >= 0; --I)
        Value = Value << 8 | static_cast<unsigned char>(Bytes[Offset + I]);
    return Value;
}

// The PE checksum that Windows checks for drivers and some tools for programs: the file's 16-bit words
// summed with carries folded back, the checksum field taken as zero, plus the file's length.
void SetPeChecksum(std::string& Program) {
    // The DOS header is 0x40 bytes long and holds the PE header's offset in its last four, so a
    // shorter program has no offset to read. A program without these headers keeps its bytes
    // unchanged.
    if (Program.size() < 0x40 || Program.compare(0, 2, "MZ") != 0)
        return;
    const std::size_t Header = Little32(Program, 0x3C);
    // The field lies 64 bytes into the optional header, in both the 32- and the 64-bit format.
    const std::size_t Field = Header + 4 + 20 + 64;
    // Comparing before subtracting keeps the unsigned difference from wrapping around. The 4 bytes
    // of the signature, 20 of the file header and 68 of the optional header reach just to the end
    // of the 4-byte checksum field.
    if (Header > Program.size() || Program.size() - Header < 4 + 20 + 68 ||
        Program.compare(Header, 4, "PE\0\0", 4) != 0)
        return;
    std::memset(Program.data() + Field, 0, 4);
    std::uint64_t Sum = 0;
    for (std::size_t I = 0; I < Program.size(); I += 2) {
        const unsigned Low = static_cast<unsigned char>(Program[I]);
        // In a program of odd length the last byte counts as a word whose high half is zero.
        const unsigned High = I + 1 < Program.size() ? static_cast<unsigned char>(Program[I + 1]) : 0;
        Sum += Low | High << 8;
        // Folding the carry back keeps the sum within 16 bits: 0xFFFF + 0x0002 gives 0x10001,
        // which becomes 0x0001 + 1 = 2.
        Sum = (Sum & 0xFFFF) + (Sum >> 16);
    }
    Sum = (Sum & 0xFFFF) + (Sum >> 16);
    const std::uint32_t Checksum =
        static_cast<std::uint32_t>(Sum) + static_cast<std::uint32_t>(Program.size());
    for (int I = 0; I < 4; ++I)
        Program[Field + I] = static_cast<char>(Checksum >> (8 * I));
}

} // namespace

std::string FileSha256(const std::string& Path) {
    UniqueFile Input(OpenFile(Path, "rb"));
    if (!Input)
        ThrowFileError("Cannot open file", Path);
    TSha256 Hash;
    char Block[1 << 16];
    while (const std::size_t Got = std::fread(Block, 1, sizeof Block, Input.get()))
        Hash.Update(Block, Got);
    // Checked before Final, or the digest of the part that could be read would pass for the
    // file's.
    if (std::ferror(Input.get()))
        throw EArchiveError("Stream read error");
    return HexOf(Hash.Final());
}

void FillSetupDigests(const std::string& SetupPath, const std::string& Folder) {
    std::string Program = ReadAll(SetupPath);
    const std::size_t Room = RoomOf(Program, SetupPath);
    // A room not yet filled holds zero bytes only. When nothing but zeros follows up to the
    // program's end, the search gives npos, which is larger than any offset and so counts as not
    // filled too.
    if (Program.find_first_not_of('\0', Room) < Room + SetupDigests::PayloadSize)
        throw EArchiveError("The digests in \"" + SetupPath +
                            "\" are filled already: take setup.exe from the build's kit");
    std::array<std::string, SetupDigests::FileCount> Paths;
    for (std::size_t I = 0; I < SetupDigests::FileCount; ++I)
        Paths[I] = Joined(Folder, SetupDigests::Files[I]);
    const std::uint64_t SetupSize = SizeOf(Paths[0]), UninstallerSize = SizeOf(Paths[1]);
    // The uninstaller's archive holds two entries; the product's takes the rest of the indexes' room.
    SetupDigests::TRoom Digests;
    // The uninstaller's index is made first because its size decides how many points are left for
    // the product's.
    Digests.Indexes[1] = IndexOfArchive(Paths[1], UninstallerIndexPoints);
    Digests.Indexes[0] = IndexOfArchive(Paths[0], SetupDigests::IndexPointRoom - Digests.Indexes[1].size());
    const std::uint32_t BlockSize =
        SetupDigests::BlockSizeFor(SetupSize, UninstallerSize, SetupDigests::IndexRoom);
    // A block size of 0 stands for archives that no permitted block size can fit into the room.
    if (BlockSize == 0)
        throw EArchiveError(
            "Setup.dat (" + std::to_string(SetupSize) + " bytes) and Uninstaller.dat (" +
            std::to_string(UninstallerSize) +
            " bytes) are too large for the digests in setup.exe: together they may span at most " +
            std::to_string(DigestRoom) + " blocks of " + std::to_string(SetupDigests::LargestBlock >> 20) +
            " MiB (" + std::to_string(DigestRoom * (SetupDigests::LargestBlock >> 20)) +
            " MiB), each one's last block counted whole");
    // Each size recorded is that of the bytes whose digests are recorded.
    for (std::size_t I = 0; I < SetupDigests::ArchiveCount; ++I)
        Digests.Archives[I] = BlocksOfFile(Paths[I], BlockSize);
    // Read once, so that the size and the digest recorded belong to the same bytes.
    const std::string License = ReadAll(Paths[SetupDigests::License]);
    Digests.LicenseSize = License.size();
    Digests.LicenseDigest = Sha256Of(License.data(), License.size());
    // The encoded digests must be exactly PayloadSize bytes long: any other length would shift
    // everything that follows them in the program.
    Program.replace(Room, SetupDigests::PayloadSize, SetupDigests::Encode(Digests));
    // The checksum covers the digests too, so it can only be set once they are in place.
    SetPeChecksum(Program);
    // The only write to the setup program: an error raised by any step above leaves the file on
    // disk as it was.
    WriteWholeFile(SetupPath, Program);
}

std::vector<std::string> VerifyDistribution(const std::string& Folder) {
    const std::string SetupPath = Joined(Folder, Layout::SetupProgram);
    const std::string Program = ReadAll(SetupPath);
    const std::size_t Room = RoomOf(Program, SetupPath);
    std::optional<SetupDigests::TRoom> Digests;
    try {
        Digests = SetupDigests::Decode(reinterpret_cast<const unsigned char*>(Program.data() + Room));
    } catch (const EArchiveError&) {
        // Raised anew so that the message names the setup program concerned.
        throw EArchiveError("The digests in \"" + SetupPath +
                            "\" are damaged: payload dist did not write them");
    }
    // An empty result is a room that was never filled, as opposed to damaged digests, which raise
    // above.
    if (!Digests)
        throw EArchiveError("\"" + SetupPath +
                            "\" holds no digests: it is the build's kit, which vouches for no other file");
    std::vector<std::string> Differing;
    for (std::size_t I = 0; I < SetupDigests::FileCount; ++I) {
        const std::string Path = Joined(Folder, SetupDigests::Files[I]);
        if (!FileExists(Path)) {
            Differing.push_back(std::string(SetupDigests::Files[I]) + " is missing: \"" + Path + "\"");
            // The loop goes on after a missing file, so that one call reports on all of them.
            continue;
        }
        const bool IsArchive = I < SetupDigests::ArchiveCount;
        const std::string License = IsArchive ? std::string() : ReadAll(Path);
        // An archive is cut with the block size recorded for it, since digests over blocks of
        // another size could not be compared. The license has no blocks: only its size is set
        // here, and its digest is compared further down.
        const SetupDigests::TFileBlocks Found = IsArchive ? BlocksOfFile(Path, Digests->Archives[I].BlockSize)
                                                          : SetupDigests::TFileBlocks{License.size(), 0, {}};
        const std::uint64_t Size = IsArchive ? Digests->Archives[I].Size : Digests->LicenseSize;
        if (Found.Size != Size) {
            Differing.push_back(NotTheFile(
                I, "it is " + std::to_string(Found.Size) + " bytes long instead of " + std::to_string(Size),
                Path));
        } else if (IsArchive) {
            const SetupDigests::TFileBlocks& Recorded = Digests->Archives[I];
            // std::mismatch reads as many recorded digests as there are found ones, whatever the
            // length of the recorded list. It therefore relies on the size comparison above: files
            // of equal size cut into equal blocks have equally many.
            const auto Block =
                std::mismatch(Found.Blocks.begin(), Found.Blocks.end(), Recorded.Blocks.begin()).first;
            if (Block != Found.Blocks.end()) {
                // Counted from 1 for the message, while the offset counts from 0: with blocks of 1
                // MiB, a difference at index 2 is reported as block 3, at byte 2097152.
                const auto Number = static_cast<std::uint64_t>(Block - Found.Blocks.begin()) + 1;
                Differing.push_back(NotTheFile(
                    I,
                    "its block " + std::to_string(Number) + " of " + std::to_string(Recorded.Blocks.size()) +
                        ", at byte " + std::to_string((Number - 1) * Recorded.BlockSize) + ", differs",
                    Path));
            } else if (!Digests->Indexes[I].empty() && !IndexMatches(Digests->Indexes[I], Path)) {
                // Reached only when all blocks match, so the archive is the recorded one and it is
                // the index that disagrees. An empty index is not compared.
                Differing.push_back(
                    NotTheFile(I, "the index of its entries in setup.exe does not match it", Path));
            }
        } else if (Sha256Of(License.data(), License.size()) != Digests->LicenseDigest) {
            Differing.push_back(NotTheFile(I, "its content differs", Path));
        }
    }
    return Differing;
}
