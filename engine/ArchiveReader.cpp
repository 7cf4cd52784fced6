#include "ArchiveReader.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"

#include <algorithm>
#include <utility>

ArchiveReader::ArchiveReader(const std::string& ArchivePath)
    : Path_(ArchivePath), File_(std::fopen(ArchivePath.c_str(), "rb")) {
    if (!File_)
        throw EArchiveError(FileErrorMessage("Cannot open file", ArchivePath));
    Input_.resize(InputBlockSize);
    Window_.resize(OutputChunkSize);
    if (inflateBackInit(&Stream_, 15, Window_.data()) != Z_OK)
        throw EArchiveError("Error");
    Inflater_.reset(&Stream_);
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
    Current_.Name.resize(static_cast<std::size_t>(NameLength));
    ReadBytes(Current_.Name.data(), Current_.Name.size());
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
    if (Stream_.avail_in > 0 && !SeekRelative(File_.get(), -static_cast<std::int64_t>(Stream_.avail_in)))
        throw EArchiveError("Stream read error");
    Position_ -= Stream_.avail_in;
    Stream_.avail_in = 0;
}

// inflateBack is C: the callbacks report failures through their results, never by throwing.
unsigned ArchiveReader::Pull(void* Self, z_const unsigned char** Data) {
    auto& Reader = *static_cast<ArchiveReader*>(Self);
    *Data = Reader.Input_.data();
    const std::size_t Read = std::fread(Reader.Input_.data(), 1, Reader.Input_.size(), Reader.File_.get());
    Reader.Position_ += static_cast<std::int64_t>(Read);
    return static_cast<unsigned>(Read);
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
    if (Length > 0 && std::fread(Buffer, 1, Length, File_.get()) != Length)
        ThrowTruncated();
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
