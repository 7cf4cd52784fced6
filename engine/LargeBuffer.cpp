/*
 * Takes raw memory from the source that suits the platform and size, and throws std::bad_alloc
 * when there is none.
 */
#include "LargeBuffer.h"

#include <cstdlib>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

void LargeBufferDeleter::operator()(unsigned char* Data) const noexcept {
#ifdef _WIN32
    if (Mapped) {
        // MEM_RELEASE requires a size of 0 and the address VirtualAlloc returned.
        VirtualFree(Data, 0, MEM_RELEASE);
        return;
    }
#endif
    std::free(Data);
}

LargeBuffer AllocateLargeBuffer(std::size_t Size) {
#ifdef _WIN32
    constexpr std::size_t MappedSize = 64u << 10;
    if (Size >= MappedSize) {
        void* pages = VirtualAlloc(nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (!pages)
            throw std::bad_alloc();
        return LargeBuffer(static_cast<unsigned char*>(pages), LargeBufferDeleter{true});
    }
#endif
    void* data = nullptr;
#ifdef __linux__
    constexpr std::size_t HugePage = std::size_t{2} << 20;
    if (Size >= HugePage) {
        // The size is rounded up to a multiple of the alignment, so 5 MiB takes 6 MiB.
        const std::size_t rounded = (Size + HugePage - 1) / HugePage * HugePage;
        data = std::aligned_alloc(HugePage, rounded);
        if (data)
            madvise(data, rounded, MADV_HUGEPAGE);
    }
#endif
    // Also a second try when aligned_alloc failed; std::free releases either kind.
    if (!data)
        data = std::malloc(Size);
    if (!data)
        throw std::bad_alloc();
    return LargeBuffer(static_cast<unsigned char*>(data));
}
