// What a file looks like now, to tell whether it is still the file a search
// found: a file action must not destroy data that arrived after the search.
#pragma once

#include "platform/Directory.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace quorvel::platform {

// Everything the kernel tells for free about a file that a write changes:
// any write moves the change time, which no user can set back, so equal
// stamps mean no byte was written in between.
struct TFileStamp {
    int64_t Size = 0;
    int32_t FileDate = 0; // DOS date-time as the walk packs it; 0 = cannot be packed
    int64_t ModifyNs = 0;
    int64_t ChangeNs = 0;
    FileIdentity Identity;
};

TFileStamp StampOf(const struct stat& status);

// True when `now` is exactly the file `then` was: same file, size, and
// modification and change times to the nanosecond. A `then` without
// identity (Inode 0) was never recorded by a walk: only its size and DOS
// date are compared.
bool SameFileUnchanged(const TFileStamp& now, const TFileStamp& then);

// The stamp of the regular file at `path`, the last component not followed
// (the walk never collects a link); false when nothing is there or it is not
// a regular file. Paths of any length.
bool ReadFileStamp(const std::string& path, TFileStamp& stamp);

// The same for the entry `name` of the open folder `folder`, through the
// system-call seam.
bool ReadFileStampAt(int folder, const char* name, TFileStamp& stamp);

} // namespace quorvel::platform
