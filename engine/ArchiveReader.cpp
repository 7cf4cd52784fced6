#include "ArchiveReader.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NameText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// zlib's compressBound, which would bring zlib's whole compressor into the programs.
std::size_t LongestStream(std::size_t size) {
    return size + (size >> 12) + (size >> 14) + (size >> 25) + 13;
}

} // namespace

ArchiveReader::ArchiveReader(const std::string& ArchivePath, std::int32_t WholeEntryLimit)
    : ArchiveReader(ArchivePath, 0, WholeEntryLimit) {
    ownInput_ = std::make_unique<TVerifiedInput>(ArchivePath);
    input_ = ownInput_.get();
    runEnd_ = UINT64_MAX;
    reading_ = "its entry count";
    entriesLeft_ = std::max(ReadInt32(), 0);
}

ArchiveReader::ArchiveReader(const std::string& ArchivePath, std::size_t File, std::int32_t WholeEntryLimit)
    : path_(ArchivePath), wholeEntryLimit_(WholeEntryLimit), file_(File) {
    ahead_ = AllocateLargeBuffer(InputBlockSize);
    aheadCapacity_ = InputBlockSize;
    window_ = AllocateLargeBuffer(OutputChunkSize);
    if (inflateBackInit(&stream_, 15, window_.get()) != Z_OK)
        throw EArchiveError("Error");
    inflater_.reset(&stream_);
    decompressor_.reset(libdeflate_alloc_decompressor());
    if (!decompressor_)
        throw EArchiveError("Error");
}

void ArchiveReader::StartRun(TArchiveRun Run, TVerifiedInput* Input) {
    if (Run.Bytes) {
        ahead_ = std::move(Run.Bytes);
        aheadCapacity_ = std::max(Run.Length, Run.Capacity);
    } else if (!ahead_) {
        ahead_ = AllocateLargeBuffer(InputBlockSize);
        aheadCapacity_ = InputBlockSize;
    }
    aheadBegin_ = 0;
    aheadEnd_ = Run.Length;
    ownInput_.reset();
    input_ = Input;
    inputPosition_ = Run.Offset + Run.Length;
    runEnd_ = limit_ = Run.End;
    inputEnds_ = Run.AtEnd;
    position_ = static_cast<std::int64_t>(Run.Offset);
    entriesLeft_ = Run.Entries;
    entryNumber_ = Run.FirstEntry;
    dataPending_ = false;
}

LargeBuffer ArchiveReader::DropRun(std::size_t& Capacity) {
    Capacity = aheadCapacity_;
    aheadCapacity_ = aheadBegin_ = aheadEnd_ = 0;
    return std::move(ahead_);
}

void ArchiveReader::ReadOn(std::int32_t Entries) {
    entriesLeft_ += Entries;
    runEnd_ = limit_ = UINT64_MAX;
}

bool ArchiveReader::Next(ArchiveEntry& Entry) {
    if (dataPending_)
        ReadData([](const unsigned char*, std::size_t) {});
    if (entriesLeft_ == 0)
        return false;
    ++entryNumber_;
    reading_ = "the header of entry " + std::to_string(entryNumber_);
    const std::int32_t nameLength = ReadInt32();
    if (nameLength < 0 || nameLength > MaxNameLength)
        ThrowCorrupt("the name length of entry " + std::to_string(entryNumber_) + " is " +
                     std::to_string(nameLength));
    current_.Stored.resize(static_cast<std::size_t>(nameLength));
    ReadBytes(current_.Stored.data(), current_.Stored.size());
    current_.Name = NameFromArchive(current_.Stored);
    current_.Size = ReadInt32();
    if (current_.Size < 0)
        ThrowCorrupt("the size of entry " + std::to_string(entryNumber_) + " is " +
                     std::to_string(current_.Size));
    CheckEntryName(current_.Name);
    --entriesLeft_;
    dataPending_ = true;
    Entry = current_;
    return true;
}

// Whether the current entry's data is still to be read; from here on it is being read.
bool ArchiveReader::StartData() {
    if (!dataPending_)
        return false;
    dataPending_ = false;
    reading_ = "\"" + current_.Name + "\"";
    return true;
}

void ArchiveReader::ReadData(const Sink& Consume) {
    if (!StartData())
        return;
    if (current_.Size <= wholeEntryLimit_ && InflateWhole(Consume))
        return;
    InflateStreaming(Consume);
}

void ArchiveReader::ReadInto(unsigned char* To) {
    if (!StartData())
        return;
    if (current_.Size <= wholeEntryLimit_ && InflateWholeInto(To))
        return;
    std::size_t filled = 0;
    InflateStreaming([&](const unsigned char* chunk, std::size_t length) {
        std::memcpy(To + filled, chunk, length);
        filled += length;
    });
}

bool ArchiveReader::InflateWhole(const Sink& consume) {
    // Allocated once at its largest: the system provides its pages only as they are first written, and
    // one buffer reused beats a new one, with fresh pages, for each larger entry.
    if (!output_)
        output_ = AllocateLargeBuffer(static_cast<std::size_t>(std::max(wholeEntryLimit_, 1)));
    if (!InflateWholeInto(output_.get()))
        return false;
    if (current_.Size > 0)
        consume(output_.get(), static_cast<std::size_t>(current_.Size));
    return true;
}

// The stream is handed whole to libdeflate, with all the archive that its longest zlib encoding could
// take, up to the run's end. Only a stream that inflates to exactly its size, checksum included, is
// taken; otherwise nothing is consumed, and the streaming path reads the entry again and reports what is
// wrong with it.
bool ArchiveReader::InflateWholeInto(unsigned char* output) {
    const std::size_t size = static_cast<std::size_t>(current_.Size);
    const std::uint64_t runLeft = limit_ - std::min(limit_, static_cast<std::uint64_t>(position_));
    const std::size_t available =
        Fill(static_cast<std::size_t>(std::min<std::uint64_t>(LongestStream(size), runLeft)));
    std::size_t used = 0, inflated = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor_.get(), ahead_.get() + aheadBegin_, available, output, size, &used, &inflated);
    if (result != LIBDEFLATE_SUCCESS || inflated != size)
        return false;
    aheadBegin_ += used;
    position_ += static_cast<std::int64_t>(used);
    return true;
}

void ArchiveReader::InflateStreaming(const Sink& consume) {
    ReadZlibHeader();
    consume_ = &consume;
    remaining_ = current_.Size;
    adler_ = adler32(0, nullptr, 0);
    tooLong_ = false;
    const int result = inflateBack(&stream_, Pull, this, Push, this);
    if (sinkError_)
        std::rethrow_exception(std::exchange(sinkError_, nullptr));
    if (tooLong_)
        ThrowCorrupt("the data of \"" + current_.Name + "\" is longer than its size of " +
                     std::to_string(current_.Size) + " bytes");
    if (result == Z_BUF_ERROR || (result == Z_STREAM_END && remaining_ > 0))
        ThrowTruncated();
    if (result != Z_STREAM_END)
        ThrowDamaged(stream_.msg ? stream_.msg : "invalid deflate data");
    CheckAdlerTrailer();
    // What inflate was handed beyond the stream is the end of the last hand-out, just before aheadBegin_.
    aheadBegin_ -= stream_.avail_in;
    position_ -= stream_.avail_in;
    stream_.avail_in = 0;
}

// Makes at least wanted unconsumed bytes contiguous in the buffer, or all that is left of the archive,
// reading at most a block more; returns how many there are. A buffer grown for a large entry is so
// touched, and kept in memory, only as far as the largest entry needs.
std::size_t ArchiveReader::Fill(std::size_t wanted) {
    const std::size_t kept = aheadEnd_ - aheadBegin_;
    if (kept >= wanted)
        return kept;
    if (wanted > aheadCapacity_) {
        // Straight to the largest a whole entry may need, for the same reason as the output buffer.
        const std::size_t capacity = std::max<std::size_t>(
            wanted, LongestStream(static_cast<std::size_t>(std::max(wholeEntryLimit_, 0))));
        auto larger = AllocateLargeBuffer(capacity);
        std::memcpy(larger.get(), ahead_.get() + aheadBegin_, kept);
        ahead_ = std::move(larger);
        aheadCapacity_ = capacity;
    } else if (aheadBegin_ > 0) {
        std::memmove(ahead_.get(), ahead_.get() + aheadBegin_, kept);
    }
    aheadBegin_ = 0;
    aheadEnd_ = kept;
    const std::size_t goal = std::min(aheadCapacity_, std::max(wanted, InputBlockSize));
    while (aheadEnd_ < wanted) {
        const std::size_t read = ReadInput(ahead_.get() + aheadEnd_, goal - aheadEnd_);
        if (read == 0)
            break;
        aheadEnd_ += read;
    }
    return aheadEnd_ - aheadBegin_;
}

// A run's reading stops at its end as the index gives it; a run that goes on past it reads on only where
// no block digests vouch for the archive, as reading it front to back would.
std::size_t ArchiveReader::ReadInput(unsigned char* to, std::size_t length) {
    if (inputPosition_ >= limit_) {
        if (HasVouchedBlocks(path_))
            ThrowDifferingSetupFile(path_, file_);
        limit_ = UINT64_MAX;
    }
    if (!input_) {
        if (inputEnds_)
            return 0;
        ownInput_ =
            std::make_unique<TVerifiedInput>(path_, TVerifiedInput::DefaultAheadBudget, inputPosition_);
        input_ = ownInput_.get();
    }
    const std::size_t read =
        input_->Read(to, static_cast<std::size_t>(std::min<std::uint64_t>(length, limit_ - inputPosition_)));
    inputPosition_ += read;
    return read;
}

// inflateBack is C: the callbacks report failures through their results, never by throwing.
// Hands out the next block of what is buffered, reading more first when nothing is. Blocks keep the
// reported position close to what inflate has really used.
unsigned ArchiveReader::Pull(void* self, z_const unsigned char** data) {
    auto& reader = *static_cast<ArchiveReader*>(self);
    const std::size_t handed = std::min(reader.Fill(1), InputBlockSize);
    *data = reader.ahead_.get() + reader.aheadBegin_;
    reader.aheadBegin_ += handed;
    reader.position_ += static_cast<std::int64_t>(handed);
    return static_cast<unsigned>(handed);
}

int ArchiveReader::Push(void* self, unsigned char* data, unsigned length) {
    auto& reader = *static_cast<ArchiveReader*>(self);
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(length, reader.remaining_));
    try {
        if (wanted > 0)
            (*reader.consume_)(data, wanted);
    } catch (...) {
        reader.sinkError_ = std::current_exception();
        return 1;
    }
    reader.remaining_ -= static_cast<std::int64_t>(wanted);
    reader.adler_ = adler32(reader.adler_, data, length);
    reader.tooLong_ = wanted < length;
    return reader.tooLong_ ? 1 : 0;
}

unsigned char ArchiveReader::NextStreamByte() {
    if (stream_.avail_in == 0) {
        stream_.avail_in = Pull(this, &stream_.next_in);
        if (stream_.avail_in == 0)
            ThrowTruncated();
    }
    --stream_.avail_in;
    return *stream_.next_in++;
}

// inflateBack reads raw deflate data, so the two-byte zlib header is checked here as inflate would.
void ArchiveReader::ReadZlibHeader() {
    const unsigned method = NextStreamByte();
    const unsigned flags = NextStreamByte();
    const bool isDeflate = (method & 0x0f) == Z_DEFLATED && (method >> 4) <= 7;
    const bool needsDictionary = (flags & 0x20) != 0;
    if (!isDeflate || (method << 8 | flags) % 31 != 0)
        ThrowDamaged("not a zlib stream");
    if (needsDictionary)
        ThrowDamaged("it needs a preset dictionary");
}

void ArchiveReader::CheckAdlerTrailer() {
    uLong stored = 0;
    for (int i = 0; i < 4; ++i)
        stored = stored << 8 | NextStreamByte();
    if (stored != adler_)
        ThrowDamaged("checksum mismatch");
}

std::int32_t ArchiveReader::ReadInt32() {
    unsigned char bytes[4];
    ReadBytes(bytes, sizeof bytes);
    const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(value);
}

void ArchiveReader::ReadBytes(void* buffer, std::size_t length) {
    if (length == 0)
        return;
    if (Fill(length) < length)
        ThrowTruncated();
    std::memcpy(buffer, ahead_.get() + aheadBegin_, length);
    aheadBegin_ += length;
    position_ += static_cast<std::int64_t>(length);
}

void ArchiveReader::ThrowTruncated() const {
    throw EArchiveError("Stream read error: \"" + path_ + "\" ends inside " + reading_ +
                        ". The setup files are incomplete; copy them again.");
}

void ArchiveReader::ThrowDamaged(const std::string& reason) const {
    throw EArchiveError("Error: \"" + current_.Name + "\" in \"" + path_ + "\" is damaged (" + reason +
                        "). The setup files are damaged; copy them again.");
}

void ArchiveReader::ThrowCorrupt(const std::string& detail) const {
    throw EArchiveError("Corrupt archive \"" + path_ + "\": " + detail);
}
