#include "results/rules/ViewOrder.h"

#include "engine/SortProcedures.h"
#include "results/rules/NameRankCache.h"

#include <string_view>
#include <vector>

namespace quorvel {

namespace {

void FillListOrder(TSearchState& state, bool reversed) {
    const int32_t count = static_cast<int32_t>(state.DupList.size());
    state.ViewList.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = reversed ? count - 1 - i : i;
        state.ViewList[static_cast<size_t>(row)] = TSortEntry{i, state.DupList[static_cast<size_t>(i)].Group};
    }
}

std::vector<uint32_t> FolderRanks(const TSearchState& state) {
    // The folders are ranked once each; a record out of PathList's range sorts
    // as an empty folder text, as CompareByPath reads it.
    std::vector<std::string_view> folders(state.PathList.begin(), state.PathList.end());
    folders.emplace_back();
    const std::vector<uint32_t> folderRank = TextRanks(folders);
    const size_t none = state.PathList.size();
    std::vector<uint32_t> ranks;
    ranks.reserve(state.DupList.size());
    for (const TFileInfoType& file : state.DupList) {
        const bool listed = file.DirIndex >= 0 && static_cast<size_t>(file.DirIndex) < none;
        ranks.push_back(folderRank[listed ? static_cast<size_t>(file.DirIndex) : none]);
    }
    return ranks;
}

std::vector<uint32_t> DateRanks(const TSearchState& state) {
    std::vector<uint32_t> ranks;
    ranks.reserve(state.DupList.size());
    // Flipping the sign bit keeps the order of the signed dates.
    for (const TFileInfoType& file : state.DupList)
        ranks.push_back(static_cast<uint32_t>(file.FileDate) ^ 0x80000000u);
    return ranks;
}

} // namespace

void ResetViewList(TSearchState& state) {
    FillListOrder(state, false);
}

void SortView(TSearchState& state, int column, bool ascending, const std::vector<uint32_t>* nameRanks) {
    switch (column) {
    case ListColGroup:
        FillListOrder(state, !ascending);
        return;
    case ListColSize:
        // DupList holds the largest size first.
        FillListOrder(state, ascending);
        return;
    case ListColName:
    case ListColPath:
    case ListColDate:
        break;
    default:
        return;
    }
    std::vector<uint32_t> ranks;
    if (column != ListColName || !nameRanks)
        ranks = column == ListColName ? NameRanks(state) : column == ListColPath ? FolderRanks(state) : DateRanks(state);
    FillListOrder(state, false);
    SortSortListByRank(column == ListColName && nameRanks ? *nameRanks : ranks, state.ViewList, 0, state.DupHigh(),
                       !ascending);
    RenumberBands(state.ViewList);
}

void RenumberBands(TSortList& view) {
    int32_t band = 0;
    int32_t previous = 0;
    for (size_t row = 0; row < view.size(); ++row) {
        const int32_t old = view[row].Band;
        if (row == 0 || old != previous) ++band;
        previous = old;
        view[row].Band = band;
    }
}

int32_t RowOfRecord(const TSearchState& state, int32_t record) {
    for (size_t row = 0; row < state.ViewList.size(); ++row)
        if (state.ViewList[row].Index == record) return static_cast<int32_t>(row);
    return -1;
}

} // namespace quorvel
