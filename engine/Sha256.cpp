/*
 * Computes SHA-256 over data that arrives in pieces. The constructor settles on one of two paths
 * for the object's life: a compression function in compress_, fed through the 64-byte buffer here,
 * or a fallback_ object to which Update and Final hand everything. On the first path Update
 * compresses whole blocks and keeps the remainder in block_, so filled_ stays below 64 between
 * calls, and Final pads that remainder, compresses it and writes out the state.
 */
#include "Sha256Engines.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

constexpr std::array<std::uint32_t, 8> InitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#if defined(__x86_64__) || defined(__i386__)

// Only these functions are built for the SHA instructions: the rest of the program runs on any processor.

// Four rounds with the next four words of the schedule.
[[gnu::target("sha,sse4.1,ssse3"), gnu::always_inline]] inline void FourRounds(__m128i& abef, __m128i& cdgh,
                                                                               __m128i words, int group) {
    // An aligned load: the constants must start on a 16-byte boundary. Group 15 takes constants 60
    // to 63.
    const __m128i message = _mm_add_epi32(
        words, _mm_load_si128(reinterpret_cast<const __m128i*>(Sha256RoundConstants.data() + 4 * group)));
    // The instruction returns the new ABEF, while the old ABEF is by definition the new CDGH. The
    // two variables therefore swap roles after the first call and are back in their own after the
    // second.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
    // Each instruction does two rounds, with the lower two words.
    abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(message, 0x0e));
}

// Four words of the schedule from the sixteen before them, the oldest first.
[[gnu::target("sha,sse4.1,ssse3"), gnu::always_inline]] inline __m128i NextWords(__m128i w0, __m128i w1,
                                                                                 __m128i w2, __m128i w3) {
    // For words t to t+3, msg1 gives w[t-16] + s0(w[t-15]), the shifted pair w3:w2 adds w[t-7],
    // and msg2 adds s1(w[t-2]), which for the last two words depends on the first two just made.
    return _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w0, w1), _mm_alignr_epi8(w3, w2, 4)), w3);
}

// Its vectors spill to the stack, which 32-bit Windows aligns to 4 bytes only: the instructions' memory
// operands need 16.
[[gnu::target("sha,sse4.1,ssse3"), gnu::force_align_arg_pointer]] void
CompressShaNi(std::array<std::uint32_t, 8>& state, const unsigned char* blocks, std::size_t count) {
    // The words are big-endian.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions take the state as ABEF and CDGH (from the highest lane down).
    const __m128i badc =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data())), 0xb1);
    const __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4)), 0x1b);
    __m128i abef = _mm_alignr_epi8(badc, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, badc, 0xf0);

    for (; count > 0; --count, blocks += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        const auto* words = reinterpret_cast<const __m128i*>(blocks);
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(words), byteSwap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(words + 1), byteSwap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(words + 2), byteSwap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(words + 3), byteSwap);
        FourRounds(abef, cdgh, w0, 0);
        FourRounds(abef, cdgh, w1, 1);
        FourRounds(abef, cdgh, w2, 2);
        FourRounds(abef, cdgh, w3, 3);
        // w0 to w3 form a ring: each result overwrites the oldest four words and is the newest
        // input of the next call, so the order of these calls is fixed. Groups 4 to 15 complete
        // the 64 rounds.
        for (int group = 4; group < 16; group += 4) {
            w0 = NextWords(w0, w1, w2, w3);
            FourRounds(abef, cdgh, w0, group);
            w1 = NextWords(w1, w2, w3, w0);
            FourRounds(abef, cdgh, w1, group + 1);
            w2 = NextWords(w2, w3, w0, w1);
            FourRounds(abef, cdgh, w2, group + 2);
            w3 = NextWords(w3, w0, w1, w2);
            FourRounds(abef, cdgh, w3, group + 3);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the lane order used on entry, so that state again holds a to h in sequence.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif

} // namespace

TSha256::TSha256([[maybe_unused]] TEngine Engine) : state_(InitialState) {
#if defined(__x86_64__) || defined(__i386__)
    if (Engine == TEngine::Best && HasShaInstructions()) {
        compress_ = CompressShaNi;
        return;
    }
#endif
    fallback_ = TFallback::Make();
}

// Leaves fallback_ empty, so that a fallback built on this class does not make another fallback in
// turn.
TSha256::TSha256(TCompress compress) : compress_(compress), state_(InitialState) {}

TSha256::~TSha256() = default;

void TSha256::Update(const void* Data, std::size_t Size) {
    if (fallback_) {
        fallback_->Update(Data, Size);
        return;
    }
    if (Size == 0)
        return;
    const auto* bytes = static_cast<const unsigned char*>(Data);
    length_ += Size;
    if (filled_ > 0) {
        // With 60 bytes held and 100 given, 4 complete the block, the next 64 are compressed in
        // place and 32 are kept.
        const std::size_t taken = std::min(Size, block_.size() - filled_);
        std::memcpy(block_.data() + filled_, bytes, taken);
        filled_ += taken;
        bytes += taken;
        Size -= taken;
        if (filled_ < block_.size())
            return;
        compress_(state_, block_.data(), 1);
        filled_ = 0;
    }
    // Whole blocks straight from the caller's buffer, all in one call.
    const std::size_t blocks = Size / block_.size();
    if (blocks > 0)
        compress_(state_, bytes, blocks);
    filled_ = Size % block_.size();
    std::memcpy(block_.data(), bytes + blocks * block_.size(), filled_);
}

TSha256::TDigest TSha256::Final() {
    if (fallback_)
        return fallback_->Final();
    // Taken before the padding, which the length must not count.
    const std::uint64_t bits = length_ * 8;
    block_[filled_++] = 0x80;
    // The length takes the last 8 bytes of a block: one more block when they are taken.
    if (filled_ > block_.size() - 8) {
        // Reached from 56 held bytes up: with 55, the 0x80 makes 56 and the length still fits.
        std::memset(block_.data() + filled_, 0, block_.size() - filled_);
        compress_(state_, block_.data(), 1);
        filled_ = 0;
    }
    std::memset(block_.data() + filled_, 0, block_.size() - 8 - filled_);
    // Big-endian: after 3 bytes of input, bits is 24 and only the last byte, 0x18, is not zero.
    for (std::size_t i = 0; i < 8; ++i)
        block_[block_.size() - 8 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    compress_(state_, block_.data(), 1);

    TDigest digest;
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

bool TSha256::HasShaInstructions() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = [] {
        unsigned a, b, c, d;
        // CompressShaNi is built for SSSE3 and SSE4.1 too, so the SHA bit alone is not enough.
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1))
            return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
    }();
    return has;
#else
    return false;
#endif
}

std::string HexOf(const TSha256::TDigest& Digest) {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : Digest) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xf];
    }
    return hex;
}

TSha256::TDigest Sha256Of(const void* Data, std::size_t Size) {
    TSha256 hash;
    hash.Update(Data, Size);
    return hash.Final();
}
