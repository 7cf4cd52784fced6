#pragma once

#include "StdioFile.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string Name;
    std::int32_t Size = 0;
};

// Reads a payload archive front to back in one pass and in constant memory. Each entry's data is one
// zlib stream; it is inflated to its end so that its Adler-32 trailer is checked, and the input read
// ahead beyond it is given back so the next header starts right after the trailer.
// The deflate data goes through inflateBack, which writes straight into its 32 KiB window and hands
// that out, instead of inflate, which copies every output chunk into its window once more.
class ArchiveReader {
  public:
    static constexpr std::size_t InputBlockSize = 65536;
    static constexpr std::size_t OutputChunkSize = 32768; // the inflate window; at most 61,440 bytes
    static constexpr std::int32_t MaxNameLength = 32767;

    using Sink = std::function<void(const unsigned char* Data, std::size_t Length)>;

    explicit ArchiveReader(const std::string& ArchivePath);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Reads the next entry's header and checks it; false after the last entry. An entry whose data was
    // not read is checked and skipped first.
    bool Next(ArchiveEntry& Entry);

    // Inflates the current entry's stream, handing its Size bytes to Consume in chunks.
    void ReadData(const Sink& Consume);

    // Where the reader is in the archive, read-ahead included: it may step back a little after a stream.
    // Counted as the reader goes, so that asking costs nothing.
    std::int64_t Position() const { return Position_; }

  private:
    struct InflateTraits {
        using Handle = z_stream*;
        static Handle invalid() noexcept { return nullptr; }
        static void close(Handle Stream) noexcept { inflateBackEnd(Stream); }
    };

    static unsigned Pull(void* Self, z_const unsigned char** Data);
    static int Push(void* Self, unsigned char* Data, unsigned Length);
    void ReadZlibHeader();
    void CheckAdlerTrailer();
    unsigned char NextStreamByte();
    std::int32_t ReadInt32();
    void ReadBytes(void* Buffer, std::size_t Length);
    // "Stream read error: ..." and "Error: ..." with the archive, what was being read and what to do.
    [[noreturn]] void ThrowTruncated() const;
    [[noreturn]] void ThrowDamaged(const std::string& Reason) const;
    [[noreturn]] void ThrowCorrupt(const std::string& Detail) const;

    std::string Path_;
    UniqueFile File_;
    z_stream Stream_{};
    UniqueHandle<InflateTraits> Inflater_;
    std::vector<unsigned char> Input_;
    std::vector<unsigned char> Window_;
    std::int64_t Position_ = 0;
    std::int32_t EntriesLeft_ = 0;
    std::int32_t EntryNumber_ = 0;
    std::string Reading_;
    ArchiveEntry Current_;
    bool DataPending_ = false;
    // State of the stream being inflated, kept here for the callbacks.
    const Sink* Consume_ = nullptr;
    std::int64_t Remaining_ = 0;
    uLong Adler_ = 0;
    bool TooLong_ = false;
    std::exception_ptr SinkError_;
};
