/*
 * Small bitmaps with known pixels are resampled, made transparent and drawn over one another, and
 * the results are compared pixel by pixel. Pixels are 32-bit values with alpha in the top byte,
 * then red, green and blue, stored row by row from the top. Expected values are exact except where
 * averaging has to round.
 */
#include "Pixels.h"

#include <gtest/gtest.h>

namespace {

const std::uint32_t Red = 0xFFFF0000u, Blue = 0xFF0000FFu, Clear = 0;

// Index 0 is blue, 1 green, 2 red and 3 alpha: Channel(Red, 2) shifts by 16 bits and gives 255.
std::uint32_t Channel(std::uint32_t pixel, int index) {
    return (pixel >> (8 * index)) & 0xFF;
}

} // namespace

TEST(PixelsTest, ResamplingKeepsAPlainColourAtEverySize) {
    const TBitmap32 plain(64, 48, 0xFF80C0C0u);
    for (const auto& [width, height] : {std::pair{96, 72}, {128, 96}, {80, 60}, {64, 48}, {7, 3}, {1, 1}}) {
        const TBitmap32 scaled = Resample(plain, width, height);
        ASSERT_EQ(scaled.Pixels.size(), static_cast<std::size_t>(width) * height);
        for (std::uint32_t pixel : scaled.Pixels)
            ASSERT_EQ(pixel, 0xFF80C0C0u) << width << "x" << height;
    }
}

TEST(PixelsTest, ShrinkingAveragesAndGrowingInterpolates) {
    TBitmap32 stripes(4, 1);
    stripes.Pixels = {Red, Blue, Red, Blue};
    const TBitmap32 half = Resample(stripes, 2, 1);
    // Each result pixel covers one red and one blue pixel, so both channels average 127.5; the
    // tolerance accepts rounding either way. Alpha must stay full.
    for (std::uint32_t pixel : half.Pixels) {
        EXPECT_NEAR(Channel(pixel, 2), 128, 1);
        EXPECT_NEAR(Channel(pixel, 0), 128, 1);
        EXPECT_EQ(Channel(pixel, 3), 255u);
    }
    TBitmap32 pair(2, 1);
    pair.Pixels = {Red, Blue};
    const TBitmap32 wide = Resample(pair, 4, 1);
    EXPECT_EQ(wide.Pixels.front(), Red);
    EXPECT_EQ(wide.Pixels.back(), Blue);
    EXPECT_GT(Channel(wide.Pixels[1], 2), Channel(wide.Pixels[2], 2));
}

TEST(PixelsTest, TheBottomLeftColourBecomesTransparentAndLetsTheTargetShow) {
    TBitmap32 glyph(2, 2);
    glyph.Pixels = {Red, Blue, Blue, Red}; // bottom-left is Blue
    MakeBottomLeftTransparent(glyph);
    // The colour decides, not the place: the blue pixel at the top right is cleared as well.
    EXPECT_EQ(glyph.Pixels, (std::vector<std::uint32_t>{Red, Clear, Clear, Red}));

    TBitmap32 target(3, 3, 0xFF00FF00u);
    // The glyph's red pixels land on indexes 4 and 8, its clear ones on 5 and 7, where the green
    // stays.
    DrawOver(target, glyph, {1, 1, 3, 3});
    EXPECT_EQ(target.Pixels, (std::vector<std::uint32_t>{0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, //
                                                         0xFF00FF00u, Red, 0xFF00FF00u,         //
                                                         0xFF00FF00u, 0xFF00FF00u, Red}));
}

TEST(PixelsTest, DrawingIsClippedToTheAreaAndTheTarget) {
    const TBitmap32 block(4, 4, Red);
    TBitmap32 target(4, 4, Clear);
    // The block spans -2 to 1 both ways. The target cuts off the negative part and the area's
    // right edge column 1, leaving column 0 in rows 0 and 1. Rows 2 and 3 stay clear although the
    // area reaches them, so the block is not stretched.
    DrawOver(target, block, {-2, -2, 1, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.Pixels[y * 4 + x], x < 1 && y < 2 ? Red : Clear) << x << "," << y;
    DrawOver(target, block, {3, 3, 10, 10});
    EXPECT_EQ(target.Pixels[15], Red);
}
