// Steps the file actions share (platform/FileActions.cpp, platform/Trash.cpp):
// folders held open for the *at calls, free names, and the rename that never
// takes a taken name. Private to platform/. Every call goes through
// platform/SystemCalls.
#pragma once

#include "platform/FileStamp.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace quorvel::platform::steps {

// How far the free names "name (2)" ... are tried before giving up.
inline constexpr int FreeNameLimit = 100000;

// A descriptor closed with its owner; closing keeps errno.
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
SplitPath Split(const std::string& path);

// Opens a folder of any path length for the *at calls, with O_PATH unless
// `flags` asks for more ("" is the current folder). -1 with errno set.
int OpenFolder(const std::string& folder, int flags = O_PATH);

// Opens the folder `folder` (ending with a separator or not) of a listed
// file: its first `rootLength` bytes as OpenFolder does, every component
// after them relative to the one before, never through a link. A component
// "." or ".." is refused (EINVAL): the walk never records one. -1 with errno
// set.
int OpenListedFolder(const std::string& folder, size_t rootLength, int flags = O_PATH);

// The canonical absolute path of an open folder (or of any open file), as
// the kernel knows it; empty with errno set when it cannot tell.
std::string PathOfFolder(int folder);

// 0 when `expected` is null or the entry `name` of `folder` is exactly that
// file (SameFileUnchanged); ESTALE when it is another file, or the same one
// written since; otherwise the errno of examining it (ENOENT: gone).
int CheckExpected(int folder, const std::string& name, const TFileStamp* expected);

// The `n`th free name for `name`: the name itself for 1, else "stem (n).ext".
std::string FreeName(const std::string& name, int n);

// Gives the entry `from` the name `to` unless that name is taken (EEXIST).
// 0 or the errno.
int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);

// Copies the extended attributes a copy keeps, as mv does (the user's own
// and the POSIX ACLs), from `from` to `to`, skipping those the target
// refuses or cannot hold. 0 or the errno.
int CopyAttributes(int from, int to);
// Gives `to` the owner (where allowed), permissions and times of `status`.
// 0 or the errno.
int CopyOwnerModeTimes(int to, const struct stat& status);

// Creates the folder `path` (absolute) and its missing ancestors with mode
// 0700. 0 or the errno.
int MakeFolders(const std::string& path);

// Copies the `size` bytes of `from` into the empty `to`, holes kept where
// the file system tells data from holes. 0 or the errno (ESTALE: `from`
// ended early).
int CopyContent(int from, int to, off_t size);

// Writes all of `count` bytes, through short writes and interruptions.
// 0 or the errno.
int WriteAll(int fd, const void* buffer, size_t count);

} // namespace quorvel::platform::steps
