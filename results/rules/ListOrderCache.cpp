// One worker per list prepares, in the order a click most likely wants them,
// the name ranks and then the six orders, each handed over by a promise of its
// own: a click made at once waits only for the order it shows.
#include "results/rules/ListOrderCache.h"

#include "engine/SortProcedures.h"
#include "results/rules/ViewOrder.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

namespace {

// The order's place in ListOrderCache's six, or -1 for a column that needs none.
int SlotOf(int column, bool ascending) {
    const int base = column == ListColName ? 0 : column == ListColPath ? 2 : column == ListColDate ? 4 : -1;
    return base < 0 ? -1 : base + (ascending ? 0 : 1);
}

// What the worker reads, copied from the list, so that the list may change meanwhile.
struct Inputs {
    std::string nameBytes; // the names one after another, when they are still to be ranked
    std::vector<size_t> nameEnds;
    std::vector<uint32_t> nameRanks; // or their ranks, carried over
    TStringArr paths;
    std::vector<int32_t> dirs;
    std::vector<int32_t> dates;
};

std::vector<uint32_t> RankNames(const Inputs& in) {
    std::vector<std::string_view> names;
    names.reserve(in.nameEnds.size());
    size_t begin = 0;
    for (const size_t end : in.nameEnds) {
        names.emplace_back(in.nameBytes.data() + begin, end - begin);
        begin = end;
    }
    return TextRanks(names);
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
    Start(state, {});
}

void ListOrderCache::Start(const TSearchState& state, std::vector<uint32_t> nameRanks) {
    Retire();
    Inputs in;
    in.paths = state.PathList;
    const size_t count = state.DupList.size();
    const bool rankNames = nameRanks.size() != count;
    if (rankNames) {
        size_t total = 0;
        for (const TFileInfoType& file : state.DupList)
            total += file.Name.size();
        in.nameBytes.reserve(total);
        in.nameEnds.reserve(count);
    }
    in.dirs.reserve(count);
    in.dates.reserve(count);
    groups_.clear();
    groups_.reserve(count);
    for (const TFileInfoType& file : state.DupList) {
        if (rankNames) {
            in.nameBytes += file.Name;
            in.nameEnds.push_back(in.nameBytes.size());
        }
        in.dirs.push_back(file.DirIndex);
        in.dates.push_back(file.FileDate);
        groups_.push_back(file.Group);
    }
    if (!rankNames) in.nameRanks = std::move(nameRanks);

    std::promise<std::vector<uint32_t>> ranked;
    nameRanks_ = ranked.get_future().share();
    std::array<std::promise<std::vector<int32_t>>, Orders> sorted;
    for (int slot = 0; slot < Orders; ++slot)
        orders_[static_cast<size_t>(slot)] = sorted[static_cast<size_t>(slot)].get_future().share();
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    worker_ = std::async(std::launch::async, [in = std::move(in), cancel = cancel_, ranked = std::move(ranked),
                                              sorted = std::move(sorted)]() mutable {
        try {
            std::vector<uint32_t> names =
                in.nameRanks.size() == in.dirs.size() ? std::move(in.nameRanks) : RankNames(in);
            ranked.set_value(names);
            std::vector<uint32_t> ranks = std::move(names);
            for (int slot = 0; slot < Orders && !cancel->load(); ++slot) {
                if (slot == 2) ranks = FolderRanks(in.paths, in.dirs);
                if (slot == 4) ranks = DateRanks(in.dates);
                sorted[static_cast<size_t>(slot)].set_value(SortedRecords(ranks, slot % 2 == 0));
            }
        } catch (...) {
            // Out of memory: whoever waits sorts for itself (SortView).
        }
        // Promises left without a value answer their futures with an error.
    });
    started_ = true;
    generation_ = state.ListGeneration;
    records_ = count;
}

void ListOrderCache::FollowRemoval(uint64_t before, const std::vector<int32_t>& keptRecords,
                                   const TSearchState& state) {
    std::vector<uint32_t> ranks;
    if (started_ && generation_ == before && keptRecords.size() == state.DupList.size()) {
        try {
            const std::vector<uint32_t>& old = nameRanks_.get();
            ranks.reserve(keptRecords.size());
            for (const int32_t record : keptRecords) {
                if (record < 0 || static_cast<size_t>(record) >= old.size()) {
                    ranks.clear();
                    break;
                }
                ranks.push_back(old[static_cast<size_t>(record)]);
            }
        } catch (const std::exception&) {
            ranks.clear();
        }
    }
    Start(state, std::move(ranks));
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
    } catch (const std::exception&) {
        // The worker ran out of memory: the next click prepares again.
        started_ = false;
        quorvel::SortView(state, column, ascending);
    }
}

const std::vector<uint32_t>& ListOrderCache::NameRanks(const TSearchState& state) {
    if (!Fresh(state)) Prepare(state);
    return nameRanks_.get();
}

} // namespace quorvel
