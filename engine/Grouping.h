// The comparison phase of a search: decides which files of the size-sorted
// ScanList are duplicates and appends them to DupList group by group.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"

#include <atomic>

namespace quorvel {

// ScanList must be sorted by size, largest first. Appends to DupList, adds to
// OriginalsSize and DuplicatesSize, and keeps the statistics and progress of
// `observer` up to date. Returns early when `stopped` is found true; the run
// under examination then adds nothing.
void FindDuplicates(TSearchState& state, bool compareMode, const std::atomic<bool>& stopped,
                    SearchObserver& observer);

} // namespace quorvel
