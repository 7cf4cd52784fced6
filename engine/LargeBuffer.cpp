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
    void* data = nullptr;
#ifdef __linux__
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    if (Size >= HugePage) {
        const std::size_t rounded = (Size + HugePage - 1) / HugePage * HugePage;
        data = std::aligned_alloc(HugePage, rounded);
        if (data)
            madvise(data, rounded, MADV_HUGEPAGE);
    }
#endif
    if (!data)
        data = std::malloc(Size);
    if (!data)
        throw std::bad_alloc();
    return LargeBuffer(static_cast<unsigned char*>(data));
}
