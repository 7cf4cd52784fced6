// payload: makes, lists and extracts the payload archives that travel beside the setup program, and
// makes a vendor's whole distribution.

#include "ArchiveReader.h"
#include "Compression.h"
#include "NativeFiles.h"
#include "payload_dist.h"
#include "payload_files.h"
#include "payload_writer.h"
#include "progress_line.h"
#include "setup_digests.h"
#include "usage_error.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>
#ifdef _WIN32
#include "KernelHandle.h"
#include "Text.h"

#include <windows.h>
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

// The range of levels stands here and in the message of ParseLevel as plain text, while the check
// uses PayloadWriter::MaxLevel: a change of that constant must be carried into both texts.
constexpr const char* Usage = R"(Usage:
  payload create ARCHIVE [-C DIR] [-l LEVEL] FILE...
      Writes ARCHIVE with the given files. A FILE that is a folder adds every file below it,
      in name order. Names are stored relative to DIR (default: the current folder) with "\"
      between folders. LEVEL is the compression level, 0 to 12 (default 12, the strongest;
      entries of more than 256 MiB are compressed at 9 at most). The same files
      always give the same archive. Names that extraction would refuse are refused here, and
      so are names outside ASCII. Only real files and folders are packed: a symbolic link
      (on Windows any reparse point), a pipe or a device, named or found below a folder, is
      refused, each one named.
  payload list ARCHIVE
      Prints the size and name of every entry and checks every entry's data.
  payload extract ARCHIVE DIR
      Extracts ARCHIVE into the existing folder DIR, as the setup program does, making the
      sub-folders that the entries name.
  payload names ARCHIVE LIST
      Writes the name of every entry of ARCHIVE (after checking every entry's data) into the
      file LIST, one per line ended by CR LF: the uninstaller's list of the product's files,
      packed into Uninstaller.dat as Uninstaller.lst.
  payload dist [--programs DIR] [--sign PFX [--password-file FILE] [--timestamp URL]]
               [--winget ID [--winget-url ZIP_URL] [--winget-version VERSION]]
               PRODUCT_DIR LICENSE OUT_DIR
      Makes a whole distribution in OUT_DIR (made when missing): Setup.dat with every file
      below PRODUCT_DIR, which must hold Quorvel.exe at its top (sub-folders are fine) and,
      as for create, only real files and folders (PRODUCT_DIR itself may be a link);
      Uninstaller.dat with Uninstaller.exe and the list of those files; setup.exe; and
      LICENSE as license.txt. setup.exe and Uninstaller.exe come from DIR (default: the
      folder of this program). OUT_DIR must not hold a distribution already, and a failure
      leaves no part of one there. setup.exe gets (before it is signed) the size of the other
      three files, the SHA-256 of license.txt and that of each block of the archives, of one
      size from 64 KiB to 16 MiB chosen so that the blocks of both fit: together at most 510
      blocks of 16 MiB, each archive's last block counted whole. It refuses to install from
      files that differ.
      --sign signs setup.exe and Uninstaller.exe through osslsigncode with the key and
      certificates of the PKCS#12 file PFX. Its password is read from FILE, else from the
      environment variable PAYLOAD_SIGN_PASSWORD, never from the command line. URL is an
      RFC 3161 timestamp server. Signing needs the Linux build of payload.
      --winget also makes a winget package of the finished (and signed) distribution in the
      folder OUT_DIR-winget beside OUT_DIR (made when missing, never overwritten, and left
      without any part of the package when dist fails): Quorvel-VERSION.zip, the four files
      of the distribution at its root (the same files always give the same zip), and the
      manifests ID.yaml, ID.installer.yaml and ID.locale.en-US.yaml of schema 1.6.0, with
      the zip's SHA-256. ID is the package identifier, Publisher.Package: 2 to 8 parts
      separated by dots, each of 1 to 32 letters, digits, "-" or "_". ZIP_URL is the
      address that winget downloads the zip from; without it the installer manifest names
      https://example.invalid/Quorvel-VERSION.zip, to be replaced before the manifests are
      submitted. The license's name in the manifests is the first line of LICENSE when it
      is 3 to 512 printable ASCII characters, else "Proprietary". The version and the
      processor (Architecture) are those of the setup.exe packed, read from its version
      resource and PE header; VERSION, when given, must be that version. The manifest has
      an installer for each scope: machine (/ALLUSERS, elevated) and user (/CURRENTUSER).
  payload verify DIST_DIR
      Checks that Setup.dat, Uninstaller.dat and license.txt of a distribution made by dist
      are the files its setup.exe was made with, naming each one that is missing or differs:
      its size when that differs, and for an archive its first block that differs, with
      that block's number and the offset of its first byte.
  payload --help
      Shows this text.

Exit status: 0 on success, 1 when the operation fails, 2 for wrong arguments.
)";

// Accepts one or two digits without a leading zero: "0" and "12" pass, while "", "07", "-1" and
// "13" are refused. The tests run from left to right, so std::stoi sees only one or two digits and
// can neither overflow nor fail to find a number.
int ParseLevel(const std::string& Text) {
    const bool Digits = !Text.empty() && Text.size() <= 2 &&
                        std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
    if (!Digits || (Text.size() == 2 && Text[0] == '0') || std::stoi(Text) > PayloadWriter::MaxLevel)
        throw UsageError{"the level must be a number from 0 to 12, not \"" + Text + "\""};
    return std::stoi(Text);
}

// The first argument is the archive, whatever it looks like; options and file names may then come
// in any order. The last -C wins and holds for every name, also those before it, because files are
// collected only after the loop: "create a.dat x -C dir y" looks for both x and y in dir.
void Create(const std::vector<std::string>& Arguments) {
    if (Arguments.empty())
        throw UsageError{"create needs an archive name"};
    const std::string ArchivePath = Arguments[0];
    fs::path Base = ".";
    int Level = PayloadWriter::MaxLevel;
    std::vector<std::string> Names;
    bool OptionsEnded = false;
    for (std::size_t I = 1; I < Arguments.size(); ++I) {
        const std::string& Argument = Arguments[I];
        // A lone "-" has only one character and so counts as a name. After "--" everything does,
        // which lets a file called "-l" be packed.
        const bool IsOption = !OptionsEnded && Argument.size() > 1 && Argument[0] == '-';
        if (!IsOption) {
            Names.push_back(Argument);
        } else if (Argument == "--") {
            OptionsEnded = true;
        } else if (Argument == "-C" || Argument == "-l") {
            if (I + 1 == Arguments.size())
                throw UsageError{Argument + " needs a value"};
            // The next argument is taken as the value without a look at its form, and the
            // increment keeps the loop from seeing it again: "-C -l" sets the folder to "-l".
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

    // Collecting and checking come before WriteArchive, so that a file refused by either stops the
    // command before any writing begins.
    const std::vector<PayloadFile> Files = CollectFiles(Base, Names);
    CheckFiles(Files);
    WriteArchive(ArchivePath, Files, Level);
}

// The archive's size for the progress line; 0 (no line) when it cannot be read, which the reader reports.
std::int64_t ArchiveSize(const std::string& Path) {
    std::error_code Error;
    // This overload reports a failure through Error instead of throwing; its return value is then
    // no size, so Error has to be tested first.
    const auto Size = fs::file_size(PathOf(Path), Error);
    return Error ? 0 : static_cast<std::int64_t>(Size);
}

// Next fills Entry and ReadData then runs through that entry's data; the callback ignores the
// bytes and only moves the progress line. An entry is printed after its data was read, so an
// exception from damaged data ends the list before that entry, with the earlier ones already
// shown.
void List(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 1)
        throw UsageError{"list needs exactly one archive"};
    ArchiveReader Reader(Arguments[0]);
    ProgressLine Progress(ArchiveSize(Arguments[0]));
    ArchiveEntry Entry;
    while (Reader.Next(Entry)) {
        Reader.ReadData([&](const unsigned char*, std::size_t) { Progress.Update(Reader.Position()); });
        // Progress is cleared before the entry is printed, and the entry is flushed before the
        // next progress appears, so that the two do not mix on a terminal.
        Progress.Clear();
        std::printf("%12ld  %s\n", static_cast<long>(Entry.Size), Entry.Name.c_str());
        std::fflush(stdout);
    }
}

void Names(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 2)
        throw UsageError{"names needs an archive and a list file"};
    WriteNameList(Arguments[0], Arguments[1]);
}

void Extract(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 2)
        throw UsageError{"extract needs an archive and a folder"};
    ProgressLine Progress(ArchiveSize(Arguments[0]));
    // The callback holds a reference to Progress, which lives until the extraction has returned;
    // the second argument is not needed for the display.
    ExtractArchive(Arguments[0], Arguments[1],
                   [&Progress](std::int64_t Consumed, const std::string&) { Progress.Update(Consumed); });
}

// The command line as UTF-8 text: Windows gives the C runtime's arguments in its code page.
std::vector<std::string> CommandLine(int argc, char** argv) {
#ifdef _WIN32
    (void)argv;
    std::vector<std::string> Arguments;
    // The pointers and the strings they point to share one block of memory, which Held must keep
    // until each argument has been copied below. The call also replaces argc with the count of its
    // own parse.
    const UniqueLocalMemory Held(CommandLineToArgvW(GetCommandLineW(), &argc));
    const auto Wide = static_cast<wchar_t**>(Held.get());
    // Index 0 is the program's name. When the parse failed, Wide is null and the list stays empty,
    // which main answers with "no command given".
    for (int I = 1; Wide && I < argc; ++I)
        Arguments.push_back(Narrow(Wide[I]));
    return Arguments;
#else
    // With an argc of 0 the start must not pass the end: std::min then gives 0, both pointers are
    // argv and the list is empty.
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
#endif
}

// The differences come back as a list rather than as an exception at the first one, so that a
// single run can name them all. They are joined by line feeds, "a" and "b" giving "a\nb", and
// thrown as one error, so that main prints them and returns 1.
void Verify(const std::vector<std::string>& Arguments) {
    if (Arguments.size() != 1)
        throw UsageError{"verify needs the folder of one distribution"};
    const std::vector<std::string> Differing = VerifyDistribution(Arguments[0]);
    if (Differing.empty()) {
        std::printf("%s: every file is the one its setup.exe was made with\n", Arguments[0].c_str());
        return;
    }
    std::string Message;
    for (const std::string& Line : Differing)
        Message += (Message.empty() ? "" : "\n") + Line;
    throw EArchiveError(Message);
}

} // namespace

// The commands report failure by exception, and only here does it become a message and an exit
// status. A UsageError is followed by the whole usage text; for other errors the arguments were
// acceptable, so the message stands alone.
int main(int argc, char** argv) {
    const std::vector<std::string> Arguments = CommandLine(argc, argv);
    try {
        if (Arguments.empty())
            throw UsageError{"no command given"};
        const std::string& Command = Arguments[0];
        // Arguments is not empty here, so begin() + 1 is valid; each command counts its own
        // arguments from 0.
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
        else if (Command == "dist")
            Dist(Rest);
        else if (Command == "verify")
            Verify(Rest);
        else
            throw UsageError{"unknown command \"" + Command + "\""};
        // Output to a file or pipe is buffered, so a failed write, to a full disk for example, may
        // show only at this flush; it turns an apparent success into status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const UsageError& Error) {
        std::fprintf(stderr, "payload: %s\n\n%s", Error.Message.c_str(), Usage);
        return 2;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "payload: %s\n", Error.what());
        return 1;
    }
}
