// Where a cache the user asked for lives, and the file steps around it that
// are ours rather than its database engine's: making its folder, claiming
// the file before the engine opens it, and setting a damaged one aside. All
// through the SystemCalls seam, so a test can make any of them fail; a
// failure only ever means "no cache".
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::platform {

// $XDG_CACHE_HOME/Quorvel/ (an absolute XDG_CACHE_HOME only; otherwise
// $HOME/.cache/Quorvel/), ending with the separator; with `create`, made with
// its parents when missing. Empty when no such place can be named, or (with
// `create`) when it is missing and could not be made.
std::string CacheFolder(bool create);

// Opens (creating, permissions 0600) the regular file `path` for reading and
// writing without following a link, asks the kernel to read it ahead, and
// closes it again: 0 when the file is there and ours to use, otherwise the
// errno.
int ClaimCacheFile(const std::string& path);

// Moves the file `path` out of the way to `path` + ".damaged" (replacing an
// older one), with its journal files, so that a new file can take its name
// and nothing of the old one is ever read as part of it. 0 or the errno of
// the first step that failed.
int SetCacheFileAside(const std::string& path);

// Removes the file `path` and its journal files: 0 when none is left,
// otherwise the errno of the first that could not be removed.
int RemoveCacheFile(const std::string& path);

// The wall clock in nanoseconds since the epoch, as the file times count.
int64_t WallClockNs();

} // namespace quorvel::platform
