#include "setup_digests.h"

#include "ArchiveError.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "SetupDigests.h"
#include "StdioFile.h"
#include "sha256.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace {

std::string ReadAll(const std::string& Path) {
    UniqueFile Input(OpenFile(Path, "rb"));
    if (!Input)
        throw EArchiveError(FileErrorMessage("Cannot open file", Path));
    std::string Bytes;
    char Block[1 << 16];
    while (const std::size_t Got = std::fread(Block, 1, sizeof Block, Input.get()))
        Bytes.append(Block, Got);
    if (std::ferror(Input.get()))
        throw EArchiveError("Stream read error");
    return Bytes;
}

void WriteAll(const std::string& Path, const std::string& Bytes) {
    UniqueFile Output(OpenFile(Path, "wb"));
    if (!Output)
        throw EArchiveError(FileErrorMessage("Cannot create file", Path));
    const bool Written = std::fwrite(Bytes.data(), 1, Bytes.size(), Output.get()) == Bytes.size();
    if (std::fclose(Output.release()) != 0 || !Written)
        throw EArchiveError("Stream write error");
}

std::string Joined(const std::string& Folder, const char* Name) {
    return TextOf(PathOf(Folder) / Name);
}

// Where the digests start in the program's bytes: right after the one marker.
std::size_t RoomOf(const std::string& Program, const std::string& Path) {
    const std::string_view Marker(SetupDigests::Marker, SetupDigests::MarkerSize);
    const std::size_t Found = Program.find(Marker);
    if (Found == std::string::npos || Program.size() - Found < SetupDigests::RoomSize ||
        Program.find(Marker, Found + 1) != std::string::npos)
        throw EArchiveError("\"" + Path +
                            "\" has no room for the digests of the distribution's files: it is no setup.exe "
                            "of this build's kit");
    return Found + SetupDigests::MarkerSize;
}

std::string Hex(const std::string& Bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Text;
    for (unsigned char Byte : Bytes)
        Text += {Digits[Byte >> 4], Digits[Byte & 15]};
    return Text;
}

std::string FromHex(const std::string& Text) {
    std::string Bytes;
    for (std::size_t I = 0; I + 1 < Text.size(); I += 2)
        Bytes += static_cast<char>(std::stoi(Text.substr(I, 2), nullptr, 16));
    return Bytes;
}

std::uint32_t Little32(const std::string& Bytes, std::size_t Offset) {
    std::uint32_t Value = 0;
    for (int I = 3; I >= 0; --I)
        Value = Value << 8 | static_cast<unsigned char>(Bytes[Offset + I]);
    return Value;
}

// The PE checksum that Windows checks for drivers and some tools for programs: the file's 16-bit words
// summed with carries folded back, the checksum field taken as zero, plus the file's length.
void SetPeChecksum(std::string& Program) {
    if (Program.size() < 0x40 || Program.compare(0, 2, "MZ") != 0)
        return;
    const std::size_t Header = Little32(Program, 0x3C);
    // The field lies 64 bytes into the optional header, in both the 32- and the 64-bit format.
    const std::size_t Field = Header + 4 + 20 + 64;
    if (Header > Program.size() || Program.size() - Header < 4 + 20 + 68 ||
        Program.compare(Header, 4, "PE\0\0", 4) != 0)
        return;
    std::memset(Program.data() + Field, 0, 4);
    std::uint64_t Sum = 0;
    for (std::size_t I = 0; I < Program.size(); I += 2) {
        const unsigned Low = static_cast<unsigned char>(Program[I]);
        const unsigned High = I + 1 < Program.size() ? static_cast<unsigned char>(Program[I + 1]) : 0;
        Sum += Low | High << 8;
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
        throw EArchiveError(FileErrorMessage("Cannot open file", Path));
    Sha256 Hash;
    char Block[1 << 16];
    while (const std::size_t Got = std::fread(Block, 1, sizeof Block, Input.get()))
        Hash.Update(Block, Got);
    if (std::ferror(Input.get()))
        throw EArchiveError("Stream read error");
    return Hash.Final();
}

void FillSetupDigests(const std::string& SetupPath, const std::string& Folder) {
    std::string Program = ReadAll(SetupPath);
    const std::size_t Room = RoomOf(Program, SetupPath);
    if (Program.find_first_not_of('\0', Room) < Room + SetupDigests::FileCount * SetupDigests::DigestSize)
        throw EArchiveError("The digests in \"" + SetupPath +
                            "\" are filled already: take setup.exe from the build's kit");
    for (std::size_t I = 0; I < SetupDigests::FileCount; ++I)
        Program.replace(Room + I * SetupDigests::DigestSize, SetupDigests::DigestSize,
                        FromHex(FileSha256(Joined(Folder, SetupDigests::Files[I]))));
    SetPeChecksum(Program);
    WriteAll(SetupPath, Program);
}

std::vector<std::string> VerifyDistribution(const std::string& Folder) {
    const std::string SetupPath = Joined(Folder, "setup.exe");
    const std::string Program = ReadAll(SetupPath);
    const std::size_t Room = RoomOf(Program, SetupPath);
    if (Program.find_first_not_of('\0', Room) >= Room + SetupDigests::FileCount * SetupDigests::DigestSize)
        throw EArchiveError("\"" + SetupPath +
                            "\" holds no digests: it is the build's kit, which vouches for no other file");
    std::vector<std::string> Differing;
    for (std::size_t I = 0; I < SetupDigests::FileCount; ++I) {
        const std::string Path = Joined(Folder, SetupDigests::Files[I]);
        const std::string Expected =
            Hex(Program.substr(Room + I * SetupDigests::DigestSize, SetupDigests::DigestSize));
        if (!FileExists(Path))
            Differing.push_back(std::string(SetupDigests::Files[I]) + " is missing: \"" + Path + "\"");
        else if (FileSha256(Path) != Expected)
            Differing.push_back(std::string(SetupDigests::Files[I]) +
                                " is not the file this setup was made with: \"" + Path + "\"");
    }
    return Differing;
}
