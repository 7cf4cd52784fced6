#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes that differ from block to block, so that a block hashed twice or left out changes a digest.
inline std::vector<unsigned char> VariedBytes(std::size_t size) {
    std::vector<unsigned char> bytes(size);
    std::uint32_t value = 2463534242;
    for (unsigned char& byte : bytes) {
        value ^= value << 13;
        value ^= value >> 17;
        value ^= value << 5;
        byte = static_cast<unsigned char>(value);
    }
    return bytes;
}
