#pragma once

#include "StdioFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes a payload archive: the entry count, then for each entry its name, its size and one zlib stream.
// The same entries at the same level give the same bytes.
class PayloadWriter {
  public:
    // Fills Buffer with up to Capacity bytes of the entry's data; 0 at its end.
    using Source = std::function<std::size_t(unsigned char* Buffer, std::size_t Capacity)>;

    PayloadWriter(const std::string& ArchivePath, std::int32_t Count, int Level);

    // Appends one entry of exactly Size bytes; returns the archive offset of its zlib stream.
    std::int64_t Add(const std::string& Name, std::int32_t Size, const Source& Read);

    // Checks that Count entries were added and closes the archive.
    void Finish();

  private:
    void Write(const void* Data, std::size_t Length);
    void WriteInt32(std::int32_t Value);

    std::string Path_;
    UniqueFile File_;
    std::int32_t EntriesLeft_;
    int Level_;
    std::vector<unsigned char> Input_;
    std::vector<unsigned char> Output_;
};
