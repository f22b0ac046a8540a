/*
 * Ranks DupList's names by TextRanks on a thread of its own and keeps the ranks with a 128-bit
 * XXH3 fingerprint of the names they came from. Prepare copies the names into one owned buffer
 * before starting the thread. Collect moves a finished ranking into ready_. Ranks hands out ready_
 * only when its fingerprint and size match the list now, and ranks on the spot otherwise.
 * FollowRemoval reindexes ready ranks by the kept records instead of collating again.
 */
#include "results/rules/NameRankCache.h"

#include "engine/SortProcedures.h"

#include <string>
#include <string_view>
#include <utility>

#include <xxhash.h>

namespace quorvel {

namespace {

template <typename Items, typename NameOf>
NameFingerprint Fingerprint(const Items& items, NameOf nameOf) {
    XXH3_state_t* hash = XXH3_createState();
    XXH3_128bits_reset(hash);
    for (const auto& item : items) {
        const std::string_view name = nameOf(item);
        // The length keeps "ab","c" apart from "a","bc".
        const uint64_t length = name.size();
        XXH3_128bits_update(hash, &length, sizeof length);
        XXH3_128bits_update(hash, name.data(), name.size());
    }
    const XXH128_hash_t sum = XXH3_128bits_digest(hash);
    XXH3_freeState(hash);
    return {sum.low64, sum.high64};
}

std::vector<std::string_view> NameViews(const TSearchState& state) {
    std::vector<std::string_view> names;
    names.reserve(state.DupList.size());
    for (const TFileInfoType& file : state.DupList)
        names.emplace_back(file.Name);
    return names;
}

} // namespace

NameFingerprint FingerprintOfNames(const TSearchState& state) {
    return Fingerprint(state.DupList, [](const TFileInfoType& file) { return std::string_view(file.Name); });
}

std::vector<uint32_t> NameRanks(const TSearchState& state) {
    return TextRanks(NameViews(state));
}

NameRankCache::~NameRankCache() {
    if (pending_.valid()) pending_.wait();
}

void NameRankCache::Prepare(const TSearchState& state) {
    // Collect first: it waits for a ranking still running and keeps its result before pending_ is
    // replaced.
    Collect();
    // One block of bytes and the ends of the names: a copy the thread owns.
    std::string bytes;
    std::vector<size_t> ends;
    ends.reserve(state.DupList.size());
    size_t total = 0;
    for (const TFileInfoType& file : state.DupList)
        total += file.Name.size();
    bytes.reserve(total);
    for (const TFileInfoType& file : state.DupList) {
        bytes += file.Name;
        ends.push_back(bytes.size());
    }
    // The views built inside point into the captured bytes, which live as long as the task.
    pending_ = std::async(std::launch::async, [bytes = std::move(bytes), ends = std::move(ends)] {
        std::vector<std::string_view> names;
        names.reserve(ends.size());
        size_t begin = 0;
        for (size_t end : ends) {
            names.emplace_back(bytes.data() + begin, end - begin);
            begin = end;
        }
        // Hashing the same lengths and bytes in the same order, this fingerprint equals
        // FingerprintOfNames of those names.
        return Ranking{Fingerprint(names, [](std::string_view name) { return name; }), TextRanks(names)};
    });
}

void NameRankCache::FollowRemoval(const NameFingerprint& before, const std::vector<int32_t>& keptRecords,
                                  const TSearchState& state) {
    Collect();
    // Carried over only when ready ranks exist, were made from exactly the names before, and one
    // record is kept per list entry.
    if (!haveReady_ || ready_.names != before || keptRecords.size() != state.DupList.size()) {
        Prepare(state);
        return;
    }
    std::vector<uint32_t> ranks;
    ranks.reserve(keptRecords.size());
    for (int32_t record : keptRecords)
        ranks.push_back(ready_.ranks[static_cast<size_t>(record)]);
    // Fingerprinted from the list as it is now, so the next Ranks call finds a match.
    ready_ = Ranking{FingerprintOfNames(state), std::move(ranks)};
}

void NameRankCache::Collect() {
    if (!pending_.valid()) return;
    // get blocks until the thread is done and leaves pending_ invalid, so each ranking is
    // collected once.
    ready_ = pending_.get();
    haveReady_ = true;
}

const std::vector<uint32_t>& NameRankCache::Ranks(const TSearchState& state) {
    Collect();
    const NameFingerprint now = FingerprintOfNames(state);
    if (!haveReady_ || ready_.names != now || ready_.ranks.size() != state.DupList.size()) {
        ready_ = Ranking{now, NameRanks(state)};
        haveReady_ = true;
    }
    return ready_.ranks;
}

} // namespace quorvel
