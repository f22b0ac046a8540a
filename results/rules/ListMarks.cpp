/*
 * Marks files by hand through list rows. RecordOfRow turns a ViewList row into its DupList record,
 * and ToggleMark and MarkRange both go through it. Both also move AnchorRow, which is where
 * MarkRange starts its next Shift range. MarkedTotals adds up the checked records in shares, and
 * SelectedStatsText formats that sum for the panel. Besides deleted records, both marking paths
 * leave files of reference folders unmarked.
 */
#include "results/rules/ListMarks.h"

#include "engine/TextHelpers.h"
#include "results/rules/Shares.h"

#include <algorithm>
#include <vector>

namespace quorvel {

int32_t RecordOfRow(const TSearchState& state, int32_t row) {
    if (row < 0 || row >= static_cast<int32_t>(state.ViewList.size())) return -1;
    const int32_t record = state.ViewList[static_cast<size_t>(row)].Index;
    // A ViewList entry whose index lies outside DupList counts as a missing row, so callers need
    // only test for -1.
    if (record < 0 || record > state.DupHigh()) return -1;
    return record;
}

bool ToggleMark(TSearchState& state, int32_t row) {
    const int32_t record = RecordOfRow(state, row);
    if (record < 0) return false;
    // The anchor moves even when the mark cannot change (deleted or reference file), so a later
    // Shift range starts here.
    state.AnchorRow = row;
    TFileInfoType& file = state.DupList[static_cast<size_t>(record)];
    if (file.Deleted || state.IsReference(file)) return false;
    file.Checked = !file.Checked;
    return true;
}

int64_t MarkRange(TSearchState& state, int32_t row) {
    const int32_t rows = static_cast<int32_t>(state.ViewList.size());
    const int32_t anchor = state.AnchorRow < 0 ? 0 : state.AnchorRow;
    // Clipped to the list: with anchor 5, row 2 and 4 rows, first is 2 and last is 3; a negative
    // row starts at 0.
    const int32_t first = std::max(std::min(anchor, row), 0);
    const int32_t last = std::min(std::max(anchor, row), rows - 1);
    int64_t set = 0;
    for (int32_t r = first; r <= last; ++r) {
        const int32_t record = RecordOfRow(state, r);
        if (record < 0) continue;
        TFileInfoType& file = state.DupList[static_cast<size_t>(record)];
        if (file.Deleted || file.Checked || state.IsReference(file)) continue;
        file.Checked = true;
        ++set;
    }
    state.AnchorRow = row;
    return set;
}

TMarkedTotals MarkedTotals(const TSearchState& state) {
    // Read after every mark: a million records are split between the cores.
    const size_t count = state.DupList.size();
    std::vector<TMarkedTotals> shares(ShareCount(count, SharedRecords));
    // Each share writes only its own slot in shares, so no two parts add to the same totals; the
    // slots are summed below.
    InShares(count, SharedRecords, [&](size_t share, size_t first, size_t last) {
        TMarkedTotals& part = shares[share];
        for (size_t i = first; i < last; ++i) {
            const TFileInfoType& file = state.DupList[i];
            if (!file.Checked) continue;
            ++part.Count;
            part.Size += file.Size;
        }
    });
    TMarkedTotals totals;
    for (const TMarkedTotals& part : shares) {
        totals.Count += part.Count;
        totals.Size += part.Size;
    }
    return totals;
}

std::string SelectedStatsText(const TSearchState& state) {
    const TMarkedTotals totals = MarkedTotals(state);
    return FormatCount(totals.Count, state.Format) + " / " + SizeToStr(totals.Size, state.Format);
}

} // namespace quorvel
