// The file actions never overwrite a file and never lose one. A name is taken
// only through calls that refuse a taken name atomically (renameat2 with
// RENAME_NOREPLACE, or a hard link where the file system lacks that flag), so
// a file that appears between a check and the rename is still never replaced.
// Every system call goes through platform/SystemCalls, so tests can fail any
// step and check that the file is still whole at its old or its new place.
#include "platform/FileActions.h"

#include "platform/LongPath.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvel::platform {

namespace {

// How far the free names "name (2)" ... are tried before giving up.
constexpr int FreeNameLimit = 100000;

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) {
            const int saved = errno;
            Calls().Close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// A path cut at its last separator; `Folder` keeps the separator ("/a/" for
// "/a/b", "" for a bare name) so that folder + name spells the path again.
struct SplitPath {
    std::string Folder;
    std::string Name;
};

SplitPath Split(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Opens a folder for the *at calls (O_PATH unless `flags` asks for more).
// -1 with errno set on failure.
int OpenFolder(const std::string& folder, int flags = O_PATH) {
    std::string path = folder.empty() ? std::string(".") : folder;
    flags |= O_DIRECTORY | O_CLOEXEC;
    if (path.size() < PATH_MAX) return Calls().OpenAt(AT_FDCWD, path.c_str(), flags, 0);
    return OpenLongPath(AT_FDCWD, path, flags);
}

// The name `name` would have as the `n`th free name: "stem (n).ext".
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

// Gives the entry `from` the name `to` unless that name is taken (EEXIST).
// 0 or the errno.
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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TNameParts SplitExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, std::string_view()};
    return {name.substr(0, dot), name.substr(dot)};
}

int RemoveFile(const std::string& path) {
    const SplitPath split = Split(path);
    if (split.Name.empty()) return EISDIR;
    const Descriptor folder(OpenFolder(split.Folder));
    if (!folder.Valid()) return errno;
    // unlinkat refuses a folder with EISDIR.
    if (Calls().UnlinkAt(folder.Get(), split.Name.c_str(), 0) != 0) return errno;
    return 0;
}

int MoveWithoutOverwrite(const std::string& source, const std::string& target, std::string& placed) {
    const SplitPath from = Split(source);
    const SplitPath to = Split(target);
    if (from.Name.empty() || to.Name.empty()) return EINVAL;
    const Descriptor fromFolder(OpenFolder(from.Folder));
    if (!fromFolder.Valid()) return errno;
    const Descriptor toFolder(OpenFolder(to.Folder));
    if (!toFolder.Valid()) return errno;

    struct stat status {};
    if (Calls().StatusAt(fromFolder.Get(), from.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;

    // A move onto its own place leaves the file where it is, rather than
    // renaming it to a free name beside itself.
    if (from.Name == to.Name) {
        struct stat fromStatus {}, toStatus {};
        if (Calls().Status(fromFolder.Get(), &fromStatus) != 0 || Calls().Status(toFolder.Get(), &toStatus) != 0)
            return errno;
        if (SameFile(fromStatus, toStatus)) {
            placed = source;
            return 0;
        }
    }

    for (int n = 1; n <= FreeNameLimit; ++n) {
        const std::string name = FreeName(to.Name, n);
        const int error = RenameNoReplace(fromFolder.Get(), from.Name.c_str(), toFolder.Get(), name.c_str());
        if (error == 0) {
            placed = to.Folder + name;
            return 0;
        }
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

} // namespace quorvel::platform
