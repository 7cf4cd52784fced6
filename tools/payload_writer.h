#pragma once

#include "StdioFile.h"
#include "UniqueHandle.h"

#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes a payload archive: the entry count, then for each entry its name, its size and one zlib stream,
// which any zlib inflates. Each entry is compressed whole by libdeflate, whose strongest levels (10 to 12)
// go beyond zlib's 9; an entry larger than WholeEntryLimit, which would need about twice its size in
// memory, is compressed as a stream by zlib at its own level 9 at most.
// The same entries at the same level give the same bytes.
class PayloadWriter {
  public:
    static constexpr int MaxLevel = 12;
    static constexpr std::int32_t DefaultWholeEntryLimit = 256 << 20;

    // Fills Buffer with up to Capacity bytes of the entry's data; 0 at its end.
    using Source = std::function<std::size_t(unsigned char* Buffer, std::size_t Capacity)>;

    PayloadWriter(const std::string& ArchivePath, std::int32_t Count, int Level,
                  std::int32_t WholeEntryLimit = DefaultWholeEntryLimit);

    // Appends one entry of exactly Size bytes; returns the archive offset of its zlib stream.
    std::int64_t Add(const std::string& Name, std::int32_t Size, const Source& Read);

    // Checks that Count entries were added and closes the archive.
    void Finish();

  private:
    struct CompressorTraits {
        using Handle = libdeflate_compressor*;
        static Handle invalid() noexcept { return nullptr; }
        static void close(Handle Compressor) noexcept { libdeflate_free_compressor(Compressor); }
    };

    void AddWhole(const std::string& Name, std::int32_t Size, const Source& Read);
    void AddStreamed(const std::string& Name, std::int32_t Size, const Source& Read);
    [[noreturn]] static void ThrowWrongSize(const std::string& Name, std::int32_t Size, std::int64_t Total);
    void Write(const void* Data, std::size_t Length);
    void WriteInt32(std::int32_t Value);

    std::string Path_;
    UniqueFile File_;
    std::int32_t EntriesLeft_;
    int Level_;
    std::int32_t WholeEntryLimit_;
    std::vector<unsigned char> Input_;
    std::vector<unsigned char> Output_;
    std::vector<unsigned char> Whole_;
    std::vector<unsigned char> Compressed_;
    UniqueHandle<CompressorTraits> Compressor_;
};
