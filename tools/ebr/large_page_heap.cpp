// reserveLargePageHeap on glibc and Linux: blocks carved from the top of the heap (below the
// size glibc would map on its own), given back at once, and the stretch they made advised as
// huge pages; elsewhere nothing.
#include "large_page_heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void reserveLargePageHeap(size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // glibc maps each block of this size or more on its own, returning it to the system when it
    // is freed; below it, blocks come from the heap. 32 MB is the most glibc takes.
    constexpr size_t block = size_t(32) << 20, hugePage = size_t(2) << 20;
    // Only address space until touched, but bounded all the same.
    bytes = std::min(bytes, size_t(4) << 30);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(block));
    mallopt(M_TRIM_THRESHOLD, 0x7fffffff);
    char* const start = static_cast<char*>(sbrk(0));
    std::vector<void*> blocks;
    blocks.reserve(bytes / block + 1);
    for (size_t taken = 0; taken < bytes; taken += block - hugePage) {
        void* b = std::malloc(block - hugePage);
        if (!b) break;
        blocks.push_back(b);
    }
    char* const end = static_cast<char*>(sbrk(0));
    for (void* b : blocks) std::free(b);
    // The heap may have been grown elsewhere (where the break could not move): then the
    // stretch is empty or not the blocks', and the advice is left out.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(start) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(hugePage - 1);
    if (start != reinterpret_cast<char*>(-1) && last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)bytes;
#endif
}
