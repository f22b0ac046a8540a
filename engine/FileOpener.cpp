/*
 * Opens one file of a set, retrying while the process is out of file handles. OpenFile returns No
 * on any failure other than running out of handles, lets giveBack free one of the reader's own
 * handles first, and only then asks the opener's NoHandle; WaitForHandle gives that answer for the
 * search's thread.
 */
#include "engine/FileOpener.h"

#include <chrono>
#include <thread>

namespace quorvel {

namespace {

// What the search's thread waits for belongs to other parts of the process,
// which give it back soon.
constexpr int HandleWaitMs = 1;
constexpr int HandleWaitTries = 10000;

} // namespace

TNoHandle WaitForHandle(int tries, const std::atomic<bool>& stopped, SearchObserver& observer) {
    // Tries 1 to 10000 each sleep 1 ms, so about ten seconds pass before try 10001 skips the file.
    if (tries > HandleWaitTries) return TNoHandle::SkipFile;
    observer.Yield();
    if (stopped.load()) return TNoHandle::SkipFile;
    std::this_thread::sleep_for(std::chrono::milliseconds(HandleWaitMs));
    return TNoHandle::Retry;
}

bool SetOpener::Open(platform::FileReader& file, size_t index) {
    const TFileCompare& entry = set_[index];
    return file.Open(entry.Path, platform::FileIdentity{entry.Device, entry.Inode}, size_);
}

TOpened OpenFile(TFileOpener& opener, platform::FileReader& file, size_t index,
                 const std::function<bool()>& giveBack) {
    for (int tries = 1;; ++tries) {
        if (opener.Open(file, index)) return TOpened::Yes;
        if (!file.OutOfHandles()) return TOpened::No;
        if (giveBack && giveBack()) {
            // The loop's ++tries makes the next failure count as 1 again, so a handle given back
            // restarts the wait.
            tries = 0;
            continue;
        }
        switch (opener.NoHandle(tries)) {
        case TNoHandle::Retry:
            // This break leaves only the switch, so the loop calls Open again.
            break;
        case TNoHandle::SkipFile:
            return TOpened::No;
        case TNoHandle::HandBack:
            return TOpened::HandedBack;
        }
    }
}

} // namespace quorvel
