#include "payload_files.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "NativeFiles.h"
#include "StdioFile.h"
#include "payload_writer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string GenericTextOf(const fs::path& Path) {
    const std::u8string Text = Path.generic_u8string();
    return std::string(Text.begin(), Text.end());
}

// An archive stores a name's bytes in the code page of each machine that installs it, which cannot be
// known here: only ASCII means the same everywhere.
void CheckAscii(const std::string& Name) {
    if (std::any_of(Name.begin(), Name.end(), [](char C) { return static_cast<unsigned char>(C) >= 0x80; }))
        throw EArchiveError("Refused file name \"" + Name +
                            "\": it has letters outside ASCII, which an archive stores in the code page of "
                            "each machine that installs it, and that page is not known here; please rename "
                            "the file");
}

// The stored name of a path given relative to DIR: "\" between segments, "." and empty segments dropped.
// Anything the reader refuses (a leading separator, a drive, "..") is kept so that it is refused.
std::string StoredName(const std::string& Argument) {
    std::string Name;
    if (!Argument.empty() && IsPathDelimiter(Argument.front()))
        Name = "\\";
    std::size_t Start = 0;
    while (Start <= Argument.size()) {
        std::size_t End = Start;
        while (End < Argument.size() && !IsPathDelimiter(Argument[End]))
            ++End;
        const std::string Segment = Argument.substr(Start, End - Start);
        if (!Segment.empty() && Segment != ".") {
            if (!Name.empty() && Name.back() != '\\')
                Name += '\\';
            Name += Segment;
        }
        Start = End + 1;
    }
    return Name;
}

// The names refused wherever they come from: those that extraction would refuse, and those outside ASCII.
void CheckName(const std::string& Name) {
    CheckAscii(Name);
    CheckEntryName(Name);
}

enum class EntryKind { Missing, File, Folder, Link, Other };

// Never through a link; on Windows the library's status sees no reparse point, so the native checks go
// first.
EntryKind KindOf(const fs::path& Path) {
    const std::string Text = TextOf(Path);
    if (IsLink(Text))
        return EntryKind::Link;
    if (IsFolder(Text))
        return EntryKind::Folder;
    switch (fs::symlink_status(Path).type()) {
    case fs::file_type::regular:
        return EntryKind::File;
    case fs::file_type::not_found:
        return EntryKind::Missing;
    default:
        return EntryKind::Other;
    }
}

// Neither a regular file nor a real folder.
bool IsForeign(EntryKind Kind) {
    return Kind == EntryKind::Link || Kind == EntryKind::Other;
}

struct Reached {
    fs::path Path;
    EntryKind Kind;
};

// Goes from Base to what Argument names through real folders only, and stops at anything else, a link
// or a pipe, so that "bin/app.exe" and "bin/" are never read through a link named bin. Base itself is
// the caller's, a link or not: its name is not stored.
Reached Reach(const fs::path& Base, const std::string& Argument) {
    Reached At{Base, fs::is_directory(Base) ? EntryKind::Folder : EntryKind::Missing};
    for (const fs::path& Part : PathOf(Argument)) {
        if (Part.empty() || Part == ".")
            continue;
        if (At.Kind != EntryKind::Folder)
            return {At.Path, EntryKind::Missing};
        At.Path /= Part;
        At.Kind = KindOf(At.Path);
        if (IsForeign(At.Kind))
            break;
    }
    return At;
}

// The archive would hold a link's target under a name of this folder (a file from anywhere, say a
// vendor's private key), and a pipe or a device has no file's bytes to pack.
std::string Refusal(const fs::path& Path, EntryKind Kind) {
    return "  \"" + TextOf(Path.lexically_normal()) + "\" " +
           (Kind == EntryKind::Link ? "is a link to another place"
                                    : "is not a regular file (a pipe, a device or a socket)");
}

void AddFile(PayloadWriter& Writer, const PayloadFile& File) {
    const std::string SourcePath = TextOf(File.Source);
    const std::uintmax_t Size = fs::file_size(File.Source);
    if (Size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()))
        throw EArchiveError("The file \"" + SourcePath + "\" is larger than an archive entry can be");
    UniqueFile Input(OpenFile(SourcePath, "rb"));
    if (!Input)
        ThrowFileError("Cannot open file", SourcePath);
    Writer.Add(File.Name, static_cast<std::int32_t>(Size), [&](unsigned char* Buffer, std::size_t Capacity) {
        const std::size_t Got = std::fread(Buffer, 1, Capacity, Input.get());
        if (Got == 0 && std::ferror(Input.get()))
            throw EArchiveError("Stream read error");
        return Got;
    });
}

} // namespace

std::vector<PayloadFile> CollectFiles(const fs::path& Base, const std::vector<std::string>& Arguments) {
    std::vector<PayloadFile> Files;
    std::vector<std::string> Refused;
    for (const std::string& Argument : Arguments) {
        const std::string Name = StoredName(Argument);
        // The name first: "aux" is a device on Windows.
        if (!Name.empty())
            CheckName(Name);
        const fs::path Source = Base / PathOf(Argument);
        const auto [Path, Kind] = Reach(Base, Argument);
        if (IsForeign(Kind)) {
            Refused.push_back(Refusal(Path, Kind));
            continue;
        }
        if (Kind != EntryKind::Folder) {
            Files.push_back({Name, Source});
            continue;
        }
        std::vector<PayloadFile> Below;
        for (fs::recursive_directory_iterator Item(Source), End; Item != End; ++Item) {
            const EntryKind ItemKind = KindOf(Item->path());
            if (ItemKind == EntryKind::File) {
                Below.push_back(
                    {StoredName(Argument + "/" + GenericTextOf(Item->path().lexically_relative(Source))),
                     Item->path()});
            } else if (IsForeign(ItemKind)) {
                Refused.push_back(Refusal(Item->path(), ItemKind));
                Item.disable_recursion_pending();
            }
        }
        std::sort(Below.begin(), Below.end(),
                  [](const PayloadFile& A, const PayloadFile& B) { return A.Name < B.Name; });
        Files.insert(Files.end(), Below.begin(), Below.end());
    }
    if (!Refused.empty()) {
        std::sort(Refused.begin(), Refused.end());
        std::string Message = "Refused entries below \"" + TextOf(Base) +
                              "\" that are not real files or folders; replace each by the real file or "
                              "folder, or remove it:";
        for (const std::string& Line : Refused)
            Message += "\n" + Line;
        throw EArchiveError(Message);
    }
    return Files;
}

void CheckFiles(const std::vector<PayloadFile>& Files) {
    if (Files.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EArchiveError("Too many files for one archive");
    std::set<std::string> Names;
    for (const PayloadFile& File : Files) {
        CheckName(File.Name);
        CheckNotTaken(Names, File.Name);
    }
}

void WriteArchive(const std::string& ArchivePath, const std::vector<PayloadFile>& Files, int Level) {
    try {
        PayloadWriter Writer(ArchivePath, static_cast<std::int32_t>(Files.size()), Level);
        for (const PayloadFile& File : Files)
            AddFile(Writer, File);
        Writer.Finish();
    } catch (...) {
        std::error_code Ignored;
        fs::remove(PathOf(ArchivePath), Ignored);
        throw;
    }
}

void WriteNameList(const std::string& ArchivePath, const std::string& ListPath) {
    std::string Text;
    ArchiveReader Reader(ArchivePath);
    ArchiveEntry Entry;
    while (Reader.Next(Entry)) {
        Reader.ReadData([](const unsigned char*, std::size_t) {});
        // The list holds the names as the archive does: the uninstaller reads them in the same code page.
        Text += Entry.Stored + "\r\n";
    }
    WriteWholeFile(ListPath, Text);
}
