/*
 * Checks DecodeGzippedBmp against small BMP files built and compressed in memory, so no picture
 * files are needed. BmpFile lays out a bitmap byte by byte, Gzip wraps it with zlib, and Decode
 * hands the result to the decoder. Two tests compare pixels for both row orders and for the gzip
 * header's optional fields. The last one damages the bitmap or the gzip bytes around it and
 * expects a std::runtime_error with an exact message.
 */
#include "BmpFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace {

// Writes the low bytes of value, lowest first: 40000 is 0x9C40, so four bytes come out as 40 9C 00
// 00. The bytes overwrite what is there, so file must already reach to at + bytes.
void PutLittle(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        file[at + i] = static_cast<char>(value >> (8 * i));
}

// A 3x2 BMP file of 24 bits, rows padded to 12 bytes: red, green, blue above white, black, grey.
std::string BmpFile(std::int32_t height = 2, int bits = 24, std::uint32_t compression = 0) {
    std::string file(54, '\0');
    file[0] = 'B';
    file[1] = 'M';
    PutLittle(file, 10, 54, 4);
    PutLittle(file, 14, 40, 4);
    PutLittle(file, 18, 3, 4);
    // A negative height goes through the unsigned cast as two's complement, so -2 is stored as FE
    // FF FF FF.
    PutLittle(file, 22, static_cast<std::uint32_t>(height), 4);
    PutLittle(file, 26, 1, 2);
    PutLittle(file, 28, bits, 2);
    PutLittle(file, 30, compression, 4);
    // Pixels are stored blue, green, red, so 00 00 FF is red. The explicit length of 12 is needed
    // because the text holds zero bytes: three pixels of 3 bytes, then 3 of padding.
    const std::string top("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00pad", 12);
    const std::string bottom("\xFF\xFF\xFF\x00\x00\x00\x80\x80\x80pad", 12);
    // A positive height means the bottom row is stored first, a negative one the top row.
    file += height > 0 ? bottom + top : top + bottom;
    PutLittle(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    return file;
}

// The gzip header's optional fields, as zlib writes them.
struct THeaderFields {
    bool Extra = false, Name = false, Comment = false, HeaderCrc = false;
};

std::string Gzip(const std::string& data, THeaderFields fields = {}) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // One subfield: its two-byte id, its length, its data.
    unsigned char extra[] = {'Q', 'V', 3, 0, 'a', 'b', 'c'};
    char name[] = "picture.bmp", comment[] = "drawn by make_assets.sh";
    // zlib keeps only a pointer to this header, so it and the arrays it points to must live until
    // deflate has written them.
    gz_header header{};
    header.extra = fields.Extra ? extra : Z_NULL;
    header.extra_len = sizeof extra;
    header.name = fields.Name ? reinterpret_cast<Bytef*>(name) : Z_NULL;
    header.comment = fields.Comment ? reinterpret_cast<Bytef*>(comment) : Z_NULL;
    header.hcrc = fields.HeaderCrc;
    EXPECT_EQ(deflateSetHeader(&stream, &header), Z_OK);
    std::string output(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    // One call must finish the stream; Z_STREAM_END also shows that the output buffer was large
    // enough.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

TBitmap32 Decode(const std::string& gzipped) {
    return DecodeGzippedBmp(gzipped.data(), gzipped.size());
}

} // namespace

TEST(BmpFileTest, RowsComeTopFirstInEitherOrderWithoutThePadding) {
    // Both heights must give the same pixels, as 0xAARRGGBB with full alpha: the stored bytes 00
    // 00 FF become 0xFFFF0000.
    for (std::int32_t height : {2, -2}) {
        const TBitmap32 bitmap = Decode(Gzip(BmpFile(height)));
        ASSERT_EQ(bitmap.Width, 3);
        ASSERT_EQ(bitmap.Height, 2);
        EXPECT_EQ(bitmap.Pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                             0xFFFFFFFFu, 0xFF000000u, 0xFF808080u}))
            << "height " << height;
    }
}

TEST(BmpFileTest, TheGzipHeadersOptionalFieldsAreRead) {
    const THeaderFields cases[] = {
        {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
        {false, false, false, true}, {true, true, true, true},
    };
    for (const THeaderFields& fields : cases) {
        const TBitmap32 bitmap = Decode(Gzip(BmpFile(), fields));
        EXPECT_EQ(bitmap.Pixels, Decode(Gzip(BmpFile())).Pixels)
            << fields.Extra << fields.Name << fields.Comment << fields.HeaderCrc;
    }
}

TEST(BmpFileTest, DamageIsNamed) {
    const std::string good = Gzip(BmpFile());
    const std::string named = Gzip(BmpFile(), {false, true, false, true});
    std::string badHeaderCrc = named;
    // The header's CRC-16 follows the name and its zero byte.
    badHeaderCrc[10 + std::string("picture.bmp").size() + 1] ^= 1;
    std::string reservedFlag = good;
    // Byte 3 of a gzip header holds the flags, and 0x20 is one of the bits the format reserves.
    reservedFlag[3] |= 0x20;
    std::string badLength = good;
    // The trailer is 8 bytes, the CRC-32 and then the length: the last byte belongs to the length,
    // the sixth from the end to the CRC.
    badLength[badLength.size() - 1] ^= 1;
    std::string badChecksum = good;
    badChecksum[badChecksum.size() - 6] ^= 1;
    std::string notBmp = BmpFile();
    notBmp[0] = 'X';
    std::string wide = BmpFile();
    PutLittle(wide, 18, 40000, 4);
    const struct {
        const char* Case;
        std::string Data;
        const char* Message;
    } cases[] = {
        {"not gzip", BmpFile(), "the data is damaged"},
        {"cut short", good.substr(0, good.size() - 12), "the data ends early"},
        {"checksum", badChecksum, "the data is damaged"},
        {"length", badLength, "the data is damaged"},
        {"trailer cut", good.substr(0, good.size() - 3), "the data ends early"},
        {"header cut", good.substr(0, 7), "the data ends early"},
        {"header cut in the name", named.substr(0, 14), "the data ends early"},
        {"header checksum", badHeaderCrc, "the data is damaged"},
        {"reserved flag", reservedFlag, "the data is damaged"},
        {"not a BMP", Gzip(notBmp), "not a BMP file"},
        {"header only", Gzip(BmpFile().substr(0, 40)), "not a BMP file"},
        {"8 bits", Gzip(BmpFile(2, 8)), "not an uncompressed 24-bit bitmap"},
        {"run-length", Gzip(BmpFile(2, 24, 1)), "not an uncompressed 24-bit bitmap"},
        {"no rows", Gzip(BmpFile(0)), "a size of 3 by 0 pixels"},
        {"too wide", Gzip(wide), "a size of 40000 by 2 pixels"},
        {"pixels cut", Gzip(BmpFile().substr(0, 54 + 12 + 11)), "the pixels end early"},
    };
    // The "pixels cut" case keeps 77 of 78 bytes and so lacks only a padding byte, which is still
    // refused.
    for (const auto& test : cases) {
        try {
            Decode(test.Data);
            ADD_FAILURE() << test.Case << ": decoded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), std::string("Bitmap error: ") + test.Message) << test.Case;
        }
    }
}
