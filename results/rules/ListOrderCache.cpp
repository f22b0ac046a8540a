// One worker per list prepares, in the order a click most likely wants them,
// the name ranks and then the six orders, each handed over by a promise of its
// own: a click made at once waits only for the order it shows.
#include "results/rules/ListOrderCache.h"

#include "engine/SortProcedures.h"
#include "results/rules/ViewOrder.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

// What the worker reads, so that the list may change meanwhile: taken from
// the list, or, after a removal, what the worker before took, for the
// records kept.
struct ListOrderCache::Inputs {
    std::string nameBytes; // the names one after another
    std::vector<size_t> nameEnds;
    Columns columns;
    std::vector<int32_t> kept; // not empty: carried over from the list before
    std::shared_future<std::vector<uint32_t>> keptRanks;
    std::shared_future<Columns> keptColumns;
    std::shared_future<FoldedNames> keptFolded;
    std::shared_ptr<const TStringArr> paths;
};

namespace {

// The order's place in ListOrderCache's six, or -1 for a column that needs none.
int SlotOf(int column, bool ascending) {
    const int base = column == ListColName ? 0 : column == ListColPath ? 2 : column == ListColDate ? 4 : -1;
    return base < 0 ? -1 : base + (ascending ? 0 : 1);
}

std::vector<uint32_t> RankNames(const std::string& bytes, const std::vector<size_t>& ends) {
    std::vector<std::string_view> names;
    names.reserve(ends.size());
    size_t begin = 0;
    for (const size_t end : ends) {
        names.emplace_back(bytes.data() + begin, end - begin);
        begin = end;
    }
    return TextRanks(names);
}

// column[records[i]] for each i (records FollowRemoval checked).
template <class T> std::vector<T> Pick(const std::vector<T>& column, const std::vector<int32_t>& records) {
    std::vector<T> out;
    out.reserve(records.size());
    for (const int32_t record : records)
        out.push_back(column[static_cast<size_t>(record)]);
    return out;
}

} // namespace

ListOrderCache::~ListOrderCache() {
    Retire();
}

void ListOrderCache::Retire() {
    if (worker_.valid()) {
        cancel_->store(true);
        retired_.push_back(std::move(worker_));
    }
    std::erase_if(retired_, [](const std::future<void>& done) {
        return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

bool ListOrderCache::Fresh(const TSearchState& state) const {
    return started_ && generation_ == state.ListGeneration && records_ == state.DupList.size();
}

void ListOrderCache::Prepare(const TSearchState& state) {
    const size_t count = state.DupList.size();
    Inputs in;
    size_t total = 0;
    for (const TFileInfoType& file : state.DupList)
        total += file.Name.size();
    in.nameBytes.reserve(total);
    in.nameEnds.reserve(count);
    in.columns.Dirs.reserve(count);
    in.columns.Dates.reserve(count);
    groups_.clear();
    groups_.reserve(count);
    for (const TFileInfoType& file : state.DupList) {
        in.nameBytes += file.Name;
        in.nameEnds.push_back(in.nameBytes.size());
        in.columns.Dirs.push_back(file.DirIndex);
        in.columns.Dates.push_back(file.FileDate);
        groups_.push_back(file.Group);
    }
    paths_ = std::make_shared<const TStringArr>(state.PathList);
    Start(state, std::move(in));
}

void ListOrderCache::FollowRemoval(uint64_t before, std::vector<int32_t> keptRecords,
                                   const TSearchState& state) {
    // The records kept bring their name ranks, folders and dates along, picked
    // by the worker, so the list itself is not read again; their groups were
    // renumbered, and RemoveDeletedFiles left them in ViewList.
    const bool carried =
        started_ && paths_ && generation_ == before && !keptRecords.empty() &&
        keptRecords.size() == state.DupList.size() && state.ViewList.size() == state.DupList.size() &&
        std::all_of(keptRecords.begin(), keptRecords.end(),
                    [this](int32_t record) { return record >= 0 && static_cast<size_t>(record) < records_; });
    if (!carried) {
        Prepare(state);
        return;
    }
    Inputs in;
    in.kept = std::move(keptRecords);
    in.keptRanks = nameRanks_;
    in.keptColumns = columns_;
    in.keptFolded = folded_;
    groups_.clear();
    groups_.reserve(state.ViewList.size());
    for (const TSortEntry& entry : state.ViewList)
        groups_.push_back(entry.Band);
    Start(state, std::move(in));
}

void ListOrderCache::Start(const TSearchState& state, Inputs in) {
    Retire();
    in.paths = paths_;
    std::promise<Columns> taken;
    columns_ = taken.get_future().share();
    std::promise<std::vector<uint32_t>> ranked;
    nameRanks_ = ranked.get_future().share();
    std::array<std::promise<std::vector<int32_t>>, Orders> sorted;
    for (size_t slot = 0; slot < Orders; ++slot)
        orders_[slot] = sorted[slot].get_future().share();
    std::promise<FoldedNames> folded;
    folded_ = folded.get_future().share();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    worker_ = std::async(std::launch::async, [in = std::move(in), cancel = cancel_, taken = std::move(taken),
                                              ranked = std::move(ranked), sorted = std::move(sorted),
                                              folded = std::move(folded)]() mutable {
        try {
            std::vector<uint32_t> ranks;
            if (in.kept.empty()) {
                // First: quick beside the collation, and ready for a removal
                // to carry over even if this worker is told to stop.
                folded.set_value(FoldNames(in.nameBytes, in.nameEnds));
                ranks = RankNames(in.nameBytes, in.nameEnds);
            } else {
                const Columns& before = in.keptColumns.get();
                ranks = Pick(in.keptRanks.get(), in.kept);
                in.columns.Dirs = Pick(before.Dirs, in.kept);
                in.columns.Dates = Pick(before.Dates, in.kept);
            }
            taken.set_value(in.columns);
            ranked.set_value(ranks);
            for (size_t slot = 0; slot < Orders && !cancel->load(); ++slot) {
                if (slot == 2) ranks = FolderRanks(*in.paths, in.columns.Dirs);
                if (slot == 4) ranks = DateRanks(in.columns.Dates);
                sorted[slot].set_value(SortedRecords(ranks, slot % 2 == 0));
            }
            // Even when told to stop: the next removal's worker carries these over.
            if (!in.kept.empty()) folded.set_value(PickFoldedNames(in.keptFolded.get(), in.kept));
        } catch (...) {
            // Out of memory, or the worker before failed: whoever waits for
            // what was not made sorts for itself (SortView).
        }
        // Promises left without a value answer their futures with an error.
    });
    started_ = true;
    generation_ = state.ListGeneration;
    records_ = groups_.size();
}

void ListOrderCache::SortView(TSearchState& state, int column, bool ascending) {
    const int slot = SlotOf(column, ascending);
    if (slot < 0) {
        quorvel::SortView(state, column, ascending);
        return;
    }
    if (!Fresh(state)) Prepare(state);
    try {
        ShowRecords(state, orders_[static_cast<size_t>(slot)].get(), groups_);
    } catch (const std::future_error&) {
        // The worker ran out of memory: the next click prepares again.
        started_ = false;
        quorvel::SortView(state, column, ascending);
    }
}

const FoldedNames* ListOrderCache::Folded(const TSearchState& state) const {
    if (!Fresh(state) || !folded_.valid() ||
        folded_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    try {
        return &folded_.get();
    } catch (const std::future_error&) {
        return nullptr; // the worker stopped or ran out of memory before
    }
}

const std::vector<uint32_t>& ListOrderCache::NameRanks(const TSearchState& state) {
    if (!Fresh(state)) Prepare(state);
    return nameRanks_.get();
}

} // namespace quorvel
