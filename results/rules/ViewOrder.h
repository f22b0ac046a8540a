// The order of the results list's rows: ViewList rebuilt for one column and
// direction, and the bands (row backgrounds) that follow the groups in the
// order shown. DupList itself never moves.
#pragma once

#include "engine/DuplicateTypes.h"

#include <cstdint>
#include <vector>

namespace quorvel {

// The list's columns, left to right.
enum TListColumn : int { ListColName, ListColPath, ListColGroup, ListColSize, ListColDate, ListColumnCount };

// ViewList in list order: entry i = (i, DupList[i].Group).
void ResetViewList(TSearchState& state);

// Rebuilds ViewList sorted by `column`. Name, folder and date give the order
// SortSortList gives with CompareByName, CompareByPath or CompareByDate (equal
// keys included) and renumber the bands; group and size are list order or its
// reverse, with the group number as the band. ListOrderCache gives the same
// from orders prepared earlier.
void SortView(TSearchState& state, int column, bool ascending);

// The ranks SortView sorts by, indexed like the records they are given for:
// DupList's names (TextRanks), the folders `dirs` index in `paths` (an index
// out of range as an empty folder text, as CompareByPath reads it), and DOS
// dates in CompareByDate's order.
std::vector<uint32_t> NameRanks(const TSearchState& state);
std::vector<uint32_t> FolderRanks(const TStringArr& paths, const std::vector<int32_t>& dirs);
std::vector<uint32_t> DateRanks(const std::vector<int32_t>& dates);

// The records (DupList indices) in the order SortView shows them for a column
// whose ranks are `ranks`.
std::vector<int32_t> SortedRecords(const std::vector<uint32_t>& ranks, bool ascending);

// ViewList = `records` in their order, each with the band of its group
// (`groups` indexed like DupList), then the bands renumbered.
void ShowRecords(TSearchState& state, const std::vector<int32_t>& records,
                 const std::vector<int32_t>& groups);

// Walks the rows in order: a row keeps the band of the row before it while its
// old band (the group) is the same, and takes the next band otherwise; the
// first row gets band 1.
void RenumberBands(TSortList& view);

// The first row showing `record`, or -1.
int32_t RowOfRecord(const TSearchState& state, int32_t record);

} // namespace quorvel
