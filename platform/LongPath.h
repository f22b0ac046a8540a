// Opening paths of any length. The kernel refuses a path of PATH_MAX bytes or
// more (ENAMETOOLONG) although deeper folders and files exist and are
// reachable one step at a time; these calls take such a path in pieces, each
// opened relative to the folder before it.
#pragma once

#include <string>

namespace quorvel::platform {

// As openat(folder, path, flags) for a path of any length: a long path is
// walked in pieces shorter than PATH_MAX, split at separators, every piece but
// the last opened as a folder (links inside a piece resolve as the kernel
// resolves them). Returns the descriptor, or -1 with errno set.
int OpenLongPath(int folder, const std::string& path, int flags);

// As OpenLongPath for the folder that holds `path`'s last component, opened
// with O_PATH; `name` receives that component. -1 with errno set on failure.
int OpenParentFolder(const std::string& path, std::string& name);

} // namespace quorvel::platform
