#include "platform/FileSteps.h"

#include "platform/FileActions.h"
#include "platform/LongPath.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int OpenListedFolder(const std::string& folder, size_t rootLength, int flags) {
    if (rootLength == 0 || folder.find_first_not_of('/', rootLength) == std::string::npos)
        return OpenFolder(folder, flags);
    Descriptor current(OpenFolder(folder.substr(0, rootLength), O_PATH));
    if (!current.Valid()) return -1;
    size_t at = rootLength;
    std::string component;
    while (at < folder.size()) {
        size_t end = folder.find('/', at);
        if (end == std::string::npos) end = folder.size();
        component.assign(folder, at, end - at);
        at = end + 1;
        if (component.empty()) continue;
        if (component == "." || component == "..") {
            errno = EINVAL;
            return -1;
        }
        const bool last = folder.find_first_not_of('/', at) == std::string::npos;
        const int fd = Calls().OpenAt(current.Get(), component.c_str(),
                                      (last ? flags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) return -1;
        current.Reset(fd);
    }
    return current.Release();
}

std::string PathOfFolder(int folder) {
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    std::string path(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            if (path.empty() || path[0] != '/') {
                errno = ENOENT;
                return std::string();
            }
            // A folder removed since it was opened is shown with this tail,
            // which a real name may also end with.
            if (path.ends_with(" (deleted)")) {
                struct stat held {}, named {};
                if (Calls().Status(folder, &held) != 0 ||
                    Calls().StatusAt(AT_FDCWD, path.c_str(), &named, 0) != 0 || held.st_dev != named.st_dev ||
                    held.st_ino != named.st_ino) {
                    errno = ENOENT;
                    return std::string();
                }
            }
            return path;
        }
        path.resize(path.size() * 2);
    }
}

int CheckExpected(int folder, const std::string& name, const TFileStamp* expected) {
    if (!expected) return 0;
    struct stat status {};
    if (Calls().StatusAt(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(status.st_mode) || !SameFileUnchanged(StampOf(status), *expected)) return ESTALE;
    return 0;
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
