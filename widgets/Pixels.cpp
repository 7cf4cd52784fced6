#include "Pixels.h"

#include <algorithm>
#include <cmath>

namespace {

struct Tap {
    int index;
    float weight;
};

// For each target position, the source positions it is made of and their weights.
std::vector<std::vector<Tap>> Taps(int sourceLength, int targetLength) {
    std::vector<std::vector<Tap>> taps(targetLength);
    const double ratio = static_cast<double>(sourceLength) / targetLength;
    for (int i = 0; i < targetLength; ++i) {
        if (ratio >= 1.0) {
            const double begin = i * ratio, end = (i + 1) * ratio;
            for (int s = static_cast<int>(begin); s < sourceLength && s < end; ++s) {
                const double overlap = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
                if (overlap > 0)
                    taps[i].push_back({s, static_cast<float>(overlap / ratio)});
            }
        } else {
            const double centre = std::clamp((i + 0.5) * ratio - 0.5, 0.0, sourceLength - 1.0);
            const int s = static_cast<int>(centre);
            const float fraction = static_cast<float>(centre - s);
            taps[i].push_back({s, 1.0f - fraction});
            if (s + 1 < sourceLength)
                taps[i].push_back({s + 1, fraction});
        }
    }
    return taps;
}

std::uint32_t Pack(const float* channels) {
    std::uint32_t pixel = 0;
    for (int c = 0; c < 4; ++c) {
        const auto value = static_cast<std::uint32_t>(std::clamp(std::lround(channels[c]), 0L, 255L));
        pixel |= value << (8 * c);
    }
    return pixel;
}

} // namespace

TBitmap32 Resample(const TBitmap32& source, int width, int height) {
    if (width <= 0 || height <= 0 || source.Width <= 0 || source.Height <= 0)
        return TBitmap32(std::max(width, 0), std::max(height, 0));
    if (width == source.Width && height == source.Height)
        return source;
    const auto columns = Taps(source.Width, width);
    const auto rows = Taps(source.Height, height);

    // Rows first, into floats, then columns.
    std::vector<float> horizontal(static_cast<std::size_t>(width) * source.Height * 4, 0.0f);
    for (int y = 0; y < source.Height; ++y) {
        const std::uint32_t* in = &source.Pixels[static_cast<std::size_t>(y) * source.Width];
        float* out = &horizontal[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x)
            for (const Tap& tap : columns[x])
                for (int c = 0; c < 4; ++c)
                    out[x * 4 + c] += tap.weight * ((in[tap.index] >> (8 * c)) & 0xFF);
    }
    TBitmap32 result(width, height);
    std::vector<float> sum(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (const Tap& tap : rows[y]) {
            const float* in = &horizontal[static_cast<std::size_t>(tap.index) * width * 4];
            for (int i = 0; i < width * 4; ++i)
                sum[i] += tap.weight * in[i];
        }
        for (int x = 0; x < width; ++x)
            result.Pixels[static_cast<std::size_t>(y) * width + x] = Pack(&sum[x * 4]);
    }
    return result;
}

void MakeBottomLeftTransparent(TBitmap32& bitmap) {
    if (bitmap.Pixels.empty())
        return;
    const std::uint32_t key = bitmap.Pixels[static_cast<std::size_t>(bitmap.Height - 1) * bitmap.Width];
    for (std::uint32_t& pixel : bitmap.Pixels)
        if (pixel == key)
            pixel = 0;
}

void DrawOver(TBitmap32& target, const TBitmap32& source, const TArea& area) {
    const int x = area.Left, y = area.Top;
    const int left = std::max(x, 0), right = std::min({x + source.Width, area.Right, target.Width});
    const int top = std::max(y, 0), bottom = std::min({y + source.Height, area.Bottom, target.Height});
    for (int row = top; row < bottom; ++row) {
        std::uint32_t* out = &target.Pixels[static_cast<std::size_t>(row) * target.Width];
        const std::uint32_t* in = &source.Pixels[static_cast<std::size_t>(row - y) * source.Width];
        for (int column = left; column < right; ++column) {
            const std::uint32_t s = in[column - x];
            const std::uint32_t alpha = s >> 24;
            if (alpha == 255) {
                out[column] = s;
            } else if (alpha != 0) {
                // Premultiplied: result = source + target * (1 - source alpha).
                std::uint32_t blended = 0;
                for (int c = 0; c < 4; ++c) {
                    const std::uint32_t sc = (s >> (8 * c)) & 0xFF, tc = (out[column] >> (8 * c)) & 0xFF;
                    blended |= std::min(255u, sc + (tc * (255 - alpha) + 127) / 255) << (8 * c);
                }
                out[column] = blended;
            }
        }
    }
}
