#pragma once

#include <cstddef>
#include <memory>

struct LargeBufferDeleter {
    // The system's own pages rather than the heap's (Windows).
    bool Mapped = false;
    void operator()(unsigned char* Data) const noexcept;
};

// An uninitialised buffer for megabytes of data. Each 4 KiB page costs a fault when first written, which
// on some virtual machines takes as long as inflating it; where the system offers 2 MiB pages, a large
// buffer asks for them. On Windows one from 64 KiB is the system's pages, given back whole when freed:
// Wine's heap kept such blocks, freed by other threads than those that took them, and grew by 14 MiB over
// one installation. The deleter goes with the memory when it changes owners.
using LargeBuffer = std::unique_ptr<unsigned char[], LargeBufferDeleter>;
LargeBuffer AllocateLargeBuffer(std::size_t Size);
