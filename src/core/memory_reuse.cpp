#include "core/memory_reuse.h"

// Defines __GLIBC__ where it applies.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Setting the trim threshold stops its own adjustment, and the mapping threshold's with it: the
    // latter is set to the most it would grow to, so a large list's array comes from the heap too.
    constexpr int kMegabyte = 1 << 20;
    mallopt(M_TRIM_THRESHOLD, 64 * kMegabyte);
    mallopt(M_MMAP_THRESHOLD, 32 * kMegabyte);
#endif
}
