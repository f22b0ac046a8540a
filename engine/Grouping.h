// The comparison phase of a search: decides which files of the size-sorted
// ScanList are duplicates and appends them to DupList group by group.
#pragma once

#include "engine/ChecksumMemory.h"
#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"

#include <atomic>

namespace quorvel {

// Threads that read file contents ahead of the grouping, at most; the search
// asks for this many unless a test asks for fewer.
inline constexpr int MostReadWorkers = 4;

// ScanList must be sorted by size, largest first. Appends to DupList, adds to
// OriginalsSize and DuplicatesSize, and keeps the statistics and progress of
// `observer` up to date. Returns early when `stopped` is found true; the run
// under examination then adds nothing. `readWorkers` (0 to MostReadWorkers)
// threads read ahead; with 0 the search's thread reads every run itself. The
// outcome is the same either way. `memory`, when given, is asked for the
// checksums of files read before (CRC mode only) and told the new ones.
void FindDuplicates(TSearchState& state, bool compareMode, int readWorkers, const std::atomic<bool>& stopped,
                    SearchObserver& observer, ChecksumMemory* memory = nullptr);

} // namespace quorvel
