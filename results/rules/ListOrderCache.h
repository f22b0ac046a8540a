// The costly part of sorting the results list, done once per list and in the
// background once its rows are shown: every record's rank in the name, folder
// and date columns (collating each name and folder once), and from them the
// order of the records for each of those columns, both ways. A click on a
// header then only copies an order. The names are prepared for the filter
// too (FoldedNames). What is prepared is kept with the list's
// generation (TSearchState::ListGeneration) it was made from, so a list that
// changed since is never shown in an order made for another.
//
// Threading: the calls come from the UI thread; the work runs on one thread
// of its own over copies of what it reads, so the list may change meanwhile.
#pragma once

#include "engine/DuplicateTypes.h"
#include "results/rules/ListFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

namespace quorvel {

class ListOrderCache {
  public:
    ListOrderCache() = default;
    ListOrderCache(const ListOrderCache&) = delete;
    ListOrderCache& operator=(const ListOrderCache&) = delete;
    ~ListOrderCache(); // stops the work still running and waits for it

    // Starts preparing the orders of the list as it is now.
    void Prepare(const TSearchState& state);

    // Right after RemoveDeletedFiles (ViewList as it leaves it), which went
    // from generation `before` to the state's now: the name ranks, folders
    // and dates taken from the list before are carried over to the records
    // kept (a removal keeps the order of the rest), and the orders are
    // prepared afresh; without those of `before` everything is.
    void FollowRemoval(uint64_t before, std::vector<int32_t> keptRecords, const TSearchState& state);

    // Rebuilds ViewList exactly as quorvel::SortView(state, column,
    // ascending) does, from the order prepared for this list (waiting for it
    // while it is being made); when none was, the list is prepared first.
    void SortView(TSearchState& state, int column, bool ascending);

    // The name ranks of this list (NameRanks(state)), prepared or made now.
    const std::vector<uint32_t>& NameRanks(const TSearchState& state);

    // The names of this list prepared for the filter (first for a new list,
    // after the orders when carried over by a removal); null while they are
    // not ready: the filter never waits for them.
    const FoldedNames* Folded(const TSearchState& state) const;

  private:
    // name, folder, date; ascending then descending.
    static constexpr size_t Orders = 6;
    struct Inputs;
    bool Fresh(const TSearchState& state) const;
    // Hands what was taken from the list to a new worker.
    void Start(const TSearchState& state, Inputs in);
    void Retire();

    bool started_ = false;
    uint64_t generation_ = 0;
    size_t records_ = 0;
    std::vector<int32_t> groups_; // each record's group, for the bands
    // PathList as the worker took it: a removal leaves it as it was, so the
    // next worker shares it instead of copying it again.
    std::shared_ptr<const TStringArr> paths_;
    // Each record's DirIndex and FileDate, as the worker took them.
    struct Columns {
        std::vector<int32_t> Dirs;
        std::vector<int32_t> Dates;
    };
    std::shared_future<Columns> columns_;
    std::shared_future<std::vector<uint32_t>> nameRanks_;
    std::array<std::shared_future<std::vector<int32_t>>, Orders> orders_;
    std::shared_future<FoldedNames> folded_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::future<void> worker_;
    // Workers of lists gone by, told to stop; a future of std::async waits
    // for its thread when destroyed, so they are kept until done.
    std::vector<std::future<void>> retired_;
};

} // namespace quorvel
