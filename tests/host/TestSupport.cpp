/*
 * Builds archives in memory, makes temporary folders and reads folder trees back, so that a test
 * can compare what an extraction left on disk with what went in. An archive here is an entry count
 * followed by the entries, each a name length, the name, the uncompressed size and a zlib stream.
 * FilesOf and FilesBelow both key their maps by relative path with forward slashes, which lets a
 * test compare the two directly.
 */
#include "TestSupport.h"

#include "NameText.h"

#include <zlib.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

std::string OnDisk(const std::string& Name) {
    std::string Path = NameFromArchive(Name);
    std::replace(Path.begin(), Path.end(), '\\', '/');
    return Path;
}

// Two entries that give the same path leave one item, with the data of the later one.
std::map<std::string, std::string> FilesOf(const std::vector<TestFile>& Files) {
    std::map<std::string, std::string> Map;
    for (const TestFile& File : Files)
        Map[OnDisk(File.Name)] = File.Data;
    return Map;
}

Sandbox::Sandbox() {
    // mkdtemp writes the chosen letters over the six X in place, so the name is kept in a writable
    // string and becomes the path only afterwards.
    std::string Template = (fs::temp_directory_path() / "quorvel-test-XXXXXX").string();
    if (mkdtemp(Template.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    Path_ = Template;
}

Sandbox::~Sandbox() {
    // The overload with an error code reports a failed removal through it, so the destructor does
    // not throw for one.
    std::error_code Ignored;
    fs::remove_all(Path_, Ignored);
}

std::string Int32Bytes(std::int32_t Value) {
    // Lowest byte first: 258 becomes 02 01 00 00, and -1 becomes four FF bytes.
    const auto Bits = static_cast<std::uint32_t>(Value);
    return {static_cast<char>(Bits), static_cast<char>(Bits >> 8), static_cast<char>(Bits >> 16),
            static_cast<char>(Bits >> 24)};
}

std::string ZlibStream(const std::string& Data) {
    // The worst case for this input; compress2 then overwrites Length with the size it really
    // used, to which the string is cut.
    uLongf Length = compressBound(static_cast<uLong>(Data.size()));
    std::string Stream(Length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(Stream.data()), &Length,
                  reinterpret_cast<const Bytef*>(Data.data()), static_cast<uLong>(Data.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    Stream.resize(Length);
    return Stream;
}

// Size is written as given and not checked against Stream, so a test can declare a size that is
// wrong.
std::string EntryBytes(const std::string& Name, std::int32_t Size, const std::string& Stream) {
    return Int32Bytes(static_cast<std::int32_t>(Name.size())) + Name + Int32Bytes(Size) + Stream;
}

std::string EntryBytes(const std::string& Name, const std::string& Data) {
    return EntryBytes(Name, static_cast<std::int32_t>(Data.size()), ZlibStream(Data));
}

std::string ArchiveOf(const std::vector<TestFile>& Files) {
    std::string Bytes = Int32Bytes(static_cast<std::int32_t>(Files.size()));
    for (const TestFile& File : Files)
        Bytes += EntryBytes(File.Name, File.Data);
    return Bytes;
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        throw std::runtime_error("cannot read " + Path.string());
    return {std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& Path, const std::string& Data) {
    std::ofstream Stream(Path, std::ios::binary | std::ios::trunc);
    Stream.write(Data.data(), static_cast<std::streamsize>(Data.size()));
    if (!Stream)
        throw std::runtime_error("cannot write " + Path.string());
}

std::map<std::string, std::string> FilesBelow(const fs::path& Root) {
    std::map<std::string, std::string> Files;
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(Root))
        if (Item.is_regular_file())
            Files[Item.path().lexically_relative(Root).generic_string()] = ReadFile(Item.path());
    return Files;
}

std::vector<std::string> PathsBelow(const fs::path& Root) {
    std::vector<std::string> Paths;
    for (const fs::directory_entry& Item : fs::recursive_directory_iterator(Root))
        Paths.push_back(Item.path().lexically_relative(Root).generic_string());
    return Paths;
}

std::vector<std::string> StrayPaths(const fs::path& Root) {
    std::vector<std::string> Stray;
    // The prefix test keeps its slash: "target/a.txt" is expected, while "targets" is stray.
    for (const std::string& Path : PathsBelow(Root))
        if (Path != "archive.dat" && Path != "target" && Path.rfind("target/", 0) != 0)
            Stray.push_back(Path);
    return Stray;
}

std::string MixedData(std::size_t Length, std::uint32_t Seed) {
    static const char* const Words[] = {"setup ",   "quorvel ", "folder ", "\r\n",
                                        "archive ", "0000",     "\xff\xfe"};
    std::string Data;
    // The last word may overshoot Length by up to seven bytes, which the final resize cuts off.
    Data.reserve(Length + 16);
    std::uint32_t State = Seed;
    while (Data.size() < Length) {
        // Unsigned arithmetic wraps in a defined way, so the same seed gives the same bytes
        // everywhere.
        State = State * 1664525u + 1013904223u;
        // The top four bits are below 3 in three of their sixteen values; those steps add one
        // arbitrary byte, the others a word that repeats and so compresses.
        if ((State >> 28) < 3)
            Data += static_cast<char>(State >> 16);
        else
            Data += Words[(State >> 20) % std::size(Words)];
    }
    Data.resize(Length);
    return Data;
}
