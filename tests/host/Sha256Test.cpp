#include "sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct KnownDigest {
    std::string Input;
    const char* Digest;
};

// FIPS 180-2's examples, and the empty message; 56 bytes leave no room for the length in the last block.
const KnownDigest KnownDigests[] = {
    {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
};

std::string DigestInPieces(const std::string& Input, std::size_t Piece) {
    Sha256 Hash;
    for (std::size_t Offset = 0; Offset < Input.size(); Offset += Piece)
        Hash.Update(Input.data() + Offset, std::min(Piece, Input.size() - Offset));
    return Hash.Final();
}

TEST(Sha256Test, KnownDigestsWholeAndInPieces) {
    for (const KnownDigest& Known : KnownDigests) {
        SCOPED_TRACE(Known.Input.substr(0, 60));
        // One piece, single bytes, and pieces that straddle the 64-byte blocks.
        for (const std::size_t Piece :
             {Known.Input.size() + 1, std::size_t{1}, std::size_t{63}, std::size_t{65}})
            EXPECT_EQ(DigestInPieces(Known.Input, Piece), Known.Digest) << "in pieces of " << Piece;
    }
}

} // namespace
