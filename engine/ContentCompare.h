// Reading file contents for the comparison: the CRC-32 of a whole file, the
// CRC-32 of its first block, and the byte-by-byte comparison that splits a set
// of equal-size files into classes of identical content. Reads go in blocks of
// ReadBlockSize, yield after every block (or pass) and end when `stopped` is set.
//
// Errors: a file that cannot be opened, whose read fails, whose length is not
// the expected size, or which is no longer the file the walk saw (another
// device and inode, a link) is reported as unreadable (false / Group 0); a
// read error never makes two files equal. Running out of file handles is not
// an error of the file: the comparison makes do with fewer handles.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"
#include "engine/StrongHash.h"
#include "platform/FileReader.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

inline constexpr int32_t ReadBlockSize = 65521;

// CRC-32 and strong hash of the whole file `path`, which must still be the
// file `identity` of `expectedSize` bytes. False when the file could not be
// read whole (then `crc` and `strong` are meaningless). A stop during the
// reading returns false as well.
bool FileCrc32(const std::string& path, const platform::FileIdentity& identity, int64_t expectedSize,
               uint32_t& crc, TStrongHash& strong, const std::atomic<bool>& stopped,
               SearchObserver& observer);

// CRC-32 of the first min(ReadBlockSize, expectedSize) bytes. False when they
// could not be read.
bool FirstBlockCrc32(const std::string& path, const platform::FileIdentity& identity, int64_t expectedSize,
                     uint32_t& crc, const std::atomic<bool>& stopped, SearchObserver& observer);

// The checksums of a file read from its current position to its end, in
// reads of `count` bytes into `buffer`, continuing the running CRC-32
// `running` and the strong hash in `hasher` (already started); `total`
// bytes were folded in before. True when the file ended exactly at
// `expectedSize` (a file that grew or shrank since the walk has no
// checksum); false on a read error or a stop. `observer`, when given, is
// yielded to after every read.
bool FoldToEnd(platform::FileReader& file, int64_t total, int64_t expectedSize, unsigned char* buffer,
               size_t count, uint32_t& running, StrongHasher& hasher, const std::atomic<bool>& stopped,
               SearchObserver* observer);

// Which files of a run are candidates after their first block: those whose
// first-block checksum another readable file of the run shares. `readable`
// false means the first block could not be read; such a file is never a
// candidate nor anyone's partner.
std::vector<bool> FirstBlockCandidates(const std::vector<uint32_t>& crcs, const std::vector<bool>& readable);

// How a byte-by-byte comparison opens the files of its set; by default by
// their path and identity.
class TFileOpener {
  public:
    virtual ~TFileOpener() = default;
    virtual bool Open(platform::FileReader& file, const TFileCompare& entry, int64_t size);
};

// What one comparison may hold at once, whatever the size of its set.
struct TCompareLimits {
    size_t Handles = 64;                // files kept open between passes; the rest reopen per block
    size_t HeldBytes = size_t{4} << 20; // blocks kept to compare later files with
    bool WaitForHandles = true;         // out of handles with none to give back: wait (false: give up)
};

enum class TCompareOutcome { Done, Stopped, OutOfHandles };

// Fills Group of every entry: 0 = no twin or unreadable, k >= 1 = content
// class k, numbered in the order of each class's first file in the set. Every
// file of the set is expected to be `expectedSize` bytes long. OutOfHandles
// (only when the limits say not to wait) leaves the groups meaningless.
TCompareOutcome CompareFilesByContent(TFileCompareArr& set, int64_t expectedSize,
                                      const std::atomic<bool>& stopped, SearchObserver& observer,
                                      const TCompareLimits& limits = {}, TFileOpener* opener = nullptr);

} // namespace quorvel
