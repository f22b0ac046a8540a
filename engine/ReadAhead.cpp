// Workers take jobs in list order from one queue (ReadQueue.h): a job is a
// whole run or, for runs the RunReader reads in slices, a slice of a run.
// The search's thread keeps a bounded number of files queued ahead of the
// run it is consuming, so memory stays small however long the list.
//
// No worker ever waits for a handle or for memory: each has its share of
// both, fixed at the start; a worker that runs out of handles all the same
// gives the run back to the search's thread, and one that runs out of memory
// ends the search as the search's thread would.
#include "engine/ReadAhead.h"

#include "engine/Grouping.h"
#include "engine/ReadQueue.h"
#include "platform/FileReader.h"
#include "platform/Memory.h"

#include <algorithm>
#include <deque>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvel {

namespace {

constexpr int64_t FilesAhead = 4096; // queued beyond the run being consumed
constexpr int32_t SliceFiles = 32;   // files per job of a run read in slices
constexpr int64_t FoldersHeld = 16384;
// Handles the files keep when there are more than enough: every folder held
// saves the path components of each open below it, which files beyond these
// would not use.
constexpr int64_t HandlesEnoughForFiles = 4096;
// Handles left to the search's thread and the rest of the process.
constexpr int64_t ReservedHandles = 16;
constexpr int64_t MostHandlesPerWorker = 4096;
// Blocks a byte-by-byte comparison keeps to compare later files with.
constexpr size_t CompareMemory = size_t{1} << 20;

// The handles each party may hold, from what the process has spare now.
struct HandleShares {
    int workers = 0;
    int64_t perWorker = 0; // also the search's thread's, when it reads every run
    int64_t folders = 0;
    int64_t own = 0;

    static HandleShares FromSpare(int64_t spare, int wanted) {
        HandleShares s;
        const int64_t forWorkers = spare - ReservedHandles;
        s.own = std::clamp<int64_t>(spare - 4, 1, ReservedHandles / 2);
        if (forWorkers < 8) return s;
        s.folders = std::min(FoldersHeld, std::max(forWorkers / 4, forWorkers - HandlesEnoughForFiles));
        const int64_t files = forWorkers - s.folders;
        s.workers = static_cast<int>(std::min<int64_t>(wanted, files / 2));
        s.perWorker = std::min(MostHandlesPerWorker, files / std::max(1, s.workers));
        return s;
    }
};

// Opens a run's files relative to their folders.
class RunOpener : public TFileOpener {
  public:
    RunOpener(platform::FolderHandles& folders, const ReadRun& run) : folders_(folders), run_(run) {}
    bool Open(platform::FileReader& file, size_t index) override {
        return folders_.Open(file, static_cast<size_t>(run_.folders[index]), run_.names[index],
                             run_.identities[index], run_.size);
    }
    bool Place(size_t index, platform::OpenPlace& place, platform::FileIdentity& identity) override {
        identity = run_.identities[index];
        return folders_.Place(static_cast<size_t>(run_.folders[index]), run_.names[index], place);
    }

  protected:
    platform::FolderHandles& folders_;
    const ReadRun& run_;
};

// A worker never waits for a handle: the run goes back to the search's thread.
class WorkerOpener : public RunOpener {
  public:
    using RunOpener::RunOpener;
    TNoHandle NoHandle(int) override { return TNoHandle::HandBack; }
};

// The search's thread waits for handles, and names the file it reads.
class OwnOpener : public RunOpener {
  public:
    OwnOpener(platform::FolderHandles& folders, const ReadRun& run, TSearchState& state,
              const std::atomic<bool>& stopped, SearchObserver& observer)
        : RunOpener(folders, run), state_(state), stopped_(stopped), observer_(observer) {}
    TNoHandle NoHandle(int tries) override { return WaitForHandle(tries, stopped_, observer_); }
    void Reading(size_t index) override {
        state_.CompareFile = folders_.Path(static_cast<size_t>(run_.folders[index]), run_.names[index]);
    }

  private:
    TSearchState& state_;
    const std::atomic<bool>& stopped_;
    SearchObserver& observer_;
};

} // namespace

struct ReadAhead::Impl {
    Impl(TSearchState& s, bool mode, int wanted, const std::atomic<bool>& st, SearchObserver& obs,
         ChecksumMemory* mem)
        : state(s), byteByByte(mode), stopped(st), observer(obs), memory(mode ? nullptr : mem),
          shares(
              HandleShares::FromSpare(platform::SpareFileHandles(), std::clamp(wanted, 0, MostReadWorkers))),
          folders(s.PathList, static_cast<size_t>(shares.folders)) {
        if (shares.workers == 0) return;
        platform::ShareOneHeapAcrossThreads();
        // Threads the system refuses are not missed: the runs are read here.
        try {
            for (int i = 0; i < shares.workers; ++i)
                workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    ~Impl() {
        halt.store(true);
        queue.Close();
        for (std::thread& t : workers)
            t.join();
    }

    bool Stopped() const {
        return stopped.load(std::memory_order_relaxed) || halt.load(std::memory_order_relaxed);
    }

    std::unique_ptr<ReadRun> MakeRun(int32_t first, int32_t last) {
        const TFileList& list = state.ScanList;
        auto run = std::make_unique<ReadRun>();
        run->first = first;
        run->last = last;
        run->size = list[first].Size;
        const auto count = static_cast<size_t>(last - first + 1);
        run->folders.reserve(count);
        run->names.reserve(count);
        run->identities.reserve(count);
        for (int32_t k = first; k <= last; ++k) {
            run->folders.push_back(list[k].DirIndex);
            run->names.push_back(list[k].Name);
            run->identities.push_back({list[k].Device(), list[k].Inode});
        }
        Recall(*run);
        return run;
    }

    static TChecksumKey KeyOf(const TFileInfoType& f) {
        return TChecksumKey{f.Device(), f.Inode, f.Size, f.ModifyNs, f.ChangeNs};
    }

    static uint8_t Known(const TFileValues& v) {
        return static_cast<uint8_t>((v.FirstRead ? 1 : 0) | (v.Read ? 2 : 0));
    }

    // The run's values as remembered, or as defaults where nothing is.
    void Recall(ReadRun& run) {
        const auto count = static_cast<size_t>(run.last - run.first + 1);
        run.files.assign(count, TFileValues{});
        run.recalled.assign(memory ? count : 0, 0);
        if (!memory) return;
        for (size_t k = 0; k < count; ++k) {
            TFileValues& v = run.files[k];
            if (!memory->Recall(KeyOf(state.ScanList[static_cast<size_t>(run.first) + k]), v)) continue;
            // A value of the wrong kind for the size would be read as one.
            if (run.size > ReadBlockSize ? v.Read && !v.FirstRead : v.FirstRead) v = TFileValues{};
            run.recalled[k] = Known(v);
        }
    }

    // Remembers what was read anew; the run is the grouping's from here on.
    const std::vector<TFileValues>* Remembered(const ReadRun& run) {
        if (memory)
            for (size_t k = 0; k < run.files.size(); ++k)
                if ((Known(run.files[k]) & ~run.recalled[k]) != 0)
                    memory->Remember(KeyOf(state.ScanList[static_cast<size_t>(run.first) + k]), run.files[k]);
        return &run.files;
    }

    // Queues runs until enough files are ahead.
    void Feed() {
        const TFileList& list = state.ScanList;
        const auto high = static_cast<int32_t>(list.size()) - 1;
        std::vector<ReadJob> fresh;
        while (queuedFiles < FilesAhead && scanned <= high) {
            const int32_t first = scanned;
            int32_t last = first;
            while (last < high && list[last + 1].Size == list[first].Size)
                ++last;
            scanned = last + 1;
            if (last == first || list[first].Size == 0) continue;
            std::unique_ptr<ReadRun> run = MakeRun(first, last);
            const int32_t count = last - first + 1;
            queuedFiles += count;
            // No worker is woken for a run that needs no file opened.
            run->recalledWhole = memory && RunReader::Recalled(byteByByte, run->size, run->files);
            if (run->recalledWhole) {
                runs.push_back(std::move(run));
                continue;
            }
            const int32_t step = RunReader::ReadsInSlices(byteByByte, run->size) ? SliceFiles : count;
            for (int32_t b = 0; b < count; b += step) {
                fresh.push_back(ReadJob{run.get(), b, std::min(count, b + step)});
                ++run->pending;
            }
            runs.push_back(std::move(run));
        }
        if (!fresh.empty()) queue.Put(fresh, workers.size());
    }

    const std::vector<TFileValues>* Await(int32_t first, int32_t last) {
        current.reset();
        if (!workers.empty()) {
            Feed();
            if (!runs.empty() && runs.front()->first == first && runs.front()->last == last) {
                queue.AwaitRun(*runs.front(), observer, [this] { return Stopped(); });
                if (outOfMemory.load()) throw std::bad_alloc();
                // The workers stop reading too, as soon as they see it.
                if (stopped.load()) halt.store(true);
                if (Stopped()) return nullptr;
                current = std::move(runs.front());
                runs.pop_front();
                queuedFiles -= static_cast<int64_t>(current->files.size());
                Feed();
                if (current->recalledWhole) return ReadHere(*current);
                if (!current->handedBack.load()) return Remembered(*current);
                Recall(*current);
            }
        }
        if (!current) current = MakeRun(first, last);
        return ReadHere(*current);
    }

    // A run no worker read, read on the search's thread.
    const std::vector<TFileValues>* ReadHere(ReadRun& run) {
        if (!own) {
            TCompareLimits limits;
            limits.Handles = static_cast<size_t>(
                workers.empty() ? std::max<int64_t>(1, shares.perWorker + shares.own) : shares.own);
            limits.HeldBytes = CompareMemory;
            own = std::make_unique<RunReader>(byteByByte, limits, stopped, observer);
        }
        OwnOpener opener(folders, run, state, stopped, observer);
        const TRunOutcome outcome = own->Read(run.size, run.files, 0, run.files.size(), opener);
        return outcome == TRunOutcome::Done ? Remembered(run) : nullptr;
    }

    void Work() {
        // Allocated once: a worker that cannot get them takes no job.
        std::unique_ptr<RunReader> reader;
        SearchObserver quiet;
        try {
            TCompareLimits limits;
            limits.Handles = static_cast<size_t>(shares.perWorker);
            limits.HeldBytes = CompareMemory;
            reader = std::make_unique<RunReader>(byteByByte, limits, halt, quiet);
        } catch (const std::bad_alloc&) {
        }
        // Slices of small runs are taken several at a time and read together.
        const auto joins = [this](const ReadJob& job) {
            return RunReader::ReadsInSlices(byteByByte, job.run->size);
        };
        std::vector<ReadJob> also;
        std::vector<ReadJob> together;
        std::vector<WorkerOpener> openers;
        std::vector<TRunSlice> slices;
        for (ReadJob job; queue.Take(job, also, SliceFiles, joins);) {
            if (!Stopped()) {
                try {
                    if (!reader) throw std::bad_alloc();
                    if (also.empty()) {
                        ReadRun& run = *job.run;
                        WorkerOpener opener(folders, run);
                        if (reader->Read(run.size, run.files, static_cast<size_t>(job.begin),
                                         static_cast<size_t>(job.end), opener) == TRunOutcome::HandedBack)
                            run.handedBack = true;
                    } else {
                        together.assign(1, job);
                        together.insert(together.end(), also.begin(), also.end());
                        openers.clear();
                        openers.reserve(together.size());
                        slices.clear();
                        for (const ReadJob& j : together) {
                            ReadRun& run = *j.run;
                            slices.push_back(TRunSlice{run.size, &run.files, static_cast<size_t>(j.begin),
                                                       static_cast<size_t>(j.end),
                                                       &openers.emplace_back(folders, run)});
                        }
                        reader->ReadSlices(slices);
                        for (size_t k = 0; k < together.size(); ++k)
                            if (slices[k].Outcome == TRunOutcome::HandedBack)
                                together[k].run->handedBack = true;
                    }
                } catch (const std::bad_alloc&) {
                    // Everything of these jobs is freed by now; the search's
                    // thread ends the search when it reaches the run.
                    outOfMemory.store(true);
                    halt.store(true);
                }
            }
            queue.Finish(job, halt.load());
            for (const ReadJob& j : also)
                queue.Finish(j, halt.load());
        }
    }

    TSearchState& state;
    const bool byteByByte;
    const std::atomic<bool>& stopped;
    SearchObserver& observer;
    ChecksumMemory* const memory; // CRC mode only
    // Ends the workers' reading: a worker ran out of memory, or the search is
    // over (a stop reaches them through it).
    std::atomic<bool> halt{false};
    std::atomic<bool> outOfMemory{false};
    const HandleShares shares;
    platform::FolderHandles folders; // a copy of PathList, shared by every reader
    ReadQueue queue;
    std::vector<std::thread> workers;

    // Search's thread only.
    int32_t scanned = 0;
    int64_t queuedFiles = 0;
    std::deque<std::unique_ptr<ReadRun>> runs;
    std::unique_ptr<ReadRun> current;
    std::unique_ptr<RunReader> own;
};

ReadAhead::ReadAhead(TSearchState& state, bool byteByByte, int workers, const std::atomic<bool>& stopped,
                     SearchObserver& observer, ChecksumMemory* memory)
    : impl_(std::make_unique<Impl>(state, byteByByte, workers, stopped, observer, memory)) {}

ReadAhead::~ReadAhead() = default;

const std::vector<TFileValues>* ReadAhead::Await(int32_t first, int32_t last) {
    return impl_->Await(first, last);
}

} // namespace quorvel
