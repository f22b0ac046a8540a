/*
 * Applies two glibc malloc tunings through mallopt, each at most once per process; elsewhere both
 * calls compile to nothing.
 */
#include "platform/Memory.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvel::platform {

void ShareOneHeapAcrossThreads() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    // The static's initializer runs once, so repeated calls never reach mallopt again.
    static const bool once = [] { return ::mallopt(M_ARENA_MAX, 1) == 1; }();
    (void)once;
#endif
}

void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    static const bool once = [] {
        return ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockBytes)) == 1;
    }();
    (void)once;
#endif
}

} // namespace quorvel::platform
