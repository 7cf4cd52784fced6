#include "LargeBuffer.h"

#include <cstdlib>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

void LargeBufferDeleter::operator()(unsigned char* Data) const noexcept {
    std::free(Data);
}

LargeBuffer AllocateLargeBuffer(std::size_t Size) {
    void* Data = nullptr;
#ifdef __linux__
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    if (Size >= HugePage) {
        const std::size_t Rounded = (Size + HugePage - 1) / HugePage * HugePage;
        Data = std::aligned_alloc(HugePage, Rounded);
        if (Data)
            madvise(Data, Rounded, MADV_HUGEPAGE);
    }
#endif
    if (!Data)
        Data = std::malloc(Size);
    if (!Data)
        throw std::bad_alloc();
    return LargeBuffer(static_cast<unsigned char*>(Data));
}
