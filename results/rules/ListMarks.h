// Marking files in the results list by hand: a click in the check-box column,
// a Shift range, Space, and the count the selected panel shows. Rows are list
// rows (ViewList positions); a deleted record is never marked.
#pragma once

#include "engine/DuplicateTypes.h"

#include <cstdint>
#include <string>

namespace quorvel {

// The record a row shows, or -1 for a row outside ViewList.
int32_t RecordOfRow(const TSearchState& state, int32_t row);

// A plain click on the check box of `row`: flips the mark unless the record
// is deleted, and makes the row the anchor either way. Returns whether a mark
// changed. Does nothing (and returns false) for a row that does not exist.
bool ToggleMark(TSearchState& state, int32_t row);

// Shift+click on `row`: marks (never unmarks) every existing row from the
// anchor (row 0 when there is none) to `row`, both included, skipping deleted
// records; then `row` becomes the anchor. Returns the number of marks set.
int64_t MarkRange(TSearchState& state, int32_t row);

struct TMarkedTotals {
    int64_t Count = 0;
    int64_t Size = 0;
};
TMarkedTotals MarkedTotals(const TSearchState& state);

// The selected panel's text: the count as "#,##0", " / ", the size as SizeToStr.
std::string SelectedStatsText(const TSearchState& state);

} // namespace quorvel
