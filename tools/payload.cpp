// payload: makes, lists and extracts the payload archives that travel beside the setup program.

#include "ArchiveNames.h"
#include "ArchiveReader.h"
#include "Compression.h"
#include "NativeFiles.h"
#include "payload_writer.h"
#include "progress_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>
#ifdef _WIN32
#include "Text.h"

#include <windows.h>
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* Usage = R"(Usage:
  payload create ARCHIVE [-C DIR] [-l LEVEL] FILE...
      Writes ARCHIVE with the given files. A FILE that is a folder adds every file below it,
      in name order. Names are stored relative to DIR (default: the current folder) with "\"
      between folders. LEVEL is the zlib compression level, 0 to 9 (default 9). The same files
      always give the same archive. Names that extraction would refuse are refused here, and
      so are names outside ASCII; names in sub-folders draw a warning, because extraction
      creates no folders.
  payload list ARCHIVE
      Prints the size and name of every entry and checks every entry's data.
  payload extract ARCHIVE DIR
      Extracts ARCHIVE into the existing folder DIR, as the setup program does.
  payload names ARCHIVE LIST
      Writes the name of every entry of ARCHIVE (after checking every entry's data) into the
      file LIST, one per line ended by CR LF: the uninstaller's list of the product's files,
      packed into Uninstaller.dat as Uninstaller.lst.
  payload --help
      Shows this text.

Exit status: 0 on success, 1 when the operation fails, 2 for wrong arguments.
)";

struct UsageError {
    std::string Message;
};

struct PayloadFile {
    std::string Name;
    fs::path Source;
};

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

std::vector<PayloadFile> CollectFiles(const fs::path& Base, const std::vector<std::string>& Arguments) {
    std::vector<PayloadFile> Files;
    for (const std::string& Argument : Arguments) {
        const fs::path Source = Base / PathOf(Argument);
        if (!fs::is_directory(Source)) {
            Files.push_back({StoredName(Argument), Source});
            continue;
        }
        std::vector<PayloadFile> Below;
        for (const fs::directory_entry& Item : fs::recursive_directory_iterator(Source))
            if (Item.is_regular_file())
                Below.push_back(
                    {StoredName(Argument + "/" + GenericTextOf(Item.path().lexically_relative(Source))),
                     Item.path()});
        std::sort(Below.begin(), Below.end(),
                  [](const PayloadFile& A, const PayloadFile& B) { return A.Name < B.Name; });
        Files.insert(Files.end(), Below.begin(), Below.end());
    }
    return Files;
}

void CheckFiles(const std::vector<PayloadFile>& Files) {
    if (Files.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw EArchiveError("Too many files for one archive");
    std::set<std::string> Names;
    std::set<std::string> Folders;
    for (const PayloadFile& File : Files) {
        CheckAscii(File.Name);
        CheckEntryName(File.Name);
        CheckNotTaken(Names, File.Name);
        const std::string Folder = EntryFolder(File.Name);
        if (!Folder.empty() && Folders.insert(Folder).second)
            std::fprintf(stderr,
                         "payload: warning: entries lie in the sub-folder \"%s\"; extraction creates no "
                         "folders, so it must exist in the target folder\n",
                         Folder.c_str());
    }
}

void AddFile(PayloadWriter& Writer, const PayloadFile& File) {
    const std::string SourcePath = TextOf(File.Source);
    const std::uintmax_t Size = fs::file_size(File.Source);
    if (Size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()))
        throw EArchiveError("The file \"" + SourcePath + "\" is larger than an archive entry can be");
    UniqueFile Input(OpenFile(SourcePath, "rb"));
    if (!Input)
        throw EArchiveError(FileErrorMessage("Cannot open file", SourcePath));
    Writer.Add(File.Name, static_cast<std::int32_t>(Size), [&](unsigned char* Buffer, std::size_t Capacity) {
        const std::size_t Got = std::fread(Buffer, 1, Capacity, Input.get());
        if (Got == 0 && std::ferror(Input.get()))
            throw EArchiveError("Stream read error");
        return Got;
    });
}

int ParseLevel(const std::string& Text) {
    if (Text.size() != 1 || Text[0] < '0' || Text[0] > '9')
        throw UsageError{"the level must be a digit from 0 to 9, not \"" + Text + "\""};
    return Text[0] - '0';
}

void Create(const std::vector<std::string>& Arguments) {
    if (Arguments.empty())
        throw UsageError{"create needs an archive name"};
    const std::string ArchivePath = Arguments[0];
    fs::path Base = ".";
    int Level = 9;
    std::vector<std::string> Names;
    bool OptionsEnded = false;
    for (std::size_t I = 1; I < Arguments.size(); ++I) {
        const std::string& Argument = Arguments[I];
        const bool IsOption = !OptionsEnded && Argument.size() > 1 && Argument[0] == '-';
        if (!IsOption) {
            Names.push_back(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (Argument == "-C" || Argument == "-l") {
            if (I + 1 == Arguments.size())
                throw UsageError{Argument + " needs a value"};
            const std::string& Value = Arguments[++I];
            if (Argument == "-C")
                Base = PathOf(Value);
            else
                Level = ParseLevel(Value);
        } else {
            throw UsageError{"unknown option \"" + Argument + "\""};
        }
    }
    if (Names.empty())
        throw UsageError{"create needs at least one file"};

    const std::vector<PayloadFile> Files = CollectFiles(Base, Names);
    CheckFiles(Files);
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

// The archive's size for the progress line; 0 (no line) when it cannot be read, which the reader reports.
std::int64_t ArchiveSize(const std::string& Path) {
    std::error_code Error;
    const auto Size = fs::file_size(PathOf(Path), Error);
    return Error ? 0 : static_cast<std::int64_t>(Size);
}

void List(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 1)
        throw UsageError{"list needs exactly one archive"};
    ArchiveReader Reader(Arguments[0]);
    ProgressLine Progress(ArchiveSize(Arguments[0]));
    ArchiveEntry Entry;
    while (Reader.Next(Entry)) {
        Reader.ReadData([&](const unsigned char*, std::size_t) { Progress.Update(Reader.Position()); });
        Progress.Clear();
        std::printf("%12ld  %s\n", static_cast<long>(Entry.Size), Entry.Name.c_str());
        std::fflush(stdout);
    }
}

void Names(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 2)
        throw UsageError{"names needs an archive and a list file"};
    std::string Text;
    ArchiveReader Reader(Arguments[0]);
    ArchiveEntry Entry;
    while (Reader.Next(Entry)) {
        Reader.ReadData([](const unsigned char*, std::size_t) {});
        // The list holds the names as the archive does: the uninstaller reads them in the same code page.
        Text += Entry.Stored + "\r\n";
    }
    UniqueFile Output(OpenFile(Arguments[1], "wb"));
    if (!Output)
        throw EArchiveError(FileErrorMessage("Cannot create file", Arguments[1]));
    if (std::fwrite(Text.data(), 1, Text.size(), Output.get()) != Text.size() ||
        std::fclose(Output.release()) != 0)
        throw EArchiveError("Stream write error");
}

void Extract(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 2)
        throw UsageError{"extract needs an archive and a folder"};
    ProgressLine Progress(ArchiveSize(Arguments[0]));
    ExtractArchive(Arguments[0], Arguments[1],
                   [&Progress](std::int64_t Consumed, const std::string&) { Progress.Update(Consumed); });
}

// The command line as UTF-8 text: Windows gives the C runtime's arguments in its code page.
std::vector<std::string> CommandLine(int argc, char** argv) {
#ifdef _WIN32
    (void)argv;
    std::vector<std::string> Arguments;
    wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int I = 1; Wide && I < argc; ++I)
        Arguments.push_back(Narrow(Wide[I]));
    LocalFree(Wide);
    return Arguments;
#else
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
#endif
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> Arguments = CommandLine(argc, argv);
    try {
        if (Arguments.empty())
            throw UsageError{"no command given"};
        const std::string& Command = Arguments[0];
        const std::vector<std::string> Rest(Arguments.begin() + 1, Arguments.end());
        if (Command == "--help" || Command == "-h" || Command == "help")
            std::fputs(Usage, stdout);
        else if (Command == "create")
            Create(Rest);
        else if (Command == "list")
            List(Rest);
        else if (Command == "extract")
            Extract(Rest);
        else if (Command == "names")
            Names(Rest);
        else
            throw UsageError{"unknown command \"" + Command + "\""};
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const UsageError& Error) {
        std::fprintf(stderr, "payload: %s\n\n%s", Error.Message.c_str(), Usage);
        return 2;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "payload: %s\n", Error.what());
        return 1;
    }
}
