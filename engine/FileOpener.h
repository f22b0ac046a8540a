// How the reading of a set of equal-size files opens them, and what it does
// when the process has no file handle left.
//
// Out of handles, a reader first gives back handles of its own (files it
// keeps open between steps). When it has none left, its opener decides: a
// worker thread gives the whole set back to the search's thread (it never
// waits for handles others hold, so the workers cannot wait on each other);
// the search's thread waits a moment for the rest of the process to close
// some, yielding meanwhile, and after a long while counts the file as
// unreadable.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"
#include "platform/FileReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace quorvel {

enum class TNoHandle {
    Retry,    // a handle may be free now: try again
    SkipFile, // give the file up: it counts as unreadable
    HandBack, // give the whole set up: another thread reads it
};

class TFileOpener {
  public:
    virtual ~TFileOpener() = default;
    // One attempt at opening file `index` of the set as the walk saw it.
    virtual bool Open(platform::FileReader& file, size_t index) = 0;
    // Open ran out of handles `tries` times in a row (from 1) and the reader
    // has none of its own left to give back.
    virtual TNoHandle NoHandle(int tries) = 0;
    // The reader starts on the checksums of file `index` (the status names it).
    virtual void Reading(size_t /*index*/) {}
    // Where file `index` opens from, so that it may be opened beside others
    // (platform::ReadWholeFiles); false: only Open opens it.
    virtual bool Place(size_t /*index*/, platform::OpenPlace& /*place*/,
                       platform::FileIdentity& /*identity*/) {
        return false;
    }
};

// The search's own thread out of handles: yields, pauses and retries; gives
// the file up after a stop or when no handle came free for about ten seconds.
TNoHandle WaitForHandle(int tries, const std::atomic<bool>& stopped, SearchObserver& observer);

// Opens the entries of a byte-by-byte set by their paths, as the walk saw
// them, waiting for handles as the search's thread does.
class SetOpener : public TFileOpener {
  public:
    SetOpener(const TFileCompareArr& set, int64_t size, const std::atomic<bool>& stopped,
              SearchObserver& observer)
        : set_(set), size_(size), stopped_(stopped), observer_(observer) {}
    bool Open(platform::FileReader& file, size_t index) override;
    TNoHandle NoHandle(int tries) override { return WaitForHandle(tries, stopped_, observer_); }

  private:
    const TFileCompareArr& set_;
    const int64_t size_;
    const std::atomic<bool>& stopped_;
    SearchObserver& observer_;
};

enum class TOpened { Yes, No, HandedBack };

// Opens file `index` through `opener`. Out of handles, `giveBack` (when set)
// is asked first to close one of the reader's own files (true when it did);
// then the opener decides. No means the file is unreadable (or a stop came).
TOpened OpenFile(TFileOpener& opener, platform::FileReader& file, size_t index,
                 const std::function<bool()>& giveBack = {});

} // namespace quorvel
