// What a file looks like now, to tell whether it is still the file a search
// found: a file action must not destroy data that arrived after the search.
#pragma once

#include "platform/Directory.h"

#include <cstdint>
#include <string>

namespace quorvel::platform {

struct TFileStamp {
    int64_t Size = 0;
    int32_t FileDate = 0; // DOS date-time as the walk packs it; 0 = cannot be packed
    FileIdentity Identity;
};

// The stamp of the regular file at `path`, the last component not followed
// (the walk never collects a link); false when nothing is there or it is not
// a regular file. Paths of any length.
bool ReadFileStamp(const std::string& path, TFileStamp& stamp);

} // namespace quorvel::platform
