#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// SHA-256 (FIPS 180-4), fed in pieces so that a file of any size is hashed without holding it. It runs on
// the processor's SHA instructions where it has them (most machines since 2017); elsewhere on the
// system's own implementation on Windows, and on portable code natively.
class TSha256 {
  public:
    using TDigest = std::array<std::uint8_t, 32>;

    // Fallback takes the path of a processor without SHA instructions, so that the tests see it too.
    enum class TEngine { Best, Fallback };

    explicit TSha256(TEngine Engine = TEngine::Best);
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Update(const void* Data, std::size_t Size);

    // Ends the hashing: call once.
    TDigest Final();

    static bool HasShaInstructions();

  private:
    class TFallback;
    // Hashes count whole 64-byte blocks into state.
    using TCompress = void (*)(std::array<std::uint32_t, 8>& state, const unsigned char* blocks,
                               std::size_t count);

    // Buffers the bytes for compress: the SHA instructions here, the portable code in a fallback.
    explicit TSha256(TCompress compress);

    std::unique_ptr<TFallback> fallback_;
    TCompress compress_ = nullptr;
    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t length_ = 0; // in bytes
};

// The digest as 64 hex digits, uppercase as winget's manifests and Windows' Get-FileHash write it.
std::string HexOf(const TSha256::TDigest& Digest);

// The digest of Size bytes at Data.
TSha256::TDigest Sha256Of(const void* Data, std::size_t Size);
