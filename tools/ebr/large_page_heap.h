// A heap made ready for a large model before it is read: memory taken from the system in
// 2 MB pages where the kernel allows it, so that filling it costs one page fault per 2 MB, not
// per 4 kB. For a whole program that holds one model and ends (ebr-tool from-obj).
#pragma once

#include <cstddef>

// Grows the heap by about `bytes` (capped), asks for large pages over that stretch, and keeps
// memory given back to the heap for the next allocation instead of returning it to the system.
// Changes only how fast memory comes, never what an allocation gets; does nothing where the C
// library or the kernel offers no such thing. Call it once, before the large allocations.
void reserveLargePageHeap(size_t bytes);
