// Byte by byte for a run of files small enough to hold whole in memory at
// once: each file is a single block, so the classes of the block-by-block
// comparison are simply the classes of identical contents. The contents are
// bucketed by CRC-32 and compared with memcmp within a bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

// The contents of read.size() files of `size` bytes each lie one after the
// other at `held`; read[i] false means file i could not be read and takes no
// part. For each file: 0 when it is unread or has no twin, otherwise its
// class, numbered by the first file of that content (its index + 1).
std::vector<int32_t> HeldClasses(const unsigned char* held, size_t size, const std::vector<bool>& read);

} // namespace quorvel
