/*
 * Hands read jobs from the search's thread to workers in list order. Take blocks until a job
 * arrives or the queue closes, and may batch the joinable jobs after it. Finish lowers the run's
 * pending count under the lock and wakes the search's thread only for the run AwaitRun is waiting
 * on, or on a halt.
 */
#include "engine/ReadQueue.h"

#include <chrono>

namespace quorvel {

void ReadQueue::Put(const std::vector<ReadJob>& jobs, size_t wake) {
    {
        std::lock_guard lock(mutex_);
        jobs_.insert(jobs_.end(), jobs.begin(), jobs.end());
    }
    // Wakes one worker per job put, so asking for more wakeups than jobs wakes no one extra.
    for (size_t i = 0; i < wake && i < jobs.size(); ++i)
        wake_.notify_one();
}

void ReadQueue::AwaitRun(const ReadRun& run, SearchObserver& observer, const std::function<bool()>& stopped) {
    std::unique_lock lock(mutex_);
    awaited_ = &run;
    while (run.pending > 0) {
        if (finished_.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::timeout) {
            lock.unlock();
            observer.Yield();
            lock.lock();
        }
        // A stop is seen within about 10 ms, even with jobs still pending.
        if (stopped()) break;
    }
    awaited_ = nullptr;
}

bool ReadQueue::Take(ReadJob& job, std::vector<ReadJob>& also, int32_t files,
                     const std::function<bool(const ReadJob&)>& joins) {
    also.clear();
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
    // Once closed, jobs still queued are never handed out.
    if (closed_) return false;
    job = jobs_.front();
    jobs_.pop_front();
    if (!joins(job)) return true;
    // With files 8 and jobs of 3, 4 and 2 files, all three are taken (3, 7, 9).
    for (int32_t taken = job.end - job.begin; taken < files && !jobs_.empty() && joins(jobs_.front());) {
        also.push_back(jobs_.front());
        taken += jobs_.front().end - jobs_.front().begin;
        jobs_.pop_front();
    }
    return true;
}

void ReadQueue::Finish(const ReadJob& job, bool halting) {
    bool wanted = false;
    {
        std::lock_guard lock(mutex_);
        wanted = --job.run->pending == 0 && job.run == awaited_;
    }
    if (wanted || halting) finished_.notify_one();
}

void ReadQueue::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
}

} // namespace quorvel
