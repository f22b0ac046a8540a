// The system calls that file reading and the file actions make, behind one
// small interface, so a test can make any of them fail with the errno it
// chooses (EIO halfway through a copy, ENOSPC at a flush, EXDEV at a rename)
// instead of hoping permissions or a full disk can stage the fault.
//
// Each call has the POSIX contract of its namesake: -1 (or a negative count)
// with errno set on failure. `PosixSystemCalls` forwards to the kernel and is
// in effect unless a test installs another set with `ScopedSystemCalls`
// (tests/support/FaultySystemCalls.h is the tests' set that fails on demand). The
// reads of a search pass through here too: one indirect call per read, never
// anything per byte.
//
// Threading: `Calls()` may be used from any thread; installing a set is meant
// for tests and must not race with calls in flight.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <time.h>

namespace quorvel::platform {

// One call of a batch (SystemCalls::RunBatch).
struct BatchCall {
    enum class Kind : uint8_t { Open, ReadAt, Close };
    Kind What = Kind::Open;
    int Fd = -1;                // ReadAt, Close; for Open the folder
    const char* Path = nullptr; // Open
    int Flags = 0;              // Open
    void* Buffer = nullptr;     // ReadAt
    size_t Count = 0;           // ReadAt
    off_t Offset = 0;           // ReadAt
    int64_t Result = 0;         // what the call returns, or -errno
};

class SystemCalls {
  public:
    virtual ~SystemCalls() = default;

    // Makes calls[0, count), which do not depend on each other, as one
    // request where the kernel takes them so (io_uring): many small files
    // cost a few system calls instead of several each. The same results as
    // making each call on its own, in any order.
    virtual void RunBatch(BatchCall* calls, size_t count);

    virtual int OpenAt(int folder, const char* path, int flags, mode_t mode) = 0;
    virtual int Close(int fd) = 0;
    virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
    virtual ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) = 0;
    // As ReadAt, but only what is in memory already: for the rest the device
    // is set reading and the call fails with EAGAIN at once (preadv2 with
    // RWF_NOWAIT; EOPNOTSUPP where the kernel has none).
    virtual ssize_t ReadAtIfCached(int fd, void* buffer, size_t count, off_t offset) = 0;
    virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
    virtual int Sync(int fd) = 0;
    virtual int Status(int fd, struct stat* status) = 0;
    // fstatat: `flags` as AT_SYMLINK_NOFOLLOW.
    virtual int StatusAt(int folder, const char* path, struct stat* status, int flags) = 0;
    virtual int ChangeMode(int fd, mode_t mode) = 0;
    virtual int ChangeOwner(int fd, uid_t owner, gid_t group) = 0;
    virtual int ChangeTimes(int fd, const struct timespec times[2]) = 0;
    // renameat2: `flags` as RENAME_NOREPLACE.
    virtual int RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) = 0;
    virtual int LinkAt(int fromFolder, const char* from, int toFolder, const char* to) = 0;
    // Gives the open file `fd` (an unnamed O_TMPFILE one among them) the name
    // `to`: linkat of /proc/self/fd/N with AT_SYMLINK_FOLLOW, which refuses a
    // taken name (EEXIST).
    virtual int LinkOpenFile(int fd, int toFolder, const char* to) = 0;
    // unlinkat: `flags` as AT_REMOVEDIR.
    virtual int UnlinkAt(int folder, const char* path, int flags) = 0;
    virtual int MakeFolderAt(int folder, const char* path, mode_t mode) = 0;
    // lseek: `whence` as SEEK_SET, SEEK_DATA or SEEK_HOLE.
    virtual off_t Seek(int fd, off_t offset, int whence) = 0;
    // ftruncate.
    virtual int Truncate(int fd, off_t length) = 0;
    // flistxattr, fgetxattr and fsetxattr: the extended attributes of an open file.
    virtual ssize_t ListAttributes(int fd, char* names, size_t size) = 0;
    virtual ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) = 0;
    virtual int SetAttribute(int fd, const char* name, const void* value, size_t size, int flags) = 0;
    // The kernel's id of the mount that holds the entry (statx STX_MNT_ID),
    // links followed; -1 with errno set where the kernel does not tell.
    virtual int MountAt(int folder, const char* path, uint64_t* mount) = 0;
    // symlinkat: a link `path` in `folder` whose text is `target`.
    virtual int SymbolicLinkAt(const char* target, int folder, const char* path) = 0;
    // ioctl FICLONE: `target` shares every block of `source` (a copy on write).
    virtual int CloneFile(int target, int source) = 0;
    // getdents64: the next entries of the open folder `fd` into `buffer`;
    // the bytes filled, 0 at the end.
    virtual ssize_t ListFolder(int fd, void* buffer, size_t size) = 0;
    // flock: `operation` as LOCK_EX | LOCK_NB.
    virtual int Lock(int fd, int operation) = 0;
    // fstatfs: the file system that holds the open file.
    virtual int FileSystemStatus(int fd, struct statfs* status) = 0;
    // statx: `flags` as AT_EMPTY_PATH, `mask` the fields wanted.
    virtual int StatusExtended(int folder, const char* path, int flags, unsigned mask,
                               struct statx* status) = 0;
    // faccessat: `mode` as W_OK | X_OK.
    virtual int Access(int folder, const char* path, int mode, int flags) = 0;
    // readlinkat: the text of a link, not terminated; the bytes filled.
    virtual ssize_t ReadLinkAt(int folder, const char* path, char* buffer, size_t size) = 0;
};

// The kernel's calls. Tests derive from it to fail some calls and pass the rest.
class PosixSystemCalls : public SystemCalls {
  public:
    constexpr PosixSystemCalls() = default;
    // `rings` false: batches are made one call at a time, as where the
    // kernel or a seccomp policy refuses io_uring.
    explicit constexpr PosixSystemCalls(bool rings) : rings_(rings) {}

    void RunBatch(BatchCall* calls, size_t count) override;

    int OpenAt(int folder, const char* path, int flags, mode_t mode) override;
    int Close(int fd) override;
    ssize_t Read(int fd, void* buffer, size_t count) override;
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override;
    ssize_t ReadAtIfCached(int fd, void* buffer, size_t count, off_t offset) override;
    ssize_t Write(int fd, const void* buffer, size_t count) override;
    int Sync(int fd) override;
    int Status(int fd, struct stat* status) override;
    int StatusAt(int folder, const char* path, struct stat* status, int flags) override;
    int ChangeMode(int fd, mode_t mode) override;
    int ChangeOwner(int fd, uid_t owner, gid_t group) override;
    int ChangeTimes(int fd, const struct timespec times[2]) override;
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) override;
    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to) override;
    int LinkOpenFile(int fd, int toFolder, const char* to) override;
    int UnlinkAt(int folder, const char* path, int flags) override;
    int MakeFolderAt(int folder, const char* path, mode_t mode) override;
    off_t Seek(int fd, off_t offset, int whence) override;
    int Truncate(int fd, off_t length) override;
    ssize_t ListAttributes(int fd, char* names, size_t size) override;
    ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) override;
    int SetAttribute(int fd, const char* name, const void* value, size_t size, int flags) override;
    int MountAt(int folder, const char* path, uint64_t* mount) override;
    int SymbolicLinkAt(const char* target, int folder, const char* path) override;
    int CloneFile(int target, int source) override;
    ssize_t ListFolder(int fd, void* buffer, size_t size) override;
    int Lock(int fd, int operation) override;
    int FileSystemStatus(int fd, struct statfs* status) override;
    int StatusExtended(int folder, const char* path, int flags, unsigned mask, struct statx* status) override;
    int Access(int folder, const char* path, int mode, int flags) override;
    ssize_t ReadLinkAt(int folder, const char* path, char* buffer, size_t size) override;

  private:
    bool rings_ = true;
};

namespace detail {
extern std::atomic<SystemCalls*> CurrentCalls;
}

// The set in effect.
inline SystemCalls& Calls() {
    return *detail::CurrentCalls.load(std::memory_order_relaxed);
}

// Puts `calls` in effect for the object's lifetime, then restores the set
// that was in effect before.
class ScopedSystemCalls {
  public:
    explicit ScopedSystemCalls(SystemCalls& calls)
        : previous_(detail::CurrentCalls.exchange(&calls, std::memory_order_acq_rel)) {}
    ~ScopedSystemCalls() { detail::CurrentCalls.store(previous_, std::memory_order_release); }
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

  private:
    SystemCalls* previous_;
};

} // namespace quorvel::platform
