#include "Sha256.h"
#include "VariedBytes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TSha256::TDigest DigestInPieces(TSha256::TEngine engine, const unsigned char* data, std::size_t size,
                                std::size_t piece) {
    TSha256 hash(engine);
    for (std::size_t offset = 0; offset < size; offset += piece)
        hash.Update(data + offset, std::min(piece, size - offset));
    return hash.Final();
}

} // namespace

// The fallback of processors without SHA instructions is the system's SHA-256 (CNG).
TEST(Sha256SystemTest, KnowsTheStandardsExample) {
    TSha256 hash(TSha256::TEngine::Fallback);
    hash.Update("abc", 3);
    EXPECT_EQ(HexOf(hash.Final()), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(Sha256SystemTest, AgreesWithTheBestEngine) {
    struct Case {
        std::size_t size, piece;
    };
    // Around the blocks' ends, in pieces that straddle them, and a large buffer whole and in odd pieces.
    const Case cases[] = {{0, 1},
                          {3, 1},
                          {55, 55},
                          {56, 7},
                          {63, 64},
                          {64, 1},
                          {65, 13},
                          {119, 119},
                          {120, 65},
                          {1000, 333},
                          {1 << 20, 1 << 20},
                          {1 << 20, 65537},
                          {(1 << 20) - 1, 4096}};
    const std::vector<unsigned char> bytes = VariedBytes(1 << 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece));
        EXPECT_EQ(DigestInPieces(TSha256::TEngine::Fallback, bytes.data(), c.size, c.piece),
                  DigestInPieces(TSha256::TEngine::Best, bytes.data(), c.size, c.piece));
    }
}
