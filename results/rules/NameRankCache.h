// The costly half of the name sort, collating every name, done once per list
// and in the background after a search: a click on the name header then only
// sorts numbers. The ranks are kept with a fingerprint of the names they were
// made from, so a list whose names changed since is never sorted by stale ranks.
#pragma once

#include "engine/DuplicateTypes.h"

#include <array>
#include <cstdint>
#include <future>
#include <vector>

namespace quorvel {

using NameFingerprint = std::array<uint64_t, 2>;

// Identifies DupList's names in order (a 128-bit hash of each name and its length).
NameFingerprint FingerprintOfNames(const TSearchState& state);

// TextRanks of DupList's names, indexed like DupList.
std::vector<uint32_t> NameRanks(const TSearchState& state);

class NameRankCache {
public:
    NameRankCache() = default;
    NameRankCache(const NameRankCache&) = delete;
    NameRankCache& operator=(const NameRankCache&) = delete;
    ~NameRankCache(); // waits for a ranking still running

    // Starts ranking a copy of DupList's names on a thread of its own, so the
    // list may change meanwhile. Waits first for a ranking still running.
    void Prepare(const TSearchState& state);

    // After RemoveDeletedFiles: ranks made from the names before (`before`)
    // are carried over to the records kept, as a removal keeps the order of
    // the rest; otherwise the list is prepared afresh.
    void FollowRemoval(const NameFingerprint& before, const std::vector<int32_t>& keptRecords,
                       const TSearchState& state);

    // The ranks of DupList's names as they are now: the prepared ones when
    // they were made from the same names (waiting for them if they are not
    // done), otherwise ranked here and kept.
    const std::vector<uint32_t>& Ranks(const TSearchState& state);

private:
    struct Ranking {
        NameFingerprint names{};
        std::vector<uint32_t> ranks;
    };
    void Collect();

    std::future<Ranking> pending_;
    Ranking ready_;
    bool haveReady_ = false;
};

} // namespace quorvel
