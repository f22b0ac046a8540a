// What a properties window tells about one entry of the file system: its
// type and permission bits, size, modification time, owner and group. Read
// with lstat semantics (a link is described, not its target), for paths of
// any length.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::platform {

struct TItemProperties {
    uint32_t Mode = 0; // type and permission bits, as st_mode
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0; // since 1970-01-01 UTC
    uint32_t Owner = 0;
    uint32_t Group = 0;
    std::string OwnerName; // empty when the id has no name on this machine
    std::string GroupName;
};

// 0, or the errno of the failed lstat (ENOENT when the entry is gone).
// Looking up the names may ask a directory service: call it off the window's
// thread when that matters.
int ReadItemProperties(const std::string& path, TItemProperties& properties);

// As ls shows the mode: the type letter ("-" file, "d", "l", "p", "s", "c",
// "b", "?") and nine permission letters, with s/S and t/T for the set-id
// and sticky bits: "-rw-r-----", "drwxrwsr-t".
std::string ModeText(uint32_t mode);

// The permission and special bits as four octal digits: "0640", "2775".
std::string ModeOctal(uint32_t mode);

} // namespace quorvel::platform
