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
[[gnu::target("sha,sse4.1,ssse3"), gnu::always_inline]] inline void FourRounds(__m128i& Abef, __m128i& Cdgh,
                                                                               __m128i Words, int Group) {
    const __m128i Message = _mm_add_epi32(
        Words, _mm_load_si128(reinterpret_cast<const __m128i*>(Sha256RoundConstants.data() + 4 * Group)));
    Cdgh = _mm_sha256rnds2_epu32(Cdgh, Abef, Message);
    // Each instruction does two rounds, with the lower two words.
    Abef = _mm_sha256rnds2_epu32(Abef, Cdgh, _mm_shuffle_epi32(Message, 0x0e));
}

// Four words of the schedule from the sixteen before them, the oldest first.
[[gnu::target("sha,sse4.1,ssse3"), gnu::always_inline]] inline __m128i NextWords(__m128i W0, __m128i W1,
                                                                                 __m128i W2, __m128i W3) {
    return _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(W0, W1), _mm_alignr_epi8(W3, W2, 4)), W3);
}

// Its vectors spill to the stack, which 32-bit Windows aligns to 4 bytes only: the instructions' memory
// operands need 16.
[[gnu::target("sha,sse4.1,ssse3"), gnu::force_align_arg_pointer]] void
CompressShaNi(std::array<std::uint32_t, 8>& State, const unsigned char* Blocks, std::size_t Count) {
    // The words are big-endian.
    const __m128i ByteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions take the state as ABEF and CDGH (from the highest lane down).
    const __m128i Badc =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State.data())), 0xb1);
    const __m128i Efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(State.data() + 4)), 0x1b);
    __m128i Abef = _mm_alignr_epi8(Badc, Efgh, 8);
    __m128i Cdgh = _mm_blend_epi16(Efgh, Badc, 0xf0);

    for (; Count > 0; --Count, Blocks += 64) {
        const __m128i AbefBefore = Abef, CdghBefore = Cdgh;
        const auto* Words = reinterpret_cast<const __m128i*>(Blocks);
        __m128i W0 = _mm_shuffle_epi8(_mm_loadu_si128(Words), ByteSwap);
        __m128i W1 = _mm_shuffle_epi8(_mm_loadu_si128(Words + 1), ByteSwap);
        __m128i W2 = _mm_shuffle_epi8(_mm_loadu_si128(Words + 2), ByteSwap);
        __m128i W3 = _mm_shuffle_epi8(_mm_loadu_si128(Words + 3), ByteSwap);
        FourRounds(Abef, Cdgh, W0, 0);
        FourRounds(Abef, Cdgh, W1, 1);
        FourRounds(Abef, Cdgh, W2, 2);
        FourRounds(Abef, Cdgh, W3, 3);
        for (int Group = 4; Group < 16; Group += 4) {
            W0 = NextWords(W0, W1, W2, W3);
            FourRounds(Abef, Cdgh, W0, Group);
            W1 = NextWords(W1, W2, W3, W0);
            FourRounds(Abef, Cdgh, W1, Group + 1);
            W2 = NextWords(W2, W3, W0, W1);
            FourRounds(Abef, Cdgh, W2, Group + 2);
            W3 = NextWords(W3, W0, W1, W2);
            FourRounds(Abef, Cdgh, W3, Group + 3);
        }
        Abef = _mm_add_epi32(Abef, AbefBefore);
        Cdgh = _mm_add_epi32(Cdgh, CdghBefore);
    }

    const __m128i Feba = _mm_shuffle_epi32(Abef, 0x1b);
    const __m128i Dchg = _mm_shuffle_epi32(Cdgh, 0xb1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State.data()), _mm_blend_epi16(Feba, Dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(State.data() + 4), _mm_alignr_epi8(Dchg, Feba, 8));
}

#endif

} // namespace

TSha256::TSha256([[maybe_unused]] TEngine Engine) : State_(InitialState) {
#if defined(__x86_64__) || defined(__i386__)
    if (Engine == TEngine::Best && HasShaInstructions()) {
        Compress_ = CompressShaNi;
        return;
    }
#endif
    Fallback_ = TFallback::Make();
}

TSha256::TSha256(TCompress Compress) : Compress_(Compress), State_(InitialState) {}

TSha256::~TSha256() = default;

void TSha256::Update(const void* Data, std::size_t Size) {
    if (Fallback_) {
        Fallback_->Update(Data, Size);
        return;
    }
    if (Size == 0)
        return;
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    Length_ += Size;
    if (Filled_ > 0) {
        const std::size_t Taken = std::min(Size, Block_.size() - Filled_);
        std::memcpy(Block_.data() + Filled_, Bytes, Taken);
        Filled_ += Taken;
        Bytes += Taken;
        Size -= Taken;
        if (Filled_ < Block_.size())
            return;
        Compress_(State_, Block_.data(), 1);
        Filled_ = 0;
    }
    // Whole blocks straight from the caller's buffer, all in one call.
    const std::size_t Blocks = Size / Block_.size();
    if (Blocks > 0)
        Compress_(State_, Bytes, Blocks);
    Filled_ = Size % Block_.size();
    std::memcpy(Block_.data(), Bytes + Blocks * Block_.size(), Filled_);
}

TSha256::TDigest TSha256::Final() {
    if (Fallback_)
        return Fallback_->Final();
    const std::uint64_t Bits = Length_ * 8;
    Block_[Filled_++] = 0x80;
    // The length takes the last 8 bytes of a block: one more block when they are taken.
    if (Filled_ > Block_.size() - 8) {
        std::memset(Block_.data() + Filled_, 0, Block_.size() - Filled_);
        Compress_(State_, Block_.data(), 1);
        Filled_ = 0;
    }
    std::memset(Block_.data() + Filled_, 0, Block_.size() - 8 - Filled_);
    for (std::size_t I = 0; I < 8; ++I)
        Block_[Block_.size() - 8 + I] = static_cast<unsigned char>(Bits >> (56 - 8 * I));
    Compress_(State_, Block_.data(), 1);

    TDigest Digest;
    for (std::size_t I = 0; I < Digest.size(); ++I)
        Digest[I] = static_cast<std::uint8_t>(State_[I / 4] >> (24 - 8 * (I % 4)));
    return Digest;
}

bool TSha256::HasShaInstructions() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool Has = [] {
        unsigned A, B, C, D;
        if (!__get_cpuid(1, &A, &B, &C, &D) || !(C & bit_SSSE3) || !(C & bit_SSE4_1))
            return false;
        return __get_cpuid_count(7, 0, &A, &B, &C, &D) && (B & bit_SHA);
    }();
    return Has;
#else
    return false;
#endif
}

std::string HexOf(const TSha256::TDigest& Digest) {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string Hex;
    for (const std::uint8_t Byte : Digest) {
        Hex += Digits[Byte >> 4];
        Hex += Digits[Byte & 0xf];
    }
    return Hex;
}

TSha256::TDigest Sha256Of(const void* Data, std::size_t Size) {
    TSha256 Hash;
    Hash.Update(Data, Size);
    return Hash.Final();
}
