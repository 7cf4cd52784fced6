#pragma once

#include <cstdint>
#include <vector>

// 32-bit pixels, premultiplied BGRA, top row first: the layout of a top-down 32-bit DIB section.
struct TBitmap32 {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    TBitmap32() = default;
    TBitmap32(int width, int height, std::uint32_t fill = 0)
        : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}
};

// The bitmap at another size: averaged over each target pixel when shrinking, interpolated when growing.
TBitmap32 Resample(const TBitmap32& source, int width, int height);

// Every pixel of the colour of the bottom-left pixel becomes fully transparent.
void MakeBottomLeftTransparent(TBitmap32& bitmap);

struct TArea {
    int Left, Top, Right, Bottom;
};

// Draws source over target with its top-left corner at the area's, clipped to the area and the target.
void DrawOver(TBitmap32& target, const TBitmap32& source, const TArea& area);
