// The reads behind a file's checksums, each with its length rule: a file
// counts as read only when every read succeeded and exactly the size the
// walk saw came back. A file that grew or shrank since the walk is not the
// file that was sized, so it gets no checksum of something else.
#pragma once

#include "engine/SearchObserver.h"
#include "engine/StrongHash.h"
#include "platform/FileReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorvel {

inline constexpr int32_t ReadBlockSize = 65521;

// A file of one block or less (`size` <= ReadBlockSize), read whole from its
// start into `to`, which has room for size + 1 bytes: one byte more is asked
// for, so that a file grown since the walk is noticed (it writes that byte).
// True when exactly `size` bytes came back.
bool ReadSmallFile(platform::FileReader& file, int64_t size, unsigned char* to);

// The checksums of a file read from its current position to its end, in
// reads of `count` bytes into `buffer`, continuing the running CRC-32
// `running` and the strong hash in `hasher` (already started); `total`
// bytes were folded in before. True when the file ended exactly at
// `expectedSize`; false on a read error or a stop. `observer` is yielded to
// after every read.
bool FoldToEnd(platform::FileReader& file, int64_t total, int64_t expectedSize, unsigned char* buffer,
               size_t count, uint32_t& running, StrongHasher& hasher, const std::atomic<bool>& stopped,
               SearchObserver& observer);

} // namespace quorvel
