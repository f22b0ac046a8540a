#include "platform/FileSteps.h"

#include "platform/FileActions.h"
#include "platform/LongPath.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform::steps {
namespace {

// The extended attributes a move keeps, as mv does: the user's own and the
// POSIX ACLs.
bool KeptAttribute(std::string_view name) {
    return name.starts_with("user.") || name == "system.posix_acl_access" ||
           name == "system.posix_acl_default";
}

// A target that cannot hold an attribute, or will not let this user set it:
// the move goes on without it, as mv's does.
bool AttributeRefused(int error) {
    return error == EOPNOTSUPP || error == EPERM || error == EACCES;
}

// Reads a list or a value whose size is asked first (`read(nullptr, 0)`) and
// may grow before it is read. 0 or the errno.
template <typename Read> int ReadSized(std::string& out, const Read& read) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return errno;
        out.resize(static_cast<size_t>(size));
        if (size == 0) return 0;
        const ssize_t n = read(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<size_t>(n));
            return 0;
        }
        if (errno != ERANGE) return errno;
    }
    return ERANGE;
}

} // namespace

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
        const ssize_t n = Calls().ReadLinkAt(AT_FDCWD, link.c_str(), path.data(), path.size());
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
                struct stat held {
                }, named{};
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

// Copies the extended attributes a move keeps from `from` to `to`, skipping
// those the target refuses. 0 or the errno.
int CopyAttributes(int from, int to) {
    std::string names;
    if (const int error =
            ReadSized(names, [&](char* b, size_t n) { return Calls().ListAttributes(from, b, n); }))
        return error == EOPNOTSUPP ? 0 : error; // a source file system without any
    std::string value;
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (!KeptAttribute(name)) continue;
        const int error = ReadSized(
            value, [&](char* b, size_t n) { return Calls().GetAttribute(from, name.c_str(), b, n); });
        // Removed since it was listed: the source's check after the copy
        // finds it changed.
        if (error == ENODATA) continue;
        if (error != 0) return error;
        if (Calls().SetAttribute(to, name.c_str(), value.data(), value.size(), 0) != 0 &&
            !AttributeRefused(errno))
            return errno;
    }
    return 0;
}

// Gives the copy the source's owner (where allowed), permissions and times.
int CopyOwnerModeTimes(int to, const struct stat& status) {
    // Only root may give the copy another owner; anyone else keeps it.
    Calls().ChangeOwner(to, status.st_uid, status.st_gid);
    if (Calls().ChangeMode(to, status.st_mode & 07777) != 0) return errno;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (Calls().ChangeTimes(to, times) != 0) return errno;
    return 0;
}

int MakeFolders(const std::string& path) {
    if (Calls().MakeFolderAt(AT_FDCWD, path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    if (errno != ENOENT || path == "/") return errno;
    const size_t slash = path.rfind('/');
    if (const int error =
            MakeFolders(slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash)))
        return error;
    if (Calls().MakeFolderAt(AT_FDCWD, path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    return errno;
}

} // namespace quorvel::platform::steps
