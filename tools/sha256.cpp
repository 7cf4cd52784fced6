/*
 * Computes SHA-256 over data that arrives in pieces of any length. Update gathers bytes in Block_
 * and hands each full block of 64 to Compress, which mixes it into State_; Final sends the padding
 * through the same Update and then writes State_ as hex. Between calls Filled_ stays below 64,
 * because a full block is compressed at once.
 */
#include "sha256.h"

#include <algorithm>

namespace {

constexpr std::array<std::uint32_t, 64> RoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Bits must lie between 1 and 31: a shift of a 32-bit value by 32 is undefined.
constexpr std::uint32_t RotateRight(std::uint32_t Value, int Bits) {
    return (Value >> Bits) | (Value << (32 - Bits));
}

} // namespace

Sha256::Sha256()
    : State_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {
}

void Sha256::Update(const void* Data, std::size_t Size) {
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    Length_ += Size;
    while (Size > 0) {
        const std::size_t Taken = std::min(Size, Block_.size() - Filled_);
        std::copy(Bytes, Bytes + Taken, Block_.begin() + static_cast<std::ptrdiff_t>(Filled_));
        Filled_ += Taken;
        Bytes += Taken;
        Size -= Taken;
        if (Filled_ == Block_.size()) {
            Compress(Block_.data());
            Filled_ = 0;
        }
    }
}

std::string Sha256::Final() {
    // Taken before the padding, because Update adds the padding's bytes to Length_ as well.
    const std::uint64_t Bits = Length_ * 8;
    const unsigned char One = 0x80, Zero = 0;
    // After the 3 bytes of "abc", this byte makes 4, 52 zeros make 56, and the length completes
    // the block. With 60 bytes waiting, the zeros fill that block and run on to byte 56 of
    // another.
    Update(&One, 1);
    // The length takes the last 8 bytes of a block.
    while (Filled_ != Block_.size() - 8)
        Update(&Zero, 1);
    unsigned char Length[8];
    // The length goes in with its highest byte first, as the algorithm reads its words.
    for (int I = 0; I < 8; ++I)
        Length[I] = static_cast<unsigned char>(Bits >> (56 - 8 * I));
    Update(Length, sizeof Length);

    constexpr char Digits[] = "0123456789ABCDEF";
    std::string Hex;
    for (const std::uint32_t Word : State_)
        for (int Shift = 28; Shift >= 0; Shift -= 4)
            Hex += Digits[(Word >> Shift) & 0xf];
    return Hex;
}

void Sha256::Compress(const unsigned char* Block) {
    std::array<std::uint32_t, 64> W;
    for (int I = 0; I < 16; ++I)
        W[I] = std::uint32_t{Block[4 * I]} << 24 | std::uint32_t{Block[4 * I + 1]} << 16 |
               std::uint32_t{Block[4 * I + 2]} << 8 | std::uint32_t{Block[4 * I + 3]};
    // Each further word needs words up to 16 places back, so the table is filled upwards. The sums
    // are meant to wrap modulo 2^32.
    for (int I = 16; I < 64; ++I) {
        const std::uint32_t S0 = RotateRight(W[I - 15], 7) ^ RotateRight(W[I - 15], 18) ^ (W[I - 15] >> 3);
        const std::uint32_t S1 = RotateRight(W[I - 2], 17) ^ RotateRight(W[I - 2], 19) ^ (W[I - 2] >> 10);
        W[I] = W[I - 16] + S0 + W[I - 7] + S1;
    }
    // These are copies: State_ keeps its old value through the rounds, whose result is added to it
    // at the end.
    auto [A, B, C, D, E, F, G, H] = State_;
    for (int I = 0; I < 64; ++I) {
        const std::uint32_t S1 = RotateRight(E, 6) ^ RotateRight(E, 11) ^ RotateRight(E, 25);
        const std::uint32_t Choice = (E & F) ^ (~E & G);
        const std::uint32_t T1 = H + S1 + Choice + RoundConstants[I] + W[I];
        const std::uint32_t S0 = RotateRight(A, 2) ^ RotateRight(A, 13) ^ RotateRight(A, 22);
        const std::uint32_t Majority = (A & B) ^ (A & C) ^ (B & C);
        // The order matters: each variable is passed on before it is overwritten, so E still gets
        // the old D.
        H = G;
        G = F;
        F = E;
        E = D + T1;
        D = C;
        C = B;
        B = A;
        A = T1 + S0 + Majority;
    }
    const std::array<std::uint32_t, 8> Rounds = {A, B, C, D, E, F, G, H};
    for (int I = 0; I < 8; ++I)
        State_[I] += Rounds[I];
}
