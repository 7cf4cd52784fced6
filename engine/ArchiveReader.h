#pragma once

#include "LargeBuffer.h"
#include "VerifiedInput.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

struct ArchiveEntry {
    std::string Name;   // as text, decoded from the system code page (NameText.h)
    std::string Stored; // the bytes the archive holds
    std::int32_t Size = 0;
};

// A run of an archive's entries that its index locates: Entries entries from FirstEntry (counted from
// 0), from the header at Offset to End. Bytes holds the first Length bytes of them, read already, or is
// empty for a run read from an input the caller hands over. AtEnd: the archive itself ends after those
// Length bytes, before End.
struct TArchiveRun {
    std::int32_t FirstEntry = 0;
    std::int32_t Entries = 0;
    std::uint64_t Offset = 0;
    std::uint64_t End = 0;
    LargeBuffer Bytes;
    std::size_t Length = 0;
    std::size_t Capacity = 0; // of Bytes, when more than Length
    bool AtEnd = false;
};

// Reads a payload archive front to back in one pass and in bounded memory, each block of an archive that
// setup.exe vouches for checked before any byte of it is used (VerifiedInput.h). Each entry's data is one
// zlib stream, inflated to its end so that its Adler-32 trailer is checked; what was read ahead beyond it
// stays in the reader's buffer for the next header.
// An entry of at most WholeEntryLimit bytes is inflated in one call by libdeflate, from the buffer into
// an output buffer of its size (about twice as fast as zlib). Larger entries, and any entry libdeflate
// does not take whole (damaged, cut short, of another size than stated), go through zlib's inflateBack,
// which writes straight into its 32 KiB window and hands that out; so every fault is found and reported
// by the same code, whichever path an entry would take. The buffers are reused and never exceed about
// twice WholeEntryLimit.
class ArchiveReader {
  public:
    static constexpr std::size_t InputBlockSize = 65536;
    static constexpr std::size_t OutputChunkSize = 32768; // the inflate window; at most 61,440 bytes
    static constexpr std::int32_t MaxNameLength = 32767;
    static constexpr std::int32_t DefaultWholeEntryLimit = 16 << 20;

    using Sink = std::function<void(const unsigned char* Data, std::size_t Length)>;

    explicit ArchiveReader(const std::string& ArchivePath,
                           std::int32_t WholeEntryLimit = DefaultWholeEntryLimit);
    // A reader of runs of the archive, StartRun for each, with the same checks and messages as reading
    // the whole archive front to back. A run never reads past its End: where it would, the index does
    // not match the archive. When the archive's blocks are vouched for, that raises as a differing file;
    // otherwise the run reads on, as the front-to-back reading does, and AtRunEnd tells.
    ArchiveReader(const std::string& ArchivePath, std::size_t File, std::int32_t WholeEntryLimit);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Reads the next entry's header and checks it; false after the last entry. An entry whose data was
    // not read is checked and skipped first.
    bool Next(ArchiveEntry& Entry);

    // Inflates the current entry's stream, handing its Size bytes to Consume in one call or in chunks.
    void ReadData(const Sink& Consume);

    // The current entry's data whole, Size bytes inflated as ReadData does, into To.
    void ReadInto(unsigned char* To);

    // How far the archive is consumed; during a stream, all that inflate was handed, so it may step back
    // a little after the stream. Counted as the reader goes, so that asking costs nothing.
    std::int64_t Position() const { return position_; }

    // The run's entries come next; the bytes after Run.Length are read from Input (when given; else the
    // archive is opened there only if the run goes past its bytes).
    void StartRun(TArchiveRun Run, TVerifiedInput* Input = nullptr);
    // The run's bytes are no longer needed: their buffer, of Capacity bytes, goes to the caller.
    LargeBuffer DropRun(std::size_t& Capacity);
    // Whether the run's entries ended exactly where the index says; after the last one.
    bool AtRunEnd() const { return static_cast<std::uint64_t>(position_) == runEnd_; }
    // The rest of the archive, Entries more entries, is read front to back after the run's.
    void ReadOn(std::int32_t Entries);

  private:
    struct InflateTraits {
        using Handle = z_stream*;
        static Handle invalid() noexcept { return nullptr; }
        static void close(Handle stream) noexcept { inflateBackEnd(stream); }
    };
    struct DecompressorTraits {
        using Handle = libdeflate_decompressor*;
        static Handle invalid() noexcept { return nullptr; }
        static void close(Handle decompressor) noexcept { libdeflate_free_decompressor(decompressor); }
    };

    bool StartData();
    bool InflateWhole(const Sink& consume);
    bool InflateWholeInto(unsigned char* output);
    void InflateStreaming(const Sink& consume);
    std::size_t Fill(std::size_t wanted);
    std::size_t ReadInput(unsigned char* to, std::size_t length);
    static unsigned Pull(void* self, z_const unsigned char** data);
    static int Push(void* self, unsigned char* data, unsigned length);
    void ReadZlibHeader();
    void CheckAdlerTrailer();
    unsigned char NextStreamByte();
    std::int32_t ReadInt32();
    void ReadBytes(void* buffer, std::size_t length);
    // "Stream read error: ..." and "Error: ..." with the archive, what was being read and what to do.
    [[noreturn]] void ThrowTruncated() const;
    [[noreturn]] void ThrowDamaged(const std::string& reason) const;
    [[noreturn]] void ThrowCorrupt(const std::string& detail) const;

    std::string path_;
    std::int32_t wholeEntryLimit_;
    std::size_t file_ = 0;
    std::unique_ptr<TVerifiedInput> ownInput_;
    TVerifiedInput* input_ = nullptr;
    // A run's bytes end at runEnd_, or with the archive (inputEnds_); reads stop at limit_, the run's end
    // until it is passed.
    std::uint64_t inputPosition_ = 0;
    std::uint64_t runEnd_ = 0;
    std::uint64_t limit_ = UINT64_MAX;
    bool inputEnds_ = false;
    z_stream stream_{};
    UniqueHandle<InflateTraits> inflater_;
    UniqueHandle<DecompressorTraits> decompressor_;
    // Read from the archive and not yet consumed: [aheadBegin_, aheadEnd_) of ahead_.
    LargeBuffer ahead_;
    std::size_t aheadCapacity_ = 0;
    std::size_t aheadBegin_ = 0;
    std::size_t aheadEnd_ = 0;
    LargeBuffer window_;
    LargeBuffer output_;
    std::int64_t position_ = 0;
    std::int32_t entriesLeft_ = 0;
    std::int32_t entryNumber_ = 0;
    std::string reading_;
    ArchiveEntry current_;
    bool dataPending_ = false;
    // State of the stream being inflated, kept here for the callbacks.
    const Sink* consume_ = nullptr;
    std::int64_t remaining_ = 0;
    uLong adler_ = 0;
    bool tooLong_ = false;
    std::exception_ptr sinkError_;
};
