#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    const std::filesystem::path& Path() const { return Path_; }

  private:
    std::filesystem::path Path_;
};

// Archive bytes for tests, including ones no honest writer makes.
std::string Int32Bytes(std::int32_t Value);
std::string ZlibStream(const std::string& Data);
std::string EntryBytes(const std::string& Name, std::int32_t Size, const std::string& Stream);
std::string EntryBytes(const std::string& Name, const std::string& Data);

struct TestFile {
    std::string Name;
    std::string Data;
};
std::string ArchiveOf(const std::vector<TestFile>& Files);

std::string ReadFile(const std::filesystem::path& Path);
void WriteFile(const std::filesystem::path& Path, const std::string& Data);

// Where an entry lands below the target: its name as text, with "/" separators.
std::string OnDisk(const std::string& Name);
// The files that extracting Files gives, as FilesBelow shows them.
std::map<std::string, std::string> FilesOf(const std::vector<TestFile>& Files);

// Every regular file below Root, by its path relative to Root with "/" separators.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& Root);

// Every path below Root (files and folders), relative to Root.
std::vector<std::string> PathsBelow(const std::filesystem::path& Root);

// Paths below Root other than "archive.dat" and the folder "target" with its contents: what an
// extraction must never leave.
std::vector<std::string> StrayPaths(const std::filesystem::path& Root);

// Deterministic data that compresses somewhat, like program files.
std::string MixedData(std::size_t Length, std::uint32_t Seed);
