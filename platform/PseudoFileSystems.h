// The kernel's own file systems (proc, sysfs, cgroup ...): they hold no user
// files, so the walk never enters them and the drive tree never offers them.
// One list, known by name (mount table) and by magic number (statfs).
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvel::platform {

bool IsKernelPseudoFileSystemName(std::string_view type);

// devtmpfs reports tmpfs' magic number; only its name tells it apart.
bool IsKernelPseudoFileSystemMagic(uint64_t magic);

} // namespace quorvel::platform
