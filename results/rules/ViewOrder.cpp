/*
 * Rebuilds ViewList, the row order of the results list, while DupList stays where it is. The group
 * and size columns only lay out list order forwards or backwards, keeping each row's group number
 * as its band. The name, folder and date columns turn each record into one unsigned rank and get
 * the records ordered by rank from SortedRecords. ShowRecords then attaches each record's group
 * and renumbers the bands, so neighbouring rows of one group share a background. RowOfRecord maps
 * a record back to its row by scanning.
 */
#include "results/rules/ViewOrder.h"

#include "engine/SortProcedures.h"

#include <string_view>
#include <vector>

namespace quorvel {

namespace {

// Record i goes to row i, or to row count-1-i when reversed: with three records reversed, record 2
// lands on row 0 and record 0 on row 2.
void FillListOrder(TSearchState& state, bool reversed) {
    const int32_t count = static_cast<int32_t>(state.DupList.size());
    state.ViewList.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = reversed ? count - 1 - i : i;
        state.ViewList[static_cast<size_t>(row)] = TSortEntry{i, state.DupList[static_cast<size_t>(i)].Group};
    }
}

// Copies one member of every record through the member pointer, giving a vector indexed like
// DupList.
template <class Field> std::vector<int32_t> FieldOf(const TSearchState& state, Field field) {
    std::vector<int32_t> values;
    values.reserve(state.DupList.size());
    for (const TFileInfoType& file : state.DupList)
        values.push_back(file.*field);
    return values;
}

} // namespace

void ResetViewList(TSearchState& state) {
    FillListOrder(state, false);
}

// An unknown column returns without touching ViewList.
void SortView(TSearchState& state, int column, bool ascending) {
    switch (column) {
    case ListColGroup:
        FillListOrder(state, !ascending);
        return;
    case ListColSize:
        // DupList holds the largest size first.
        FillListOrder(state, ascending);
        return;
    case ListColName:
        ShowRecords(state, SortedRecords(NameRanks(state), ascending), FieldOf(state, &TFileInfoType::Group));
        return;
    case ListColPath:
        ShowRecords(
            state,
            SortedRecords(FolderRanks(state.PathList, FieldOf(state, &TFileInfoType::DirIndex)), ascending),
            FieldOf(state, &TFileInfoType::Group));
        return;
    case ListColDate:
        ShowRecords(state, SortedRecords(DateRanks(FieldOf(state, &TFileInfoType::FileDate)), ascending),
                    FieldOf(state, &TFileInfoType::Group));
        return;
    default:
        return;
    }
}

std::vector<uint32_t> NameRanks(const TSearchState& state) {
    std::vector<std::string_view> names;
    names.reserve(state.DupList.size());
    for (const TFileInfoType& file : state.DupList)
        names.emplace_back(file.Name);
    return TextRanks(names);
}

std::vector<uint32_t> FolderRanks(const TStringArr& paths, const std::vector<int32_t>& dirs) {
    // The folders are ranked once each.
    std::vector<std::string_view> folders(paths.begin(), paths.end());
    // The extra empty text sits at index paths.size(), so a directory index outside PathList reads
    // its rank: with two paths, -1 and 5 both take folderRank[2].
    folders.emplace_back();
    const std::vector<uint32_t> folderRank = TextRanks(folders);
    const size_t none = paths.size();
    std::vector<uint32_t> ranks;
    ranks.reserve(dirs.size());
    for (const int32_t dir : dirs) {
        const bool listed = dir >= 0 && static_cast<size_t>(dir) < none;
        ranks.push_back(folderRank[listed ? static_cast<size_t>(dir) : none]);
    }
    return ranks;
}

std::vector<uint32_t> DateRanks(const std::vector<int32_t>& dates) {
    std::vector<uint32_t> ranks;
    ranks.reserve(dates.size());
    // Flipping the sign bit keeps the order of the signed dates.
    for (const int32_t date : dates)
        ranks.push_back(static_cast<uint32_t>(date) ^ 0x80000000u);
    return ranks;
}

std::vector<int32_t> SortedRecords(const std::vector<uint32_t>& ranks, bool ascending) {
    // From list order, as the sort of the rows always starts.
    return PlacesByRank(ranks, !ascending);
}

// Each row's Band first holds its group number, looked up by record in `groups`; RenumberBands
// then replaces these with running band numbers.
void ShowRecords(TSearchState& state, const std::vector<int32_t>& records,
                 const std::vector<int32_t>& groups) {
    state.ViewList.resize(records.size());
    for (size_t row = 0; row < records.size(); ++row)
        state.ViewList[row] = TSortEntry{records[row], groups[static_cast<size_t>(records[row])]};
    RenumberBands(state.ViewList);
}

// Row 0 always opens band 1, whatever `previous` holds. Groups 5, 5, 2, 5 in row order become
// bands 1, 1, 2, 3, so a group split apart by the sort gets one band per run.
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

// A linear scan over all rows, so each call costs the length of the list.
int32_t RowOfRecord(const TSearchState& state, int32_t record) {
    for (size_t row = 0; row < state.ViewList.size(); ++row)
        if (state.ViewList[row].Index == record) return static_cast<int32_t>(row);
    return -1;
}

} // namespace quorvel
