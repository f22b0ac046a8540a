/*
 * Turns the search state into the --summary text: a heading that says whether the search finished
 * or was interrupted, then the scanned, listed, original and duplicate counts in the state's
 * number format, and a last line for reference-only groups that were left out.
 */
#include "cli/Summary.h"

#include "engine/TextHelpers.h"

namespace quorvel::cli {

namespace {

std::string Body(const TSearchState& state, bool interrupted) {
    std::string text = interrupted ? "Search interrupted.\n" : "Search finished.\n";
    if (state.DupHigh() < 1) {
        if (!interrupted) text += "\nScanned: " + state.TotalFilesText + " files\nDuplicates Found: 0\n";
        return text;
    }
    // DupHigh is the last index, so listed counts entries. The last entry's Group is taken as the
    // number of groups. For example, 7 files in 3 groups give 3 originals and 7 - 3 = 4
    // duplicates.
    const int32_t listed = state.DupHigh() + 1;
    const int32_t groups = state.DupList.back().Group;
    text += "\nScanned: " + state.TotalFilesText + " files\n";
    text += (interrupted ? "Selected: " : "Found: ") + FormatCount(listed, state.Format) + " files\n";
    text += "    Original files: " + FormatCount(groups, state.Format) + "\n";
    text += "    Duplicate files: " + FormatCount(listed - groups, state.Format) + "\n";
    return text;
}

} // namespace

std::string SummaryText(const TSearchState& state, bool interrupted) {
    std::string text = Body(state, interrupted);
    if (state.ReferenceGroupsLeftOut > 0)
        text += "Groups of reference files only, not listed: " +
                FormatCount(state.ReferenceGroupsLeftOut, state.Format) + "\n";
    return text;
}

} // namespace quorvel::cli
