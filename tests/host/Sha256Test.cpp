#include "Sha256.h"
#include "VariedBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TEngine = TSha256::TEngine;

std::string EngineName(const testing::TestParamInfo<TEngine>& Info) {
    return Info.param == TEngine::Best ? "Best" : "Fallback";
}

TEngine OtherThan(TEngine Engine) {
    return Engine == TEngine::Best ? TEngine::Fallback : TEngine::Best;
}

// The digest of the bytes fed in pieces of the given sizes, taken in turn; a piece of 0 is an empty
// Update.
TSha256::TDigest DigestInPieces(TEngine Engine, const unsigned char* Data, std::size_t Size,
                                const std::vector<std::size_t>& Pieces) {
    TSha256 Hash(Engine);
    for (std::size_t Offset = 0, Turn = 0; Offset < Size; ++Turn) {
        const std::size_t Piece = std::min(Pieces[Turn % Pieces.size()], Size - Offset);
        Hash.Update(Data + Offset, Piece);
        Offset += Piece;
    }
    return Hash.Final();
}

TSha256::TDigest DigestInPieces(TEngine Engine, const std::string& Input,
                                const std::vector<std::size_t>& Pieces) {
    return DigestInPieces(Engine, reinterpret_cast<const unsigned char*>(Input.data()), Input.size(), Pieces);
}

// Pieces that start and end at every place in a block: single bytes, a block and more than one, with
// empty updates between.
const std::vector<std::size_t> OddPieces = {1, 63, 0, 130, 7, 64, 5, 129, 0, 200};

class Sha256Test : public testing::TestWithParam<TEngine> {};

INSTANTIATE_TEST_SUITE_P(Engines, Sha256Test, testing::Values(TEngine::Best, TEngine::Fallback), EngineName);

struct KnownDigest {
    std::string Input;
    const char* Digest;
};

// FIPS 180-4's examples, and the empty message; 56 bytes leave no room for the length in the last block.
const KnownDigest KnownDigests[] = {
    {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
    // Where the padding and the length just fit the last block or need one more (as sha256sum has them).
    {std::string(55, 'a'), "9F4390F8D30C2DD92EC9F095B65E2B9AE9B0A925A5258E241C9F1E910F734318"},
    {std::string(56, 'a'), "B35439A4AC6F0948B6D6F9E3C6AF0F5F590CE20F1BDE7090EF7970686EC6738A"},
    {std::string(63, 'a'), "7D3E74A05D7DB15BCE4AD9EC0658EA98E3F06EEECF16B4C6FFF2DA457DDC2F34"},
    {std::string(64, 'a'), "FFE054FE7AE0CB6DC65C3AF9B61D5209F439851DB43D0BA5997337DF154668EB"},
    {std::string(65, 'a'), "635361C48BB9EAB14198E76EA8AB7F1A41685D6AD62AA9146D301D4F17EB0AE0"},
    {std::string(119, 'a'), "31EBA51C313A5C08226ADF18D4A359CFDFD8D2E816B13F4AF952F7EA6584DCFB"},
    {std::string(120, 'a'), "2F3D335432C70B580AF0E8E1B3674A7C020D683AA5F73AAAEDFDC55AF904C21C"},
};

TEST_P(Sha256Test, KnownDigestsWholeAndInPieces) {
    for (const KnownDigest& Known : KnownDigests) {
        SCOPED_TRACE(Known.Input.substr(0, 60));
        // One piece, single bytes, pieces that straddle the 64-byte blocks, and a mix.
        for (const std::vector<std::size_t>& Pieces :
             {std::vector<std::size_t>{Known.Input.size() + 1}, {1}, {63}, {65}, OddPieces})
            EXPECT_EQ(HexOf(DigestInPieces(GetParam(), Known.Input, Pieces)), Known.Digest)
                << "in pieces of " << Pieces.front() << "...";
    }
}

// Every length around the first blocks' ends (where the padding takes one block or two), whole and in
// pieces, against the other engine; the bytes start off a 16-byte boundary.
TEST_P(Sha256Test, EveryLengthAgreesWithTheOtherEngine) {
    const std::vector<unsigned char> Bytes = VariedBytes(1 + 200);
    const unsigned char* Data = Bytes.data() + 1;
    for (std::size_t Size = 0; Size <= 200; ++Size) {
        SCOPED_TRACE("length " + std::to_string(Size));
        const TSha256::TDigest Other = DigestInPieces(OtherThan(GetParam()), Data, Size, {Size + 1});
        EXPECT_EQ(DigestInPieces(GetParam(), Data, Size, {Size + 1}), Other);
        EXPECT_EQ(DigestInPieces(GetParam(), Data, Size, OddPieces), Other);
        EXPECT_EQ(DigestInPieces(GetParam(), Data, Size, {1}), Other);
    }
}

// Many blocks in one Update, after a part-filled block and not.
TEST_P(Sha256Test, LargePiecesAgreeWithTheOtherEngine) {
    const std::vector<unsigned char> Bytes = VariedBytes(3 << 20);
    const TSha256::TDigest Other =
        DigestInPieces(OtherThan(GetParam()), Bytes.data(), Bytes.size(), {1 << 20});
    EXPECT_EQ(DigestInPieces(GetParam(), Bytes.data(), Bytes.size(), {Bytes.size()}), Other);
    EXPECT_EQ(DigestInPieces(GetParam(), Bytes.data(), Bytes.size(), {3, (1 << 20) + 17}), Other);
}

TEST(Sha256Of, IsTheDigestOfTheWholeBytes) {
    EXPECT_EQ(HexOf(Sha256Of("abc", 3)), KnownDigests[1].Digest);
    EXPECT_EQ(HexOf(Sha256Of(nullptr, 0)), KnownDigests[0].Digest);
}

// Linux lists the SHA instructions as "sha_ni" among the processor's flags.
TEST(Sha256Engines, ShaInstructionsAreFoundWhereLinuxListsThem) {
    std::ifstream Info("/proc/cpuinfo");
    if (!Info)
        GTEST_SKIP() << "/proc/cpuinfo cannot be read";
    bool Listed = false;
    for (std::string Line; std::getline(Info, Line);)
        if (Line.rfind("flags", 0) == 0) {
            Listed = (Line + " ").find(" sha_ni ") != std::string::npos;
            break;
        }
    EXPECT_EQ(TSha256::HasShaInstructions(), Listed);
}

} // namespace
