/*
 * Forwards each call of the kernel-backed set to its libc namesake, whose return value and errno
 * pass through unchanged. CurrentCalls starts out pointing at one PosixSystemCalls object that
 * constinit builds before any code runs, so Calls() works even inside other files' static
 * initializers.
 */
#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <linux/fs.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {
// Lives for the whole program, so the pointer to it, restored by each ScopedSystemCalls, never
// dangles.
constinit PosixSystemCalls Posix;
}

namespace detail {
constinit std::atomic<SystemCalls*> CurrentCalls{&Posix};
}

int PosixSystemCalls::OpenAt(int folder, const char* path, int flags, mode_t mode) {
    return ::openat(folder, path, flags, mode);
}

int PosixSystemCalls::Close(int fd) {
    return ::close(fd);
}

ssize_t PosixSystemCalls::Read(int fd, void* buffer, size_t count) {
    return ::read(fd, buffer, count);
}

ssize_t PosixSystemCalls::ReadAt(int fd, void* buffer, size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}

// Checked when compiled: headers without RWF_NOWAIT build the EOPNOTSUPP branch, whatever the
// running kernel offers.
ssize_t PosixSystemCalls::ReadAtIfCached(int fd, void* buffer, size_t count, off_t offset) {
#ifdef RWF_NOWAIT
    struct iovec part {
        buffer, count
    };
    // One iovec over the whole buffer makes this a pread at `offset` plus the no-wait flag; the
    // count may fall short when only part is cached.
    return ::preadv2(fd, &part, 1, offset, RWF_NOWAIT);
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

ssize_t PosixSystemCalls::Write(int fd, const void* buffer, size_t count) {
    return ::write(fd, buffer, count);
}

int PosixSystemCalls::Sync(int fd) {
    return ::fsync(fd);
}

int PosixSystemCalls::Status(int fd, struct stat* status) {
    return ::fstat(fd, status);
}

int PosixSystemCalls::StatusAt(int folder, const char* path, struct stat* status, int flags) {
    return ::fstatat(folder, path, status, flags);
}

int PosixSystemCalls::ChangeMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int PosixSystemCalls::ChangeOwner(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

int PosixSystemCalls::ChangeTimes(int fd, const struct timespec times[2]) {
    return ::futimens(fd, times);
}

int PosixSystemCalls::RenameAt(int fromFolder, const char* from, int toFolder, const char* to,
                               unsigned flags) {
    // With flags 0 this is an ordinary rename that replaces the target; RENAME_NOREPLACE turns a
    // taken name into EEXIST.
    return ::renameat2(fromFolder, from, toFolder, to, flags);
}

int PosixSystemCalls::LinkAt(int fromFolder, const char* from, int toFolder, const char* to) {
    // Flags 0: a symbolic link at `from` is linked itself, not the file it points at.
    return ::linkat(fromFolder, from, toFolder, to, 0);
}

int PosixSystemCalls::LinkOpenFile(int fd, int toFolder, const char* to) {
    // The /proc/self/fd entry leads to the open file, so this needs /proc mounted; an O_TMPFILE
    // file made with O_EXCL cannot be named this way.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), toFolder, to, AT_SYMLINK_FOLLOW);
}

int PosixSystemCalls::UnlinkAt(int folder, const char* path, int flags) {
    return ::unlinkat(folder, path, flags);
}

int PosixSystemCalls::MakeFolderAt(int folder, const char* path, mode_t mode) {
    return ::mkdirat(folder, path, mode);
}

off_t PosixSystemCalls::Seek(int fd, off_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}

int PosixSystemCalls::Truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

ssize_t PosixSystemCalls::ListAttributes(int fd, char* names, size_t size) {
    return ::flistxattr(fd, names, size);
}

ssize_t PosixSystemCalls::GetAttribute(int fd, const char* name, void* value, size_t size) {
    return ::fgetxattr(fd, name, value, size);
}

int PosixSystemCalls::SetAttribute(int fd, const char* name, const void* value, size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
}

int PosixSystemCalls::MountAt(int folder, const char* path, uint64_t* mount) {
    struct statx status {};
    // Flags 0 follows links.
    if (::statx(folder, path, 0, STATX_MNT_ID, &status) != 0) return -1;
    // A kernel may succeed yet leave STATX_MNT_ID out of stx_mask; that is reported as ENOSYS
    // instead of an id that means nothing.
    if ((status.stx_mask & STATX_MNT_ID) == 0) {
        errno = ENOSYS;
        return -1;
    }
    *mount = status.stx_mnt_id;
    return 0;
}

int PosixSystemCalls::SymbolicLinkAt(const char* target, int folder, const char* path) {
    return ::symlinkat(target, folder, path);
}

int PosixSystemCalls::CloneFile(int target, int source) {
    return ::ioctl(target, FICLONE, source);
}

ssize_t PosixSystemCalls::ListFolder(int fd, void* buffer, size_t size) {
    // Fills `buffer` with packed linux_dirent64 records, walked by each record's d_reclen.
    return ::getdents64(fd, buffer, size);
}

int PosixSystemCalls::Lock(int fd, int operation) {
    return ::flock(fd, operation);
}

int PosixSystemCalls::FileSystemStatus(int fd, struct statfs* status) {
    return ::fstatfs(fd, status);
}

int PosixSystemCalls::StatusExtended(int folder, const char* path, int flags, unsigned mask,
                                     struct statx* status) {
    return ::statx(folder, path, flags, mask, status);
}

int PosixSystemCalls::Access(int folder, const char* path, int mode, int flags) {
    return ::faccessat(folder, path, mode, flags);
}

ssize_t PosixSystemCalls::ReadLinkAt(int folder, const char* path, char* buffer, size_t size) {
    return ::readlinkat(folder, path, buffer, size);
}

} // namespace quorvel::platform
