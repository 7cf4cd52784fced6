#include "Sha256Engines.h"

namespace {

constexpr std::uint32_t RotateRight(std::uint32_t Value, int Bits) {
    return (Value >> Bits) | (Value << (32 - Bits));
}

void Compress(std::array<std::uint32_t, 8>& State, const unsigned char* Blocks, std::size_t Count) {
    for (; Count > 0; --Count, Blocks += 64) {
        std::array<std::uint32_t, 64> W;
        for (int I = 0; I < 16; ++I)
            W[I] = std::uint32_t{Blocks[4 * I]} << 24 | std::uint32_t{Blocks[4 * I + 1]} << 16 |
                   std::uint32_t{Blocks[4 * I + 2]} << 8 | std::uint32_t{Blocks[4 * I + 3]};
        for (int I = 16; I < 64; ++I) {
            const std::uint32_t S0 =
                RotateRight(W[I - 15], 7) ^ RotateRight(W[I - 15], 18) ^ (W[I - 15] >> 3);
            const std::uint32_t S1 = RotateRight(W[I - 2], 17) ^ RotateRight(W[I - 2], 19) ^ (W[I - 2] >> 10);
            W[I] = W[I - 16] + S0 + W[I - 7] + S1;
        }
        auto [A, B, C, D, E, F, G, H] = State;
        for (int I = 0; I < 64; ++I) {
            const std::uint32_t S1 = RotateRight(E, 6) ^ RotateRight(E, 11) ^ RotateRight(E, 25);
            const std::uint32_t Choice = (E & F) ^ (~E & G);
            const std::uint32_t T1 = H + S1 + Choice + Sha256RoundConstants[I] + W[I];
            const std::uint32_t S0 = RotateRight(A, 2) ^ RotateRight(A, 13) ^ RotateRight(A, 22);
            const std::uint32_t Majority = (A & B) ^ (A & C) ^ (B & C);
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
            State[I] += Rounds[I];
    }
}

} // namespace

std::unique_ptr<TSha256::TFallback> TSha256::TFallback::Make() {
    // TSha256's own buffering over the portable compression (a local class shares Make's access to it).
    class TPortable final : public TFallback {
      public:
        void Update(const void* Data, std::size_t Size) override { Hash_.Update(Data, Size); }
        TDigest Final() override { return Hash_.Final(); }

      private:
        TSha256 Hash_{Compress};
    };
    return std::make_unique<TPortable>();
}
