#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// SHA-256 (FIPS 180-4), fed in pieces so that a file of any size is hashed without holding it.
class Sha256 {
  public:
    Sha256();

    void Update(const void* Data, std::size_t Size);

    // The digest as 64 hex digits, uppercase as winget's manifests and Windows' Get-FileHash write it.
    // Ends the hashing: call once.
    std::string Final();

  private:
    void Compress(const unsigned char* Block);

    std::array<std::uint32_t, 8> State_;
    std::array<unsigned char, 64> Block_{};
    std::size_t Filled_ = 0;
    std::uint64_t Length_ = 0; // in bytes
};
