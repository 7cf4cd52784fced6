#include "BmpFile.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("Bitmap error: " + what);
}

std::vector<unsigned char> Gunzip(const void* data, std::size_t size) {
    z_stream stream{};
    // 16 more window bits: a gzip member, whose CRC-32 and length zlib checks.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        Fail("out of memory");
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream.avail_in = static_cast<uInt>(size);
    std::vector<unsigned char> output;
    int result = Z_OK;
    while (result == Z_OK) {
        const std::size_t done = output.size();
        output.resize(done + 64 * 1024);
        stream.next_out = output.data() + done;
        stream.avail_out = static_cast<uInt>(output.size() - done);
        result = inflate(&stream, Z_NO_FLUSH);
        output.resize(output.size() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        Fail(result == Z_BUF_ERROR ? "the data ends early" : "the data is damaged");
    return output;
}

std::uint32_t Little(const std::vector<unsigned char>& file, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | file[at + i];
    return value;
}

} // namespace

TBitmap32 DecodeGzippedBmp(const void* data, std::size_t size) {
    const std::vector<unsigned char> file = Gunzip(data, size);
    // The file header (14 bytes) and the information header (40 at least).
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || Little(file, 14, 4) < 40)
        Fail("not a BMP file");
    const std::uint32_t offset = Little(file, 10, 4);
    const auto width = static_cast<std::int32_t>(Little(file, 18, 4));
    const auto height = static_cast<std::int32_t>(Little(file, 22, 4));
    if (Little(file, 28, 2) != 24 || Little(file, 30, 4) != 0)
        Fail("not an uncompressed 24-bit bitmap");
    // Negative heights are top-down bitmaps; a side of more than 32,767 pixels is no picture of ours.
    const bool bottomUp = height > 0;
    const std::int32_t rows = bottomUp ? height : -height;
    if (width <= 0 || width > 32767 || rows <= 0 || rows > 32767)
        Fail("a size of " + std::to_string(width) + " by " + std::to_string(height) + " pixels");
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (offset > file.size() || (file.size() - offset) / stride < static_cast<std::size_t>(rows))
        Fail("the pixels end early");
    TBitmap32 bitmap(width, rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        const unsigned char* source =
            &file[offset + stride * static_cast<std::size_t>(bottomUp ? rows - 1 - y : y)];
        std::uint32_t* target = &bitmap.Pixels[static_cast<std::size_t>(y) * width];
        for (std::int32_t x = 0; x < width; ++x, source += 3)
            target[x] =
                0xFF000000u | std::uint32_t{source[2]} << 16 | std::uint32_t{source[1]} << 8 | source[0];
    }
    return bitmap;
}
