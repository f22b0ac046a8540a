#include "platform/FileSteps.h"

#include "platform/FileActions.h"
#include "platform/LongPath.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>

namespace quorvel::platform::steps {

SplitPath Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

int OpenFolder(const std::string& folder, int flags) {
    const std::string path = folder.empty() ? std::string(".") : folder;
    flags |= O_DIRECTORY | O_CLOEXEC;
    if (path.size() < PATH_MAX) return Calls().OpenAt(AT_FDCWD, path.c_str(), flags, 0);
    return OpenLongPath(AT_FDCWD, path, flags);
}

std::string FreeName(const std::string& name, int n) {
    if (n <= 1) return name;
    const TNameParts parts = SplitExtension(name);
    std::string result(parts.Stem);
    result += " (";
    result += std::to_string(n);
    result += ')';
    result += parts.Extension;
    return result;
}

int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (Calls().RenameAt(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // Some file systems (NFS among them) do not know the flag; a hard link
    // refuses a taken name just as atomically.
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
    if (Calls().LinkAt(fromFolder, from, toFolder, to) != 0) return errno;
    if (Calls().UnlinkAt(fromFolder, from, 0) != 0) {
        const int unlinkError = errno;
        Calls().UnlinkAt(toFolder, to, 0);
        return unlinkError;
    }
    return 0;
}

int WriteAll(int fd, const void* buffer, size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = Calls().Write(fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A regular file that takes nothing is full.
        if (n == 0) return ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace quorvel::platform::steps
