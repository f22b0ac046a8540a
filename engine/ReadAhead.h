// The values of the runs of ScanList, run by run in list order, for the
// grouping (RunReader.h says what they are).
//
// Worker threads read the upcoming runs while the grouping consumes the
// earlier ones on the search's thread, so the disk always has several reads
// in flight, which is what makes a cold search fast. A run no worker read
// (none was asked for or could be started, or it was handed back for want of
// handles) is read on the search's thread when the grouping reaches it, by
// the same RunReader. Everything the grouping decides (the sorts, the group
// numbers, the statistics, when to stop) is decided there, from these
// values, whichever thread read them.
//
// Limits: the workers share the open-file limit as it stands at the start
// (what is left after a reserve for the search's thread and the rest of the
// process), so they never run the process out of handles and never wait for
// each other's. Should it happen all the same (something else took them), a
// worker hands its run back. Memory for the byte-by-byte comparisons is
// bounded per reader.
//
// Remembered checksums (CRC mode, when a ChecksumMemory is given): each run's
// values are recalled on the search's thread as the run is queued, so the
// readers skip what is known, and what was read anew is remembered when the
// grouping takes the run.
//
// Threading: the object is created, fed and read on the search's thread
// only. It copies what a worker needs (paths, sizes) out of the search state
// on that thread; workers touch nothing but their own jobs. After a stop the
// workers' values are meaningless, and Await gives none.
#pragma once

#include "engine/ChecksumMemory.h"
#include "engine/DuplicateTypes.h"
#include "engine/RunReader.h"
#include "engine/SearchObserver.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

class ReadAhead {
  public:
    // Reads ScanList (sorted by size, largest first) as it goes; ScanList
    // must not change order except inside runs already taken with Await.
    // `workers` (0 to MostReadWorkers) is how many threads to start; fewer
    // start when handles are short. While it reads a run itself it writes
    // state.CompareFile and yields to `observer`.
    ReadAhead(TSearchState& state, bool byteByByte, int workers, const std::atomic<bool>& stopped,
              SearchObserver& observer, ChecksumMemory* memory = nullptr);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The values of the run ScanList[first..last], one per file in the
    // order the run had when the grouping reached it, valid until the next
    // call. Runs must be asked for in list order; zero-byte runs must not be
    // asked for. Yields to the observer while it waits or reads. nullptr
    // only when `stopped` was set. Throws std::bad_alloc when memory ran out,
    // here or in a worker.
    const std::vector<TFileValues>* Await(int32_t first, int32_t last);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorvel
