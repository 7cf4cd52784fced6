#include "pe_facts.h"

#include "ArchiveError.h"
#include "FileError.h"
#include "NativeFiles.h"
#include "StdioFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace {

class PeImage {
  public:
    PeImage(const std::string& Path, std::vector<unsigned char> Bytes)
        : Path_(Path), Bytes_(std::move(Bytes)) {}

    std::uint32_t Read(std::size_t Offset, std::size_t Width) const {
        if (Offset > Bytes_.size() || Width > Bytes_.size() - Offset)
            Refuse("it ends inside its headers");
        std::uint32_t Value = 0;
        for (std::size_t I = 0; I < Width; ++I)
            Value |= static_cast<std::uint32_t>(Bytes_[Offset + I]) << (8 * I);
        return Value;
    }
    const unsigned char* At(std::size_t Offset, std::size_t Size) const {
        Read(Offset, 0);
        if (Size > Bytes_.size() - Offset)
            Refuse("its version resource lies beyond its end");
        return Bytes_.data() + Offset;
    }
    [[noreturn]] void Refuse(const std::string& Reason) const {
        throw EArchiveError("\"" + Path_ + "\" is not a setup program winget can describe: " + Reason + ".");
    }

  private:
    std::string Path_;
    std::vector<unsigned char> Bytes_;
};

std::vector<unsigned char> ReadWhole(const std::string& Path) {
    UniqueFile Input(OpenFile(Path, "rb"));
    if (!Input)
        ThrowFileError("Cannot open file", Path);
    std::vector<unsigned char> Bytes;
    unsigned char Block[65536];
    for (std::size_t Got; (Got = std::fread(Block, 1, sizeof Block, Input.get())) > 0;)
        Bytes.insert(Bytes.end(), Block, Block + Got);
    if (std::ferror(Input.get()))
        throw EArchiveError("Stream read error");
    return Bytes;
}

const char* ArchitectureOf(std::uint32_t Machine) {
    switch (Machine) {
    case 0x14c:
        return "x86";
    case 0x8664:
        return "x64";
    case 0xaa64:
        return "arm64";
    default:
        return nullptr;
    }
}

} // namespace

PeFacts ReadPeFacts(const std::string& Path) {
    const PeImage Image(Path, ReadWhole(Path));
    if (Image.Read(0, 2) != 0x5a4d)
        Image.Refuse("it has no MZ header");
    const std::size_t Pe = Image.Read(0x3c, 4);
    if (Image.Read(Pe, 4) != 0x4550)
        Image.Refuse("it has no PE header");
    PeFacts Facts;
    const char* Architecture = ArchitectureOf(Image.Read(Pe + 4, 2));
    if (!Architecture)
        Image.Refuse("its processor is none of x86, x64 and arm64");
    Facts.Architecture = Architecture;
    const std::size_t Sections = Image.Read(Pe + 6, 2);
    const std::size_t Optional = Pe + 24;
    const std::uint32_t Magic = Image.Read(Optional, 2);
    if (Magic != 0x10b && Magic != 0x20b)
        Image.Refuse("its optional header is of an unknown kind");
    // The resource table is the third data directory.
    const std::size_t Directories = Optional + (Magic == 0x10b ? 96 : 112);
    if (Image.Read(Directories - 4, 4) < 3)
        Image.Refuse("it has no resources");
    const std::uint32_t Resources = Image.Read(Directories + 2 * 8, 4);
    const std::size_t SectionTable = Optional + Image.Read(Pe + 20, 2);
    // Where an address of the loaded image lies in the file.
    auto FileOffset = [&](std::uint32_t Address) -> std::size_t {
        for (std::size_t I = 0; I < Sections; ++I) {
            const std::size_t Section = SectionTable + I * 40;
            const std::uint32_t Start = Image.Read(Section + 12, 4);
            const std::uint32_t Size = std::max(Image.Read(Section + 8, 4), Image.Read(Section + 16, 4));
            if (Address >= Start && Address - Start < Size)
                return Image.Read(Section + 20, 4) + (Address - Start);
        }
        Image.Refuse("its resources lie in no section");
    };
    if (Resources == 0)
        Image.Refuse("it has no resources");
    const std::size_t Root = FileOffset(Resources);
    // Type, name and language directories; the version is type 16, the first of each below it.
    auto Entry = [&](std::size_t Directory, std::optional<std::uint32_t> Id) -> std::uint32_t {
        const std::size_t Named = Image.Read(Directory + 12, 2);
        const std::size_t Count = Named + Image.Read(Directory + 14, 2);
        for (std::size_t I = Id ? Named : 0; I < Count; ++I) {
            const std::size_t At = Directory + 16 + I * 8;
            if (!Id || Image.Read(At, 4) == *Id)
                return Image.Read(At + 4, 4);
        }
        Image.Refuse("it carries no version resource");
    };
    const std::uint32_t Type = Entry(Root, 16);
    const std::uint32_t Name = Entry(Root + (Type & 0x7fffffff), std::nullopt);
    const std::uint32_t Language = Entry(Root + (Name & 0x7fffffff), std::nullopt);
    if (!(Type & 0x80000000) || !(Name & 0x80000000) || (Language & 0x80000000))
        Image.Refuse("its resource table is malformed");
    const std::size_t Data = Root + Language;
    const std::uint32_t Size = Image.Read(Data + 4, 4);
    const std::optional<TVersion> Version =
        ResourceVersion(Image.At(FileOffset(Image.Read(Data, 4)), Size), Size);
    if (!Version)
        Image.Refuse("its version resource holds no version");
    Facts.Version = *Version;
    return Facts;
}
