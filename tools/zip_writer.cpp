/*
 * Builds a zip by appending to one open file: for each member a local header and its data, then a
 * central directory that repeats the headers, and an end record that locates the directory.
 * WriteZip sorts the members and drives ZipFile in a fixed order: the constructor, Add for each
 * member, Finish once. The offsets in the directory come from Position_, so appended bytes must go
 * through Write, which counts them. Patch rewrites bytes in place and leaves that count alone.
 */
#include "zip_writer.h"

#include "ArchiveError.h"
#include "NativeFiles.h"
#include "StdioFile.h"

#include <algorithm>
#include <cstdint>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t BlockSize = 1 << 16;
// Sizes and offsets at or above this mark Zip64 fields.
constexpr std::uint64_t SizeLimit = 0xFFFFFFFF;
// 1980-01-01 00:00, the earliest time a zip holds: the bytes say nothing of when they were made.
constexpr std::uint16_t FixedDate = (1 << 5) | 1;
constexpr std::uint16_t FixedTime = 0;
constexpr std::uint16_t Version = 20; // 2.0: deflate
constexpr std::uint16_t Stored = 0, Deflated = 8;
// Where a local header keeps the CRC and the two sizes, known only once the data is written.
constexpr std::uint64_t LocalSizesAt = 14;

struct DeflateTraits {
    using Handle = z_stream*;
    static Handle invalid() noexcept { return nullptr; }
    // Frees only what zlib allocated behind the stream; the z_stream itself is a local of Copy.
    static void close(Handle Stream) noexcept { deflateEnd(Stream); }
};

// Little-endian fields, as a zip stores them.
class Fields {
  public:
    Fields& U16(std::uint64_t Value) { return Put(Value, 2); }
    Fields& U32(std::uint64_t Value) { return Put(Value, 4); }
    Fields& Text(const std::string& Value) {
        Bytes_ += Value;
        return *this;
    }
    const std::string& Bytes() const { return Bytes_; }

  private:
    // Appends the lowest Count bytes, lowest first: U32(0x04034b50) gives 50 4b 03 04. Higher
    // bytes are dropped without notice, which is why the sizes and offsets go through CheckLimit.
    Fields& Put(std::uint64_t Value, int Count) {
        for (int I = 0; I < Count; ++I)
            Bytes_ += static_cast<char>((Value >> (8 * I)) & 0xff);
        return *this;
    }
    std::string Bytes_;
};

// What the central directory must repeat about a member after its local header is written. Offset
// is where that header starts in the zip.
struct Entry {
    std::string Name;
    std::uint16_t Method;
    std::uint64_t Offset, Crc = 0, Size = 0, CompressedSize = 0;
};

class ZipFile {
  public:
    explicit ZipFile(const std::string& Path)
        : Path_(Path), File_(OpenFile(Path, "wb")), Input_(BlockSize), Output_(BlockSize) {
        if (!File_)
            ThrowFileError("Cannot create file", Path);
    }

    void Add(const ZipMember& Member) {
        const std::string Source = TextOf(Member.Source);
        // Refuses an oversized source before a byte of it is copied. Add checks again after the
        // copy, because the file may have grown since.
        CheckLimit(fs::file_size(Member.Source), "\"" + Source + "\"");
        UniqueFile Input(OpenFile(Source, "rb"));
        if (!Input)
            ThrowFileError("Cannot open file", Source);
        // Position_ is read before the header is written, so it is the header's own offset. The
        // CRC and sizes start at zero and are filled in by Copy and the lines after it.
        Entry Added{Member.Name, Member.Deflate ? Deflated : Stored, Position_};
        Write(Fields()
                  .U32(0x04034b50)
                  .U16(Version)
                  .U16(0)
                  .U16(Added.Method)
                  .U16(FixedTime)
                  .U16(FixedDate)
                  .U32(0)
                  .U32(0)
                  .U32(0)
                  .U16(Added.Name.size())
                  .U16(0)
                  .Text(Added.Name));
        const std::uint64_t DataStart = Position_;
        Copy(Input.get(), Added);
        Added.CompressedSize = Position_ - DataStart;
        CheckLimit(Added.Size, "\"" + Source + "\"");
        // Keeping the end of the zip below the limit also keeps this member's offset and
        // compressed size, and the next member's offset, within 32 bits.
        CheckLimit(Position_, "the zip");
        // The fields before the CRC take 4 + 2 + 2 + 2 + 2 + 2 = 14 bytes, which is LocalSizesAt.
        // The order here must stay CRC, compressed size, plain size.
        Patch(Added.Offset + LocalSizesAt,
              Fields().U32(Added.Crc).U32(Added.CompressedSize).U32(Added.Size).Bytes());
        Entries_.push_back(Added);
    }

    void Finish() {
        const std::uint64_t DirectoryOffset = Position_;
        for (const Entry& Item : Entries_)
            Write(Fields()
                      .U32(0x02014b50)
                      .U16(Version) // made by: MS-DOS attributes
                      .U16(Version)
                      .U16(0)
                      .U16(Item.Method)
                      .U16(FixedTime)
                      .U16(FixedDate)
                      .U32(Item.Crc)
                      .U32(Item.CompressedSize)
                      .U32(Item.Size)
                      .U16(Item.Name.size())
                      .U16(0)
                      .U16(0)
                      .U16(0)
                      .U16(0)
                      .U32(0)
                      .U32(Item.Offset)
                      .Text(Item.Name));
        const std::uint64_t DirectorySize = Position_ - DirectoryOffset;
        Write(Fields()
                  .U32(0x06054b50)
                  .U16(0)
                  .U16(0)
                  .U16(Entries_.size())
                  .U16(Entries_.size())
                  .U32(DirectorySize)
                  .U32(DirectoryOffset)
                  .U16(0));
        // The directory's offset and size are both smaller than the final position, so this one
        // check covers them too. Throwing after the write is fine: WriteZip removes the file.
        CheckLimit(Position_, "the zip");
        // Buffered bytes may reach the disk only at the close, so its result counts as a write
        // result. The release gives up ownership first, so that the file is not closed a second
        // time.
        if (std::fclose(File_.release()) != 0)
            ThrowWriteError(Path_);
    }

  private:
    // The member's data, deflated or as it is, with its CRC and size.
    void Copy(std::FILE* Input, Entry& Added) {
        z_stream Stream{};
        // Declared after Stream, so it is destroyed first and deflateEnd still finds a live
        // z_stream, also when a read or write throws.
        UniqueHandle<DeflateTraits> Deflater;
        if (Added.Method == Deflated) {
            // Negative window bits make zlib write raw deflate data, without its own header and
            // checksum, as a zip member needs.
            if (deflateInit2(&Stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
                Z_OK)
                throw EArchiveError("Cannot start compression");
            Deflater.reset(&Stream);
        }
        uLong Crc = crc32(0, nullptr, 0);
        std::size_t Got = 0;
        // The pass that reads nothing is needed too: it hands deflate Z_FINISH. A file of 65536
        // bytes takes two passes, and an empty file one, which still writes a valid empty deflate
        // stream.
        do {
            Got = std::fread(Input_.data(), 1, Input_.size(), Input);
            if (Got == 0 && std::ferror(Input))
                throw EArchiveError("Stream read error");
            Crc = crc32(Crc, Input_.data(), static_cast<uInt>(Got));
            Added.Size += Got;
            if (!Deflater) {
                Write(Input_.data(), Got);
                // In a do loop this jumps to the condition, so a stored member also ends after the
                // empty read.
                continue;
            }
            Stream.next_in = Input_.data();
            Stream.avail_in = static_cast<uInt>(Got);
            // A completely filled output buffer may mean that deflate holds more, so it is called
            // again until some space is left over. By then it has taken all of this block's input.
            do {
                Stream.next_out = Output_.data();
                Stream.avail_out = static_cast<uInt>(Output_.size());
                deflate(&Stream, Got == 0 ? Z_FINISH : Z_NO_FLUSH);
                Write(Output_.data(), Output_.size() - Stream.avail_out);
            } while (Stream.avail_out == 0);
        } while (Got != 0);
        Added.Crc = Crc;
    }

    void CheckLimit(std::uint64_t Size, const std::string& What) const {
        if (Size >= SizeLimit)
            throw EArchiveError("Cannot write the zip \"" + Path_ + "\": " + What +
                                " reaches 4 GiB, more than a zip without Zip64 holds");
    }

    void Write(const Fields& Header) { Write(Header.Bytes().data(), Header.Bytes().size()); }
    void Write(const void* Data, std::size_t Length) {
        if (std::fwrite(Data, 1, Length, File_.get()) != Length)
            ThrowWriteError(Path_);
        Position_ += Length;
    }

    // Overwrites bytes already written at Offset and comes back to the end.
    void Patch(std::uint64_t Offset, const std::string& Bytes) {
#ifdef _WIN32
        // A plain fseek takes a long, which has 32 bits on Windows and could not reach offsets
        // from 2 GiB on.
        const bool Moved = _fseeki64(File_.get(), static_cast<__int64>(Offset), SEEK_SET) == 0;
#else
        const bool Moved = fseeko(File_.get(), static_cast<off_t>(Offset), SEEK_SET) == 0;
#endif
        if (!Moved || std::fwrite(Bytes.data(), 1, Bytes.size(), File_.get()) != Bytes.size() ||
            std::fseek(File_.get(), 0, SEEK_END) != 0)
            ThrowWriteError(Path_);
    }

    std::string Path_;
    UniqueFile File_;
    std::vector<unsigned char> Input_, Output_;
    std::uint64_t Position_ = 0;
    std::vector<Entry> Entries_;
};

} // namespace

void WriteZip(const std::string& ZipPath, std::vector<ZipMember> Members) {
    std::sort(Members.begin(), Members.end(),
              [](const ZipMember& A, const ZipMember& B) { return A.Name < B.Name; });
    try {
        ZipFile Zip(ZipPath);
        for (const ZipMember& Member : Members)
            Zip.Add(Member);
        Zip.Finish();
    } catch (...) {
        // Zip was destroyed when the try block was left, so its file is closed by now; Windows
        // would normally refuse to delete it while open. The error code keeps a failed removal
        // from replacing the first exception.
        std::error_code Ignored;
        fs::remove(PathOf(ZipPath), Ignored);
        throw;
    }
}
