// The queue between the search's thread and the read workers. The search's
// thread puts jobs in list order and waits for the jobs of one run at a time;
// workers take them in that order. A job is a whole run or a slice of one.
//
// Threading: a run's `pending` count is written under the queue's lock once
// its jobs are put (the search's thread sets it before, while no worker can
// see the run); everything else of a run belongs to the thread that holds
// its job, and the search's thread reads a run only after waiting for it.
#pragma once

#include "engine/RunReader.h"
#include "engine/SearchObserver.h"
#include "platform/FileReader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel {

// A run as the workers read it: what they need of ScanList, copied on the
// search's thread, and the values they find.
struct ReadRun {
    int32_t first = 0;
    int32_t last = 0;
    int64_t size = 0;
    std::vector<int32_t> folders; // DirIndex of each file
    std::vector<std::string> names;
    std::vector<platform::FileIdentity> identities;
    std::vector<TFileValues> files;
    // Per file, what of its values the search's thread recalled before the
    // reading (ChecksumMemory): 1 the first block, 2 the whole file.
    std::vector<uint8_t> recalled;
    bool recalledWhole = false; // nothing to read: the search's thread completes it (RunReader::Recalled)
    int pending = 0;            // jobs not finished
    std::atomic<bool> handedBack{false}; // out of handles: the search's thread reads it
};

struct ReadJob {
    ReadRun* run = nullptr;
    int32_t begin = 0; // files [begin, end) of the run
    int32_t end = 0;
};

class ReadQueue {
  public:
    // Search's thread: queues `jobs`, whose runs count them as pending
    // already, and wakes up to `wake` workers.
    void Put(const std::vector<ReadJob>& jobs, size_t wake);
    // Search's thread: waits until every job of `run` is finished or
    // `stopped()` holds, yielding to `observer` every 10 ms meanwhile.
    void AwaitRun(const ReadRun& run, SearchObserver& observer, const std::function<bool()>& stopped);
    // Workers: the next job; false once the queue is closed. When `joins`
    // accepts it, the jobs right after it that `joins` accepts too go into
    // `also`, until the jobs taken hold `files` files or more.
    bool Take(ReadJob& job, std::vector<ReadJob>& also, int32_t files,
              const std::function<bool(const ReadJob&)>& joins);
    // Workers: `job` is finished. `halting` wakes the search's thread
    // whatever run it waits for, so that it sees the halt at once.
    void Finish(const ReadJob& job, bool halting);
    // Every Take, waiting or to come, returns false.
    void Close();

  private:
    std::mutex mutex_;
    std::condition_variable wake_;     // workers: a job, or closed
    std::condition_variable finished_; // search's thread: a job is done
    std::deque<ReadJob> jobs_;
    const ReadRun* awaited_ = nullptr;
    bool closed_ = false;
};

} // namespace quorvel
