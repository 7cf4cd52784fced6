#include "ArchiveReader.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NameText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// zlib's compressBound, which would bring zlib's whole compressor into the programs.
std::size_t LongestStream(std::size_t Size) {
    return Size + (Size >> 12) + (Size >> 14) + (Size >> 25) + 13;
}

} // namespace

ArchiveReader::ArchiveReader(const std::string& ArchivePath, std::int32_t WholeEntryLimit)
    : Path_(ArchivePath), WholeEntryLimit_(WholeEntryLimit), Input_(ArchivePath) {
    Ahead_ = AllocateLargeBuffer(InputBlockSize);
    AheadCapacity_ = InputBlockSize;
    Window_ = AllocateLargeBuffer(OutputChunkSize);
    if (inflateBackInit(&Stream_, 15, Window_.get()) != Z_OK)
        throw EArchiveError("Error");
    Inflater_.reset(&Stream_);
    Decompressor_.reset(libdeflate_alloc_decompressor());
    if (!Decompressor_)
        throw EArchiveError("Error");
    Reading_ = "its entry count";
    EntriesLeft_ = std::max(ReadInt32(), 0);
}

bool ArchiveReader::Next(ArchiveEntry& Entry) {
    if (DataPending_)
        ReadData([](const unsigned char*, std::size_t) {});
    if (EntriesLeft_ == 0)
        return false;
    ++EntryNumber_;
    Reading_ = "the header of entry " + std::to_string(EntryNumber_);
    const std::int32_t NameLength = ReadInt32();
    if (NameLength < 0 || NameLength > MaxNameLength)
        ThrowCorrupt("the name length of entry " + std::to_string(EntryNumber_) + " is " +
                     std::to_string(NameLength));
    Current_.Stored.resize(static_cast<std::size_t>(NameLength));
    ReadBytes(Current_.Stored.data(), Current_.Stored.size());
    Current_.Name = NameFromArchive(Current_.Stored);
    Current_.Size = ReadInt32();
    if (Current_.Size < 0)
        ThrowCorrupt("the size of entry " + std::to_string(EntryNumber_) + " is " +
                     std::to_string(Current_.Size));
    CheckEntryName(Current_.Name);
    --EntriesLeft_;
    DataPending_ = true;
    Entry = Current_;
    return true;
}

void ArchiveReader::ReadData(const Sink& Consume) {
    if (!DataPending_)
        return;
    DataPending_ = false;
    Reading_ = "\"" + Current_.Name + "\"";
    if (Current_.Size <= WholeEntryLimit_ && InflateWhole(Consume))
        return;
    InflateStreaming(Consume);
}

// The stream is handed whole to libdeflate, with all the archive that its longest zlib encoding could
// take. Only a stream that inflates to exactly its size, checksum included, is taken; otherwise nothing
// is consumed, and the streaming path reads the entry again and reports what is wrong with it.
bool ArchiveReader::InflateWhole(const Sink& Consume) {
    const std::size_t Size = static_cast<std::size_t>(Current_.Size);
    const std::size_t Available = Fill(LongestStream(Size));
    // Allocated once at its largest: the system provides its pages only as they are first written, and
    // one buffer reused beats a new one, with fresh pages, for each larger entry.
    if (!Output_)
        Output_ = AllocateLargeBuffer(static_cast<std::size_t>(std::max(WholeEntryLimit_, 1)));
    std::size_t Used = 0, Inflated = 0;
    const libdeflate_result Result = libdeflate_zlib_decompress_ex(
        Decompressor_.get(), Ahead_.get() + AheadBegin_, Available, Output_.get(), Size, &Used, &Inflated);
    if (Result != LIBDEFLATE_SUCCESS || Inflated != Size)
        return false;
    AheadBegin_ += Used;
    Position_ += static_cast<std::int64_t>(Used);
    if (Size > 0)
        Consume(Output_.get(), Size);
    return true;
}

void ArchiveReader::InflateStreaming(const Sink& Consume) {
    ReadZlibHeader();
    Consume_ = &Consume;
    Remaining_ = Current_.Size;
    Adler_ = adler32(0, nullptr, 0);
    TooLong_ = false;
    const int Result = inflateBack(&Stream_, Pull, this, Push, this);
    if (SinkError_)
        std::rethrow_exception(std::exchange(SinkError_, nullptr));
    if (TooLong_)
        ThrowCorrupt("the data of \"" + Current_.Name + "\" is longer than its size of " +
                     std::to_string(Current_.Size) + " bytes");
    if (Result == Z_BUF_ERROR || (Result == Z_STREAM_END && Remaining_ > 0))
        ThrowTruncated();
    if (Result != Z_STREAM_END)
        ThrowDamaged(Stream_.msg ? Stream_.msg : "invalid deflate data");
    CheckAdlerTrailer();
    // What inflate was handed beyond the stream is the end of the last hand-out, just before AheadBegin_.
    AheadBegin_ -= Stream_.avail_in;
    Position_ -= Stream_.avail_in;
    Stream_.avail_in = 0;
}

// Makes at least Wanted unconsumed bytes contiguous in the buffer, or all that is left of the archive,
// reading at most a block more; returns how many there are. A buffer grown for a large entry is so
// touched, and kept in memory, only as far as the largest entry needs.
std::size_t ArchiveReader::Fill(std::size_t Wanted) {
    const std::size_t Kept = AheadEnd_ - AheadBegin_;
    if (Kept >= Wanted)
        return Kept;
    if (Wanted > AheadCapacity_) {
        // Straight to the largest a whole entry may need, for the same reason as the output buffer.
        const std::size_t Capacity = std::max<std::size_t>(
            Wanted, LongestStream(static_cast<std::size_t>(std::max(WholeEntryLimit_, 0))));
        auto Larger = AllocateLargeBuffer(Capacity);
        std::memcpy(Larger.get(), Ahead_.get() + AheadBegin_, Kept);
        Ahead_ = std::move(Larger);
        AheadCapacity_ = Capacity;
    } else if (AheadBegin_ > 0) {
        std::memmove(Ahead_.get(), Ahead_.get() + AheadBegin_, Kept);
    }
    AheadBegin_ = 0;
    AheadEnd_ = Kept;
    const std::size_t Goal = std::min(AheadCapacity_, std::max(Wanted, InputBlockSize));
    while (AheadEnd_ < Wanted) {
        const std::size_t Read = Input_.Read(Ahead_.get() + AheadEnd_, Goal - AheadEnd_);
        if (Read == 0)
            break;
        AheadEnd_ += Read;
    }
    return AheadEnd_ - AheadBegin_;
}

// inflateBack is C: the callbacks report failures through their results, never by throwing.
// Hands out the next block of what is buffered, reading more first when nothing is. Blocks keep the
// reported position close to what inflate has really used.
unsigned ArchiveReader::Pull(void* Self, z_const unsigned char** Data) {
    auto& Reader = *static_cast<ArchiveReader*>(Self);
    const std::size_t Handed = std::min(Reader.Fill(1), InputBlockSize);
    *Data = Reader.Ahead_.get() + Reader.AheadBegin_;
    Reader.AheadBegin_ += Handed;
    Reader.Position_ += static_cast<std::int64_t>(Handed);
    return static_cast<unsigned>(Handed);
}

int ArchiveReader::Push(void* Self, unsigned char* Data, unsigned Length) {
    auto& Reader = *static_cast<ArchiveReader*>(Self);
    const std::size_t Wanted = static_cast<std::size_t>(std::min<std::int64_t>(Length, Reader.Remaining_));
    try {
        if (Wanted > 0)
            (*Reader.Consume_)(Data, Wanted);
    } catch (...) {
        Reader.SinkError_ = std::current_exception();
        return 1;
    }
    Reader.Remaining_ -= static_cast<std::int64_t>(Wanted);
    Reader.Adler_ = adler32(Reader.Adler_, Data, Length);
    Reader.TooLong_ = Wanted < Length;
    return Reader.TooLong_ ? 1 : 0;
}

unsigned char ArchiveReader::NextStreamByte() {
    if (Stream_.avail_in == 0) {
        Stream_.avail_in = Pull(this, &Stream_.next_in);
        if (Stream_.avail_in == 0)
            ThrowTruncated();
    }
    --Stream_.avail_in;
    return *Stream_.next_in++;
}

// inflateBack reads raw deflate data, so the two-byte zlib header is checked here as inflate would.
void ArchiveReader::ReadZlibHeader() {
    const unsigned Method = NextStreamByte();
    const unsigned Flags = NextStreamByte();
    const bool IsDeflate = (Method & 0x0f) == Z_DEFLATED && (Method >> 4) <= 7;
    const bool NeedsDictionary = (Flags & 0x20) != 0;
    if (!IsDeflate || (Method << 8 | Flags) % 31 != 0)
        ThrowDamaged("not a zlib stream");
    if (NeedsDictionary)
        ThrowDamaged("it needs a preset dictionary");
}

void ArchiveReader::CheckAdlerTrailer() {
    uLong Stored = 0;
    for (int I = 0; I < 4; ++I)
        Stored = Stored << 8 | NextStreamByte();
    if (Stored != Adler_)
        ThrowDamaged("checksum mismatch");
}

std::int32_t ArchiveReader::ReadInt32() {
    unsigned char Bytes[4];
    ReadBytes(Bytes, sizeof Bytes);
    const std::uint32_t Value = std::uint32_t{Bytes[0]} | std::uint32_t{Bytes[1]} << 8 |
                                std::uint32_t{Bytes[2]} << 16 | std::uint32_t{Bytes[3]} << 24;
    return static_cast<std::int32_t>(Value);
}

void ArchiveReader::ReadBytes(void* Buffer, std::size_t Length) {
    if (Length == 0)
        return;
    if (Fill(Length) < Length)
        ThrowTruncated();
    std::memcpy(Buffer, Ahead_.get() + AheadBegin_, Length);
    AheadBegin_ += Length;
    Position_ += static_cast<std::int64_t>(Length);
}

void ArchiveReader::ThrowTruncated() const {
    throw EArchiveError("Stream read error: \"" + Path_ + "\" ends inside " + Reading_ +
                        ". The setup files are incomplete; copy them again.");
}

void ArchiveReader::ThrowDamaged(const std::string& Reason) const {
    throw EArchiveError("Error: \"" + Current_.Name + "\" in \"" + Path_ + "\" is damaged (" + Reason +
                        "). The setup files are damaged; copy them again.");
}

void ArchiveReader::ThrowCorrupt(const std::string& Detail) const {
    throw EArchiveError("Corrupt archive \"" + Path_ + "\": " + Detail);
}
