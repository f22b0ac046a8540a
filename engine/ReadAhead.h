// Reading and checksumming ahead of the grouping, on worker threads.
//
// The grouping walks the size-sorted ScanList run by run and needs, for each
// run, the first-block checksums, then the whole-file checksums of the files
// that survived (CRC mode) or the content classes of the survivors (byte-by-
// byte mode). Those are pure functions of the files' bytes, so workers may
// compute them for the upcoming runs while the grouping consumes the earlier
// ones, in order, on its own thread. Everything the grouping decides (which
// file is a candidate, the sorts, the group numbers, the statistics, when to
// stop) is still decided there, from these values, exactly as without
// workers.
//
// Limits: the workers share the open-file limit as it stands at the start
// (what is left after a reserve for the calling thread and the rest of the
// process), so they never run the process out of handles and never wait for
// each other's. Should it happen all the same (something else took them), the
// run is left to the calling thread, which reads one file at a time. Memory
// for the byte-by-byte comparisons is bounded per worker.
//
// Threading: the object is created, fed and read on the calling thread only.
// It copies what a worker needs (paths, sizes) out of the search state on that
// thread; workers touch nothing but their own jobs. `stopped` is honoured by
// the workers too: after a stop their values are meaningless, and the caller,
// which checks `stopped` after every value it takes, never uses them.
#pragma once

#include "engine/ContentCompare.h"
#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"
#include "engine/StrongHash.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

// What the workers found for one file of a run.
struct TReadAheadFile {
    uint32_t FirstCrc = 0;  // first-block checksum (files above one block)
    bool FirstRead = false; // the first block was read whole
    bool Candidate = false; // shares its first-block checksum with another readable file
    uint32_t Crc = 0;       // CRC mode: whole-file checksum of a candidate
    TStrongHash Strong;     // CRC mode: whole-file strong hash of a candidate
    bool Read = false;      // CRC mode: the whole file was read and had the expected length
    int32_t Class = 0;      // byte-by-byte mode: content class (arbitrary numbering), 0 = none
};

class ReadAhead {
  public:
    // Reads ScanList (sorted by size, largest first) on the calling thread as
    // it goes; ScanList must not change order except inside runs already
    // taken with Await.
    ReadAhead(const TSearchState& state, bool compareMode, const std::atomic<bool>& stopped);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The results for the run ScanList[first..last], one per file in the
    // order the run had when the grouping reached it. Runs must be asked for
    // in list order; zero-byte runs are not read and must not be asked for.
    // Yields to `observer` while waiting. nullptr when `stopped` was set, or
    // when this run was not read ahead (no worker could be started, or the
    // process ran out of file handles): the caller then reads for itself.
    // Throws std::bad_alloc when a worker ran out of memory.
    const std::vector<TReadAheadFile>* Await(int32_t first, int32_t last, SearchObserver& observer);

    // What the caller's own comparisons may hold, next to the workers'.
    TCompareLimits OwnLimits() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorvel
