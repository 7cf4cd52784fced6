#include "payload_writer.h"

#include "ArchiveError.h"
#include "ArchiveNames.h"
#include "NameText.h"
#include "NativeFiles.h"

#include <zlib.h>

#include <algorithm>

namespace {

constexpr std::size_t BlockSize = 1 << 16;

struct DeflateTraits {
    using Handle = z_stream*;
    static Handle invalid() noexcept { return nullptr; }
    static void close(Handle Stream) noexcept { deflateEnd(Stream); }
};

} // namespace

PayloadWriter::PayloadWriter(const std::string& ArchivePath, std::int32_t Count, int Level,
                             std::int32_t WholeEntryLimit)
    : Path_(ArchivePath), File_(OpenFile(ArchivePath, "wb")), EntriesLeft_(Count), Level_(Level),
      WholeEntryLimit_(WholeEntryLimit), Input_(BlockSize), Output_(BlockSize) {
    if (Level < 0 || Level > MaxLevel)
        throw EArchiveError("Cannot compress at level " + std::to_string(Level));
    if (!File_)
        ThrowFileError("Cannot create file", ArchivePath);
    WriteInt32(Count);
}

std::int64_t PayloadWriter::Add(const std::string& Name, std::int32_t Size, const Source& Read) {
    CheckEntryName(NameFromArchive(Name));
    if (EntriesLeft_ <= 0)
        throw EArchiveError("More entries than announced for \"" + Path_ + "\"");
    if (Size < 0)
        throw EArchiveError("The size of \"" + Name + "\" is " + std::to_string(Size));
    --EntriesLeft_;
    WriteInt32(static_cast<std::int32_t>(Name.size()));
    Write(Name.data(), Name.size());
    WriteInt32(Size);
    const std::int64_t StreamOffset = TellPosition(File_.get());
    if (Size <= WholeEntryLimit_)
        AddWhole(Name, Size, Read);
    else
        AddStreamed(Name, Size, Read);
    return StreamOffset;
}

void PayloadWriter::AddWhole(const std::string& Name, std::int32_t Size, const Source& Read) {
    if (!Compressor_) {
        Compressor_.reset(libdeflate_alloc_compressor(Level_));
        if (!Compressor_)
            throw EArchiveError("Cannot start compression at level " + std::to_string(Level_));
    }
    // One byte of room beyond Size tells data longer than its size.
    Whole_.resize(static_cast<std::size_t>(Size) + 1);
    std::size_t Total = 0;
    for (std::size_t Got = 1; Got > 0 && Total < Whole_.size(); Total += Got)
        Got = Read(Whole_.data() + Total, Whole_.size() - Total);
    if (Total == Whole_.size()) {
        std::int64_t Longer = static_cast<std::int64_t>(Total);
        for (std::size_t Got = 1; Got > 0; Longer += static_cast<std::int64_t>(Got))
            Got = Read(Input_.data(), Input_.size());
        ThrowWrongSize(Name, Size, Longer);
    }
    if (Total != static_cast<std::size_t>(Size))
        ThrowWrongSize(Name, Size, static_cast<std::int64_t>(Total));
    Compressed_.resize(libdeflate_zlib_compress_bound(Compressor_.get(), Total));
    const std::size_t Length = libdeflate_zlib_compress(Compressor_.get(), Whole_.data(), Total,
                                                        Compressed_.data(), Compressed_.size());
    if (Length == 0)
        throw EArchiveError("Cannot compress \"" + Name + "\"");
    Write(Compressed_.data(), Length);
}

void PayloadWriter::AddStreamed(const std::string& Name, std::int32_t Size, const Source& Read) {
    z_stream Stream{};
    if (deflateInit(&Stream, std::min(Level_, Z_BEST_COMPRESSION)) != Z_OK)
        throw EArchiveError("Cannot start compression at level " + std::to_string(Level_));
    UniqueHandle<DeflateTraits> Deflater(&Stream);
    std::int64_t Total = 0;
    int Flush = Z_NO_FLUSH;
    do {
        const std::size_t Got = Read(Input_.data(), Input_.size());
        Total += static_cast<std::int64_t>(Got);
        Flush = Got == 0 ? Z_FINISH : Z_NO_FLUSH;
        Stream.next_in = Input_.data();
        Stream.avail_in = static_cast<uInt>(Got);
        do {
            Stream.next_out = Output_.data();
            Stream.avail_out = static_cast<uInt>(Output_.size());
            deflate(&Stream, Flush);
            Write(Output_.data(), Output_.size() - Stream.avail_out);
        } while (Stream.avail_out == 0);
    } while (Flush != Z_FINISH);
    if (Total != Size)
        ThrowWrongSize(Name, Size, Total);
}

void PayloadWriter::ThrowWrongSize(const std::string& Name, std::int32_t Size, std::int64_t Total) {
    throw EArchiveError("The data of \"" + Name + "\" is " + std::to_string(Total) + " bytes long, not " +
                        std::to_string(Size));
}

void PayloadWriter::Finish() {
    if (EntriesLeft_ != 0)
        throw EArchiveError("Fewer entries than announced for \"" + Path_ + "\"");
    if (std::fclose(File_.release()) != 0)
        ThrowWriteError(Path_);
}

void PayloadWriter::Write(const void* Data, std::size_t Length) {
    if (std::fwrite(Data, 1, Length, File_.get()) != Length)
        ThrowWriteError(Path_);
}

void PayloadWriter::WriteInt32(std::int32_t Value) {
    const auto Bits = static_cast<std::uint32_t>(Value);
    const unsigned char Bytes[4] = {static_cast<unsigned char>(Bits), static_cast<unsigned char>(Bits >> 8),
                                    static_cast<unsigned char>(Bits >> 16),
                                    static_cast<unsigned char>(Bits >> 24)};
    Write(Bytes, sizeof Bytes);
}
