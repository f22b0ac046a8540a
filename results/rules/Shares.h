// Work over a long list split between the cores: one share per core, each a
// range of its own, the last on the calling thread. A list is split only when
// it is long enough for a thread to pay for itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvel {

// A list of records shorter than this is worked on one thread.
inline constexpr size_t SharedRecords = 100000;

// How many shares InShares makes of `count`.
inline size_t ShareCount(size_t count, size_t least) {
    return count < least ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

// Calls work(share, first, last) for the shares of [0, count), at once, and
// returns when all are done; a count below `least` is one share. The shares
// must touch no common data but what they only read.
template <class Work> void InShares(size_t count, size_t least, Work work) {
    const size_t shares = ShareCount(count, least);
    const size_t each = (count + shares - 1) / shares;
    std::vector<std::thread> threads;
    for (size_t share = 0; share + 1 < shares; ++share)
        threads.emplace_back([&work, share, each, count] {
            work(share, std::min(count, share * each), std::min(count, (share + 1) * each));
        });
    work(shares - 1, std::min(count, (shares - 1) * each), count);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace quorvel
