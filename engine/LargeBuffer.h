#pragma once

#include <cstddef>
#include <memory>

struct LargeBufferDeleter {
    void operator()(unsigned char* Data) const noexcept;
};

// An uninitialised buffer for megabytes of data. Each 4 KiB page costs a fault when first written, which
// on some virtual machines takes as long as inflating it; where the system offers 2 MiB pages, a large
// buffer asks for them.
using LargeBuffer = std::unique_ptr<unsigned char[], LargeBufferDeleter>;
LargeBuffer AllocateLargeBuffer(std::size_t Size);
