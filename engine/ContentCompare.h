// Reading file contents for the comparison: the CRC-32 of a whole file, the
// CRC-32 of its first block, and the byte-by-byte comparison that splits a set
// of equal-size files into classes of identical content. Reads go in blocks of
// ReadBlockSize, yield after every block (or pass) and end when `stopped` is set.
//
// Errors: a file that cannot be opened, whose read fails, or whose length is
// not the expected size is reported as unreadable (false / Group 0); a read
// error never makes two files equal.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchObserver.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace quorvel {

inline constexpr int32_t ReadBlockSize = 65521;

// CRC-32 of the whole file. False when the file could not be read whole or its
// length is not `expectedSize` (then `crc` is meaningless). A stop during the
// reading returns false as well.
bool FileCrc32(const std::string& path, int64_t expectedSize, uint32_t& crc, const std::atomic<bool>& stopped,
               SearchObserver& observer);

// CRC-32 of the first min(ReadBlockSize, expectedSize) bytes. False when they
// could not be read.
bool FirstBlockCrc32(const std::string& path, int64_t expectedSize, uint32_t& crc,
                     const std::atomic<bool>& stopped, SearchObserver& observer);

// Fills Group of every entry: 0 = no twin or unreadable, k >= 1 = content
// class k, numbered in the order of each class's first file in the set. Every
// file of the set is expected to be `expectedSize` bytes long.
void CompareFilesByContent(TFileCompareArr& set, int64_t expectedSize, const std::atomic<bool>& stopped,
                           SearchObserver& observer);

} // namespace quorvel
