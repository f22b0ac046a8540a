// Process-wide memory settings.
#pragma once

namespace quorvel::platform {

// Lets every thread allocate from one shared heap instead of a heap of its
// own per thread. The search's worker threads allocate little and briefly;
// separate heaps would each keep their own high-water mark resident, which
// shows as peak memory. Idempotent; a no-op where the C library has no such
// setting.
void ShareOneHeapAcrossThreads();

} // namespace quorvel::platform
