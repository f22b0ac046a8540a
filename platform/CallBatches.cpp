// Batches of calls: through io_uring where the kernel takes it, one call at a
// time where it does not. A thread keeps one ring for all its batches.
#include "platform/SystemCalls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <liburing.h>
#include <mutex>
#include <pthread.h>

namespace quorvel::platform {

namespace {

// calls[0, count) one after the other through `open`, `read` and `close`.
template <class Open, class Read, class Close>
void OneByOne(BatchCall* calls, size_t count, Open open, Read read, Close close) {
    for (size_t i = 0; i < count; ++i) {
        BatchCall& c = calls[i];
        int64_t r = 0;
        switch (c.What) {
        case BatchCall::Kind::Open:
            r = open(c.Fd, c.Path, c.Flags, 0);
            break;
        case BatchCall::Kind::ReadAt:
            r = read(c.Fd, c.Buffer, c.Count, c.Offset);
            break;
        case BatchCall::Kind::Close:
            r = close(c.Fd);
            break;
        }
        c.Result = r < 0 ? -errno : r;
    }
}

} // namespace

void SystemCalls::RunBatch(BatchCall* calls, size_t count) {
    OneByOne(
        calls, count,
        [this](int folder, const char* path, int flags, mode_t mode) {
            return OpenAt(folder, path, flags, mode);
        },
        [this](int fd, void* buffer, size_t n, off_t offset) { return ReadAt(fd, buffer, n, offset); },
        [this](int fd) { return Close(fd); });
}

namespace {

// ThreadSanitizer follows descriptors through the calls it intercepts and
// cannot see those a ring opens and closes: a number reused by another
// thread reads as a race. Its builds make the calls one at a time.
#if defined(__SANITIZE_THREAD__)
constexpr bool RingsUsable = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool RingsUsable = false;
#else
constexpr bool RingsUsable = true;
#endif
#else
constexpr bool RingsUsable = true;
#endif

// Bumped in the child of a fork: a ring made before is the parent's.
std::atomic<unsigned> Forks{0};

class Ring {
  public:
    ~Ring() { Drop(); }

    // False when this thread has no ring: the kernel refused one.
    bool Ready() {
        if (ready_ && generation_ != Forks.load(std::memory_order_relaxed)) Drop();
        if (ready_ || refused_) return ready_;
        static std::once_flag watch;
        std::call_once(watch, [] { pthread_atfork(nullptr, nullptr, [] { Forks.fetch_add(1); }); });
        generation_ = Forks.load(std::memory_order_relaxed);
        // Every call of a batch goes to the kernel even when one fails early.
        int e = io_uring_queue_init(Entries, &ring_, IORING_SETUP_SUBMIT_ALL);
        if (e == -EINVAL) e = io_uring_queue_init(Entries, &ring_, 0);
        if (e < 0) {
            refused_ = true;
            return false;
        }
        ready_ = true;
        return true;
    }

    // Runs calls[0, count) (at most Entries) and returns how many went to the
    // kernel, the first ones; `done` tells which of them came back.
    size_t Run(BatchCall* calls, size_t count, bool* done) {
        for (size_t i = 0; i < count; ++i) {
            io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
            BatchCall& c = calls[i];
            switch (c.What) {
            case BatchCall::Kind::Open:
                io_uring_prep_openat(sqe, c.Fd, c.Path, c.Flags, 0);
                break;
            case BatchCall::Kind::ReadAt:
                io_uring_prep_read(sqe, c.Fd, c.Buffer, static_cast<unsigned>(c.Count),
                                   static_cast<uint64_t>(c.Offset));
                break;
            case BatchCall::Kind::Close:
                io_uring_prep_close(sqe, c.Fd);
                break;
            }
            io_uring_sqe_set_data64(sqe, i);
            done[i] = false;
        }
        int submitted = 0;
        do
            submitted = io_uring_submit(&ring_);
        while (submitted == -EINTR);
        for (int got = 0; got < submitted;) {
            io_uring_cqe* cqe = nullptr;
            const int e = io_uring_wait_cqe(&ring_, &cqe);
            if (e == -EINTR) continue;
            if (e < 0) break;
            const size_t i = static_cast<size_t>(io_uring_cqe_get_data64(cqe));
            calls[i].Result = cqe->res;
            done[i] = true;
            io_uring_cqe_seen(&ring_, cqe);
            ++got;
        }
        // Calls the kernel did not take would go with the next batch: the
        // ring goes instead.
        if (submitted < static_cast<int>(count) ||
            std::count(done, done + count, true) != static_cast<std::ptrdiff_t>(count)) {
            Drop();
            refused_ = true;
        }
        return submitted < 0 ? 0 : static_cast<size_t>(submitted);
    }

    static constexpr size_t Entries = 64;

  private:
    void Drop() {
        if (ready_) io_uring_queue_exit(&ring_);
        ready_ = false;
    }

    io_uring ring_{};
    bool ready_ = false;
    bool refused_ = false;
    unsigned generation_ = 0;
};

thread_local Ring ThreadRing;

} // namespace

void PosixSystemCalls::RunBatch(BatchCall* calls, size_t count) {
    // This set's own calls: a set derived from it has checked the batch already.
    const auto oneByOne = [this](BatchCall* from, size_t n) {
        OneByOne(
            from, n,
            [this](int folder, const char* path, int flags, mode_t mode) {
                return PosixSystemCalls::OpenAt(folder, path, flags, mode);
            },
            [this](int fd, void* buffer, size_t k, off_t offset) {
                return PosixSystemCalls::ReadAt(fd, buffer, k, offset);
            },
            [this](int fd) { return PosixSystemCalls::Close(fd); });
    };
    if (!RingsUsable || !rings_ || count < 2 || !ThreadRing.Ready()) {
        oneByOne(calls, count);
        return;
    }
    bool done[Ring::Entries];
    for (size_t at = 0; at < count; at += Ring::Entries) {
        const size_t n = std::min(Ring::Entries, count - at);
        if (!ThreadRing.Ready()) {
            oneByOne(calls + at, count - at);
            return;
        }
        const size_t taken = ThreadRing.Run(calls + at, n, done);
        for (size_t i = 0; i < n; ++i) {
            if (done[i]) continue;
            // A call the kernel took and never answered is not made again:
            // a second close could close a descriptor another thread has
            // been given since.
            if (i < taken)
                calls[at + i].Result = -EIO;
            else
                oneByOne(calls + at + i, 1);
        }
    }
}

} // namespace quorvel::platform
