#include "ArchiveReader.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"

#include <algorithm>

ArchiveReader::ArchiveReader(const std::string& ArchivePath)
    : Path_(ArchivePath), File_(std::fopen(ArchivePath.c_str(), "rb")) {
    if (!File_)
        throw EArchiveError(FileErrorMessage("Cannot open file", ArchivePath));
    if (inflateInit(&Stream_) != Z_OK)
        throw EArchiveError("Error");
    Inflater_.reset(&Stream_);
    Input_.resize(InputBlockSize);
    Output_.resize(OutputChunkSize);
    EntriesLeft_ = std::max(ReadInt32(), 0);
}

bool ArchiveReader::Next(ArchiveEntry& Entry) {
    if (DataPending_)
        ReadData([](const unsigned char*, std::size_t) {});
    if (EntriesLeft_ == 0)
        return false;
    ++EntryNumber_;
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
    if (inflateReset(&Stream_) != Z_OK)
        throw EArchiveError("Error");
    std::int64_t Remaining = Current_.Size;
    unsigned char Excess = 0;
    for (;;) {
        if (Stream_.avail_in == 0) {
            const std::size_t Read = std::fread(Input_.data(), 1, Input_.size(), File_.get());
            if (Read == 0)
                throw EArchiveError("Stream read error");
            Stream_.next_in = Input_.data();
            Stream_.avail_in = static_cast<uInt>(Read);
        }
        // Once Size bytes are out, one spare byte of room shows whether the stream holds more.
        const bool Complete = Remaining == 0;
        Stream_.next_out = Complete ? &Excess : Output_.data();
        Stream_.avail_out =
            Complete ? 1u : static_cast<uInt>(std::min<std::int64_t>(Remaining, OutputChunkSize));
        const uInt Room = Stream_.avail_out;
        const int Result = inflate(&Stream_, Z_NO_FLUSH);
        if (Result != Z_OK && Result != Z_STREAM_END && Result != Z_BUF_ERROR)
            throw EArchiveError("Error");
        const std::size_t Produced = Room - Stream_.avail_out;
        if (Produced > 0) {
            if (Complete)
                ThrowCorrupt("the data of \"" + Current_.Name + "\" is longer than its size of " +
                             std::to_string(Current_.Size) + " bytes");
            Consume(Output_.data(), Produced);
            Remaining -= static_cast<std::int64_t>(Produced);
        }
        if (Result == Z_STREAM_END) {
            if (Remaining > 0)
                throw EArchiveError("Stream read error");
            break;
        }
        // With input and room both left, no progress means the data is not a stream zlib can go on with.
        if (Result == Z_BUF_ERROR && Stream_.avail_in > 0)
            throw EArchiveError("Error");
    }
    if (Stream_.avail_in > 0 && !SeekRelative(File_.get(), -static_cast<std::int64_t>(Stream_.avail_in)))
        throw EArchiveError("Stream read error");
    Stream_.avail_in = 0;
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
        throw EArchiveError("Stream read error");
}

void ArchiveReader::ThrowCorrupt(const std::string& Detail) const {
    throw EArchiveError("Corrupt archive \"" + Path_ + "\": " + Detail);
}
