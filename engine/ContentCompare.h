// The byte-by-byte comparison that splits a set of equal-size files into
// classes of identical content. Reads go in blocks of ReadBlockSize, yield
// after every block (or pass) and end when `stopped` is set.
//
// Errors: a file that cannot be opened, whose read fails, whose length is not
// the expected size, or which is no longer the file the walk saw (another
// device and inode, a link) takes no part (Group 0); a read error never makes
// two files equal. Running out of file handles is not an error of the file:
// the comparison makes do with fewer handles, and then does what its opener
// says (see FileOpener.h).
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/FileOpener.h"
#include "engine/FileSums.h"
#include "engine/SearchObserver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorvel {

// What one comparison may hold at once, whatever the size of its set.
struct TCompareLimits {
    size_t Handles = 64;                // files kept open between passes; the rest reopen per block
    size_t HeldBytes = size_t{4} << 20; // blocks kept to compare later files with
};

enum class TCompareOutcome { Done, Stopped, OutOfHandles };

// Fills Group of every entry: 0 = no twin or unreadable, k >= 1 = content
// class k, numbered in the order of each class's first file in the set. Every
// file of the set is expected to be `expectedSize` bytes long. `opener` opens
// entry i as its index i in the set (by default by Path, waiting for
// handles); OutOfHandles (only when the opener hands the set back) leaves
// the groups meaningless.
TCompareOutcome CompareFilesByContent(TFileCompareArr& set, int64_t expectedSize,
                                      const std::atomic<bool>& stopped, SearchObserver& observer,
                                      const TCompareLimits& limits = {}, TFileOpener* opener = nullptr);

} // namespace quorvel
