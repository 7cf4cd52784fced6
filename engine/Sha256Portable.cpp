/*
 * Supplies the fallback as plain C++ code: Make returns an object that forwards to an inner
 * TSha256 built on Compress, so that the buffering and padding are shared and just the block
 * function differs.
 */
#include "Sha256Engines.h"

namespace {

constexpr std::uint32_t RotateRight(std::uint32_t value, int bits) {
    // bits must be from 1 to 31: a shift by 32 is undefined.
    return (value >> bits) | (value << (32 - bits));
}

void Compress(std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::array<std::uint32_t, 64> w;
        // Big-endian words; each byte is widened first, since shifting a promoted int by 24 could
        // overflow.
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t{blocks[4 * i]} << 24 | std::uint32_t{blocks[4 * i + 1]} << 16 |
                   std::uint32_t{blocks[4 * i + 2]} << 8 | std::uint32_t{blocks[4 * i + 3]};
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // Copies: state keeps its values from before the block, to which the end of the loop adds
        // the result of the rounds.
        auto [a, b, c, d, e, f, g, h] = state;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + Sha256RoundConstants[i] + w[i];
            const std::uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            // From h down, so that each variable is read before it is overwritten; e needs the old
            // d, and a comes last.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + s0 + majority;
        }
        const std::array<std::uint32_t, 8> rounds = {a, b, c, d, e, f, g, h};
        for (int i = 0; i < 8; ++i)
            state[i] += rounds[i];
    }
}

} // namespace

std::unique_ptr<TSha256::TFallback> TSha256::TFallback::Make() {
    // TSha256's own buffering over the portable compression (a local class shares Make's access to it).
    class TPortable final : public TFallback {
      public:
        void Update(const void* data, std::size_t size) override { hash_.Update(data, size); }
        TDigest Final() override { return hash_.Final(); }

      private:
        TSha256 hash_{Compress};
    };
    return std::make_unique<TPortable>();
}
