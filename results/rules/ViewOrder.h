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
// reverse, with the group number as the band. `nameRanks`, when given, are
// NameRanks(state) made earlier (NameRankCache), for the name column.
void SortView(TSearchState& state, int column, bool ascending, const std::vector<uint32_t>* nameRanks = nullptr);

// Walks the rows in order: a row keeps the band of the row before it while its
// old band (the group) is the same, and takes the next band otherwise; the
// first row gets band 1.
void RenumberBands(TSortList& view);

// The first row showing `record`, or -1.
int32_t RowOfRecord(const TSearchState& state, int32_t record);

} // namespace quorvel
