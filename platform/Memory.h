// Process-wide memory settings.
#pragma once

namespace quorvel::platform {

// Lets every thread allocate from one shared heap instead of a heap of its
// own per thread. The search's worker threads allocate little and briefly;
// separate heaps would each keep their own high-water mark resident, which
// shows as peak memory. Idempotent; a no-op where the C library has no such
// setting.
void ShareOneHeapAcrossThreads();

// Blocks of at least this size go back to the system as soon as they are
// freed. Left to itself the C library raises that bound after such a free
// (up to 32 MiB), and smaller blocks then stay resident once freed, so a
// list handed from one buffer to another piece by piece would hold both.
inline constexpr unsigned long LargeBlockBytes = 1ul << 20;
void ReturnLargeBlocksWhenFreed();

} // namespace quorvel::platform
