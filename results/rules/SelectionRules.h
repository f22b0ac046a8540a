// Marking files in the results list by rule, and dropping deleted files from
// the list. Every rule works on DupList in list order, group by group, and
// changes only the Checked flags, except RemoveDeletedFiles, which rebuilds
// the list. A deleted record is never marked.
//
// Each function returns whether it ran: false when its guard stopped it
// before it touched anything, in which case the window neither refreshes the
// list nor recounts the marks. The rules run on the user-interface thread and
// never yield to the event loop.
#pragma once

#include "engine/DuplicateTypes.h"

#include <cstdint>
#include <vector>

namespace quorvel {

// In each group the first existing file in list order stays unmarked and
// every later existing file is marked; earlier marks are replaced. Needs two
// records.
bool SelectDuplicates(TSearchState& state);

// Clears every mark. Needs two records.
bool DeselectAll(TSearchState& state);

// Marks the existing files of folder `dirIndex` (a PathList index, normally
// the selected row's record's), keeping earlier marks; a group this rule
// touched keeps at least one unmarked existing file (the first it marked is
// unmarked again when needed). Needs three records.
bool SelectAllInFolder(TSearchState& state, int32_t dirIndex);

// As SelectAllInFolder, for folder `dirIndex` and every listed folder below
// it. Needs three records.
bool SelectAllInSubdirectories(TSearchState& state, int32_t dirIndex);

// In each group with at least two existing files, every existing file but the
// oldest (newest) is marked; all other marks in the group are cleared. Files
// of equal date are ordered by SortSortList with CompareByDate, so the one
// kept among them is the one that sort leaves first. Needs three records.
bool LeaveOnlyOldest(TSearchState& state);
bool LeaveOnlyNewest(TSearchState& state);

// Drops deleted records, and groups left with fewer than two files, from
// DupList; the groups that stay are numbered 1, 2, 3 ... again, marks are
// kept, OriginalsSize and DuplicatesSize are recomputed and ViewList is back in
// list order (entry i = (i, Group)). AnchorRow is left as it is; the list's
// generation changes (ListChanged). Needs two records. `keptRecords`, when given, receives the old index of
// each record that stays, in the new order.
bool RemoveDeletedFiles(TSearchState& state, std::vector<int32_t>* keptRecords = nullptr);

} // namespace quorvel
