// Workers take jobs in list order from one queue: a job is a whole run
// (first blocks, then the survivors whole, or the byte-by-byte comparison) or,
// for runs of files no larger than one block in CRC mode, a slice of a run
// (each file is then read once, whole). The calling thread keeps a bounded
// number of files queued ahead of the run it is consuming, so memory stays
// small however long the list, and the disk always has several reads in
// flight, which is what makes a cold search fast.
//
// Reads: the first block of a larger file is read with the kernel told not
// to read ahead (most files stop there), and a survivor's checksums continue
// from its first block's running values on the same handle (or a new one at
// the same offset) with large reads and sequential read-ahead, so no byte is
// read twice.
//
// No worker ever waits for a handle or for memory: each has its share of
// both, fixed at the start; a worker that runs out of handles all the same
// gives the run back to the calling thread, and one that runs out of memory
// ends the search as the calling thread would.
#include "engine/ReadAhead.h"

#include "engine/Crc32.h"
#include "platform/FileReader.h"
#include "platform/Memory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace quorvel {

namespace {

constexpr int WorkerCount = 4;
constexpr int64_t FilesAhead = 4096; // queued beyond the run being consumed
constexpr int32_t SliceFiles = 32;   // files of one block or less per job
constexpr int64_t OpenRunLimit = 64; // runs up to this many files keep their handles between steps
constexpr size_t LargeRead = 128 * 1024;
constexpr int64_t FoldersHeld = 8192;
// Handles left to the calling thread and the rest of the process.
constexpr int64_t ReservedHandles = 16;
constexpr int64_t MostHandlesPerWorker = 4096;
// Blocks a byte-by-byte comparison keeps to compare later files with.
constexpr size_t CompareMemory = size_t{1} << 20;
constexpr int64_t HeldRunBytes = 512 * 1024; // byte by byte: small runs up to this are compared in memory

struct Run {
    int32_t first = 0;
    int32_t last = 0;
    int64_t size = 0;
    std::vector<int32_t> folders; // DirIndex of each file
    std::vector<std::string> names;
    std::vector<platform::FileIdentity> identities;
    std::vector<TReadAheadFile> files;
    int pending = 0;                     // jobs not finished; guarded by the queue's mutex
    std::atomic<bool> handedBack{false}; // out of handles: the calling thread reads it
};

struct Job {
    Run* run = nullptr;
    int32_t begin = 0; // files [begin, end) of the run
    int32_t end = 0;
};

struct Buffers {
    explicit Buffers(bool byteByByte) : large(byteByByte ? 0 : LargeRead) {}
    std::vector<unsigned char> block = std::vector<unsigned char>(static_cast<size_t>(ReadBlockSize) + 1);
    std::vector<unsigned char> large; // CRC mode: the rest of a file, in large reads
    std::vector<unsigned char> held;  // a small run's contents, one after the other
    StrongHasher hasher;
};

// The handles each party may hold, from what the process has spare now.
struct HandleShares {
    int workers = 0;
    int64_t perWorker = 0;
    int64_t folders = 0;
    int64_t own = 0;

    static HandleShares FromSpare(int64_t spare) {
        HandleShares s;
        const int64_t forWorkers = spare - ReservedHandles;
        s.own = std::clamp<int64_t>(spare - 4, 1, ReservedHandles / 2);
        if (forWorkers < 8) return s;
        s.folders = std::min(FoldersHeld, forWorkers / 4);
        const int64_t files = forWorkers - s.folders;
        s.workers = static_cast<int>(std::min<int64_t>(WorkerCount, files / 2));
        s.perWorker = std::min(MostHandlesPerWorker, files / s.workers);
        return s;
    }
};

} // namespace

struct ReadAhead::Impl {
    Impl(const TSearchState& s, bool mode, const std::atomic<bool>& st)
        : state(s), byteByByte(mode), stopped(st),
          shares(HandleShares::FromSpare(platform::SpareFileHandles())),
          folders(s.PathList, static_cast<size_t>(shares.folders)) {
        platform::ShareOneHeapAcrossThreads();
        // Without any worker (the system refused threads, or handles are too
        // few to share) every run is read by the grouping itself, as Await
        // then has nothing to give.
        try {
            for (int i = 0; i < shares.workers; ++i)
                workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    ~Impl() {
        halt.store(true);
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_all();
        for (std::thread& t : workers)
            t.join();
    }

    bool Stopped() const {
        return stopped.load(std::memory_order_relaxed) || halt.load(std::memory_order_relaxed);
    }

    // Calling thread: queues runs until enough files are ahead.
    void Feed() {
        const TFileList& list = state.ScanList;
        const auto high = static_cast<int32_t>(list.size()) - 1;
        std::vector<Job> fresh;
        while (queuedFiles < FilesAhead && scanned <= high) {
            const int32_t first = scanned;
            int32_t last = first;
            while (last < high && list[last + 1].Size == list[first].Size)
                ++last;
            scanned = last + 1;
            if (last == first || list[first].Size == 0) continue;
            auto run = std::make_unique<Run>();
            run->first = first;
            run->last = last;
            run->size = list[first].Size;
            const auto count = last - first + 1;
            run->folders.reserve(static_cast<size_t>(count));
            run->names.reserve(static_cast<size_t>(count));
            run->identities.reserve(static_cast<size_t>(count));
            for (int32_t k = first; k <= last; ++k) {
                run->folders.push_back(list[k].DirIndex);
                run->names.push_back(list[k].Name);
                run->identities.push_back({list[k].Device, list[k].Inode});
            }
            run->files.resize(static_cast<size_t>(count));
            const int32_t step = (!byteByByte && run->size <= ReadBlockSize) ? SliceFiles : count;
            for (int32_t b = 0; b < count; b += step) {
                fresh.push_back(Job{run.get(), b, std::min(count, b + step)});
                ++run->pending;
            }
            queuedFiles += count;
            runs.push_back(std::move(run));
        }
        if (fresh.empty()) return;
        {
            std::lock_guard lock(mutex);
            for (const Job& j : fresh)
                jobs.push_back(j);
        }
        for (size_t i = 0; i < fresh.size() && i < workers.size(); ++i)
            wake.notify_one();
    }

    const std::vector<TReadAheadFile>* Await(int32_t first, int32_t last, SearchObserver& observer) {
        current.reset();
        if (workers.empty()) return nullptr;
        Feed();
        if (runs.empty() || runs.front()->first != first || runs.front()->last != last) return nullptr;
        Run* run = runs.front().get();
        std::unique_lock lock(mutex);
        awaited = run;
        while (run->pending > 0) {
            if (finished.wait_for(lock, std::chrono::milliseconds(10)) == std::cv_status::timeout) {
                lock.unlock();
                observer.Yield();
                lock.lock();
            }
            if (Stopped()) break;
        }
        awaited = nullptr;
        lock.unlock();
        if (outOfMemory.load()) throw std::bad_alloc();
        if (Stopped()) return nullptr;
        current = std::move(runs.front());
        runs.pop_front();
        queuedFiles -= static_cast<int64_t>(current->files.size());
        Feed();
        if (current->handedBack.load()) return nullptr;
        return &current->files;
    }

    void Work() {
        // Allocated once: a worker that cannot get them takes no job.
        std::unique_ptr<Buffers> buffers;
        try {
            buffers = std::make_unique<Buffers>(byteByByte);
        } catch (const std::bad_alloc&) {
        }
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return quit || !jobs.empty(); });
                if (quit) return;
                job = jobs.front();
                jobs.pop_front();
            }
            if (!Stopped()) {
                try {
                    if (!buffers) throw std::bad_alloc();
                    Process(job, *buffers);
                } catch (const std::bad_alloc&) {
                    // Everything of this job is freed by now; the calling
                    // thread ends the search when it reaches the run.
                    outOfMemory.store(true);
                    halt.store(true);
                }
            }
            bool wanted = false;
            {
                std::lock_guard lock(mutex);
                wanted = --job.run->pending == 0 && job.run == awaited;
            }
            if (wanted || halt.load()) finished.notify_one();
        }
    }

    void Process(const Job& job, Buffers& buffers) {
        Run& run = *job.run;
        if (run.size <= ReadBlockSize) {
            for (int32_t i = job.begin; i < job.end; ++i)
                run.files[static_cast<size_t>(i)].Candidate = true;
            if (byteByByte && run.size * static_cast<int64_t>(run.files.size()) <= HeldRunBytes)
                CompareHeld(run, buffers);
            else if (byteByByte)
                CompareCandidates(run);
            else
                for (int32_t i = job.begin; i < job.end && !Stopped() && !run.handedBack; ++i)
                    ReadSmall(run, i, buffers);
            return;
        }
        const size_t count = run.files.size();
        bool keepOpen =
            !byteByByte && static_cast<int64_t>(count) <= std::min(OpenRunLimit, shares.perWorker);
        std::vector<platform::FileReader> open(keepOpen ? count : 0);
        std::vector<uint32_t> running(count, 0xFFFFFFFFu);
        std::vector<TStrongHash> firstStrong(byteByByte ? 0 : count);
        for (size_t i = 0; i < count && !Stopped(); ++i) {
            platform::FileReader local;
            if (!OpenFile(local, run, i) && local.OutOfHandles() && keepOpen) {
                // Give back what this run holds and go on one file at a time.
                keepOpen = false;
                open.clear();
                OpenFile(local, run, i);
            }
            if (local.OutOfHandles()) {
                run.handedBack = true;
                return;
            }
            if (!local.IsOpen()) continue;
            local.AdviseRandom();
            const int64_t n = local.Read(buffers.block.data(), static_cast<size_t>(ReadBlockSize));
            if (n != ReadBlockSize) continue;
            TReadAheadFile& r = run.files[i];
            running[i] = UpdateCrc32(buffers.block.data(), static_cast<size_t>(n), 0xFFFFFFFFu);
            r.FirstCrc = ~running[i];
            if (!byteByByte) firstStrong[i] = StrongHashOf(buffers.block.data(), static_cast<size_t>(n));
            r.FirstRead = true;
            if (keepOpen) open[i] = std::move(local);
        }
        if (Stopped()) return;
        MarkCandidates(run);
        if (byteByByte) {
            open.clear();
            CompareCandidates(run);
            return;
        }
        for (size_t i = 0; i < count && !Stopped(); ++i) {
            TReadAheadFile& r = run.files[i];
            if (!r.Candidate) {
                if (keepOpen) open[i].Close();
                continue;
            }
            platform::FileReader local;
            platform::FileReader& file = keepOpen ? open[i] : local;
            if (!keepOpen) {
                if (!OpenFile(file, run, i)) {
                    if (file.OutOfHandles()) {
                        run.handedBack = true;
                        return;
                    }
                    continue;
                }
                if (!file.Seek(ReadBlockSize)) continue;
            }
            ReadRest(file, r, running[i], firstStrong[i], run.size, buffers);
            file.Close();
        }
    }

    bool OpenFile(platform::FileReader& file, const Run& run, size_t i) {
        return folders.Open(file, static_cast<size_t>(run.folders[i]), run.names[i], run.identities[i],
                            run.size);
    }

    // A file of one block or less, read whole in one go into `to` (room for
    // size + 1 bytes); one byte more is asked for so that a file grown since
    // the walk is noticed. False when it cannot be read or its length changed;
    // out of handles, the run is handed back.
    bool ReadWhole(Run& run, size_t i, unsigned char* to) {
        const int64_t size = run.size;
        platform::FileReader file;
        if (!OpenFile(file, run, i)) {
            if (file.OutOfHandles()) run.handedBack = true;
            return false;
        }
        const size_t want = static_cast<size_t>(size) + 1;
        int64_t n = file.ReadOnce(to, want);
        if (n > 0 && n < size) {
            // Interrupted part-way: finish the usual way.
            const int64_t more = file.Read(to + n, want - static_cast<size_t>(n));
            n = more < 0 ? -1 : n + more;
        }
        return n == size;
    }

    void ReadSmall(Run& run, int32_t i, Buffers& buffers) {
        TReadAheadFile& r = run.files[static_cast<size_t>(i)];
        if (!ReadWhole(run, static_cast<size_t>(i), buffers.block.data())) return;
        r.Crc = Crc32Of(buffers.block.data(), static_cast<size_t>(run.size));
        r.Strong = StrongHashOf(buffers.block.data(), static_cast<size_t>(run.size));
        r.Read = true;
    }

    // Byte by byte for a run small enough to hold: every file is read once,
    // whole, and the contents are compared with memcmp, bucketed by checksum;
    // the classes are those of the block-by-block comparison, since each file
    // is a single block.
    void CompareHeld(Run& run, Buffers& buffers) {
        const auto size = static_cast<size_t>(run.size);
        const size_t count = run.files.size();
        buffers.held.resize(size * count + 1);
        std::vector<bool> read(count, false);
        std::vector<std::pair<uint32_t, size_t>> keys;
        for (size_t i = 0; i < count && !Stopped(); ++i) {
            // Only a file that grew writes its spare byte into the next slot,
            // and it does not count as read.
            unsigned char* at = buffers.held.data() + i * size;
            read[i] = ReadWhole(run, i, at);
            if (run.handedBack) return;
            if (read[i]) keys.emplace_back(Crc32Of(at, size), i);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<size_t> label(count, 0); // first file of the same content + 1
        std::vector<int32_t> members(count, 0);
        for (size_t a = 0; a < keys.size();) {
            size_t b = a;
            while (b + 1 < keys.size() && keys[b + 1].first == keys[a].first)
                ++b;
            for (size_t k = a; k <= b; ++k) {
                const size_t i = keys[k].second;
                for (size_t m = a; m < k && label[i] == 0; ++m) {
                    const size_t j = keys[m].second;
                    if (label[j] == j + 1 && std::memcmp(buffers.held.data() + j * size,
                                                         buffers.held.data() + i * size, size) == 0)
                        label[i] = j + 1;
                }
                if (label[i] == 0) label[i] = i + 1;
                ++members[label[i] - 1];
            }
            a = b + 1;
        }
        for (size_t i = 0; i < count; ++i)
            if (read[i] && members[label[i] - 1] > 1) run.files[i].Class = static_cast<int32_t>(label[i]);
        if (buffers.held.capacity() > LargeRead) std::vector<unsigned char>().swap(buffers.held);
    }

    // Continues both checksums after the first block, to the end of the file.
    void ReadRest(platform::FileReader& file, TReadAheadFile& r, uint32_t running, const TStrongHash& first,
                  int64_t size, Buffers& buffers) {
        file.AdviseSequential();
        file.AdviseWillNeed(ReadBlockSize, size - ReadBlockSize);
        buffers.hasher.Start(first);
        if (!FoldToEnd(file, ReadBlockSize, size, buffers.large.data(), buffers.large.size(), running,
                       buffers.hasher, halt, nullptr))
            return;
        r.Crc = ~running;
        r.Strong = buffers.hasher.Digest();
        r.Read = true;
    }

    static void MarkCandidates(Run& run) {
        std::vector<uint32_t> crcs;
        std::vector<bool> readable;
        for (const TReadAheadFile& f : run.files) {
            crcs.push_back(f.FirstCrc);
            readable.push_back(f.FirstRead);
        }
        const std::vector<bool> candidate = FirstBlockCandidates(crcs, readable);
        for (size_t i = 0; i < run.files.size(); ++i)
            run.files[i].Candidate = candidate[i];
    }

    // Opens a set's files relative to their folders, as the rest of the reads.
    class RunOpener : public TFileOpener {
      public:
        RunOpener(Impl& impl, const Run& run) : impl_(impl), run_(run) {}
        bool Open(platform::FileReader& file, const TFileCompare& entry, int64_t) override {
            return impl_.OpenFile(file, run_, static_cast<size_t>(entry.Index));
        }

      private:
        Impl& impl_;
        const Run& run_;
    };

    // Byte by byte: the candidates' content classes. The numbering is the
    // comparison's own; the grouping renumbers them in its set's order.
    void CompareCandidates(Run& run) {
        TFileCompareArr set;
        for (size_t i = 0; i < run.files.size(); ++i)
            if (run.files[i].Candidate) set.push_back(TFileCompare{static_cast<int32_t>(i), 0, {}});
        if (set.empty()) return;
        TCompareLimits limits;
        limits.Handles = static_cast<size_t>(shares.perWorker);
        limits.HeldBytes = CompareMemory;
        limits.WaitForHandles = false;
        RunOpener opener(*this, run);
        SearchObserver quiet;
        if (CompareFilesByContent(set, run.size, halt, quiet, limits, &opener) ==
            TCompareOutcome::OutOfHandles) {
            run.handedBack = true;
            return;
        }
        for (const TFileCompare& e : set)
            run.files[static_cast<size_t>(e.Index)].Class = e.Group;
    }

    TCompareLimits OwnLimits() const {
        TCompareLimits limits;
        limits.Handles = static_cast<size_t>(
            workers.empty() ? std::max<int64_t>(1, shares.perWorker + shares.own) : shares.own);
        limits.HeldBytes = CompareMemory;
        return limits;
    }

    const TSearchState& state;
    const bool byteByByte;
    const std::atomic<bool>& stopped;
    // Ends the workers' reading: a worker ran out of memory, or the search is
    // over (a stop reaches them through it, as the search unwinds).
    std::atomic<bool> halt{false};
    std::atomic<bool> outOfMemory{false};
    const HandleShares shares;
    platform::FolderHandles folders; // a copy of PathList, for the workers

    // Calling thread only.
    int32_t scanned = 0;
    int64_t queuedFiles = 0;
    std::deque<std::unique_ptr<Run>> runs;
    std::unique_ptr<Run> current;

    std::mutex mutex;
    std::condition_variable wake;     // workers: a job or quit
    std::condition_variable finished; // calling thread: a job is done
    std::deque<Job> jobs;
    Run* awaited = nullptr; // the run the calling thread waits for
    bool quit = false;
    std::vector<std::thread> workers;
};

ReadAhead::ReadAhead(const TSearchState& state, bool compareMode, const std::atomic<bool>& stopped)
    : impl_(std::make_unique<Impl>(state, compareMode, stopped)) {}

ReadAhead::~ReadAhead() = default;

const std::vector<TReadAheadFile>* ReadAhead::Await(int32_t first, int32_t last, SearchObserver& observer) {
    return impl_->Await(first, last, observer);
}

TCompareLimits ReadAhead::OwnLimits() const {
    return impl_->OwnLimits();
}

} // namespace quorvel
