#include "BmpFile.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("Bitmap error: " + what);
}

const char* const EndsEarly = "the data ends early";
const char* const Damaged = "the data is damaged";

std::uint32_t Little(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Where the deflate data of a gzip member (RFC 1952) starts: after its header and the optional fields that
// its flags announce, checked as zlib's inflate checks them, the header's own CRC-16 included.
std::size_t DeflateStart(const unsigned char* data, std::size_t size) {
    const unsigned char start[] = {0x1F, 0x8B, Z_DEFLATED};
    for (std::size_t i = 0; i < sizeof start; ++i) {
        if (i == size)
            Fail(EndsEarly);
        if (data[i] != start[i])
            Fail(Damaged);
    }
    if (size < 10)
        Fail(EndsEarly);
    const unsigned flags = data[3];
    if (flags & 0xE0)
        Fail(Damaged);
    std::size_t at = 10;
    if (flags & 0x04) {
        if (size - at < 2 || size - at - 2 < Little(data + at, 2))
            Fail(EndsEarly);
        at += 2 + Little(data + at, 2);
    }
    // The name, then the comment, each ended by a zero byte.
    for (const unsigned field : {0x08u, 0x10u})
        if (flags & field) {
            while (at < size && data[at] != 0)
                ++at;
            if (at++ == size)
                Fail(EndsEarly);
        }
    if (flags & 0x02) {
        if (size - at < 2)
            Fail(EndsEarly);
        if ((crc32(0, data, static_cast<uInt>(at)) & 0xFFFF) != Little(data + at, 2))
            Fail(Damaged);
        at += 2;
    }
    return at;
}

struct TInflation {
    const unsigned char* Input;
    std::size_t Size;
    std::vector<unsigned char> Output;
};

// inflateBack is C: the callbacks report failures through their results, never by throwing.
unsigned Pull(void* inflation, z_const unsigned char** data) {
    auto& state = *static_cast<TInflation*>(inflation);
    const auto handed = static_cast<unsigned>(std::min<std::size_t>(state.Size, 1u << 30));
    *data = const_cast<unsigned char*>(state.Input);
    state.Input += handed;
    state.Size -= handed;
    return handed;
}

int Push(void* inflation, unsigned char* data, unsigned length) {
    try {
        auto& output = static_cast<TInflation*>(inflation)->Output;
        output.insert(output.end(), data, data + length);
        return 0;
    } catch (...) {
        return 1;
    }
}

// A gzip member, inflated by zlib's inflateBack, which the archive reader links anyway (inflate would add
// some 15 KiB to the programs); its CRC-32 and length are checked.
std::vector<unsigned char> Gunzip(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t begin = DeflateStart(bytes, size);
    TInflation inflation{bytes + begin, size - begin, {}};
    z_stream stream{};
    std::vector<unsigned char> window(std::size_t{1} << MAX_WBITS);
    if (inflateBackInit(&stream, MAX_WBITS, window.data()) != Z_OK)
        Fail("out of memory");
    const int result = inflateBack(&stream, Pull, &inflation, Push, &inflation);
    // Whatever inflateBack was handed beyond the deflate data: the trailer, and what may follow it.
    const unsigned char* const rest = stream.next_in;
    const std::size_t restSize = stream.avail_in + inflation.Size;
    inflateBackEnd(&stream);
    if (result == Z_BUF_ERROR && rest)
        Fail("out of memory");
    if (result != Z_STREAM_END && result != Z_BUF_ERROR)
        Fail(Damaged);
    if (result == Z_BUF_ERROR || restSize < 8)
        Fail(EndsEarly);
    const std::vector<unsigned char>& output = inflation.Output;
    if (Little(rest, 4) != crc32_z(0, output.data(), output.size()) ||
        Little(rest + 4, 4) != static_cast<std::uint32_t>(output.size()))
        Fail(Damaged);
    return inflation.Output;
}

std::uint32_t Little(const std::vector<unsigned char>& file, std::size_t at, int bytes) {
    return Little(file.data() + at, bytes);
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
