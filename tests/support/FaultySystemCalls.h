// For tests only: system calls that fail when told to. Every call passes to
// the kernel except those a `Fault` picks by kind, by how many matching calls
// came before, and optionally by path; those fail with the fault's errno (or,
// for a write, pass only some bytes). Install with ScopedSystemCalls:
//
//     FaultySystemCalls calls({{SystemCall::Read, EIO, 2}});  // the 2nd read
//     ScopedSystemCalls scope(calls);
//
// A fault's path predicate sees the full path of the entry the call is about:
// the named path for *at calls (resolved against the folder descriptor), the
// file's path for calls on a descriptor (through /proc/self/fd), and either of
// the two paths of a rename or a link.
//
// A hook runs test code at chosen calls, before they reach the kernel: a
// writer that changes a file while it is being read, a process that kills
// itself halfway through a copy:
//
//     calls.AddHook(SystemCall::Read, [&](int nth) { if (nth == 2) Rewrite(); }, PathContains("/from/"));
#pragma once

#include "platform/SystemCalls.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quorvel::platform {

enum class SystemCall {
    Open,
    Close,
    Read, // read, pread and preadv2
    Write,
    Sync,
    Status, // fstat and fstatat
    ChangeMode,
    ChangeOwner,
    ChangeTimes,
    Rename,
    Link, // linkat, of a name or of an open file
    Unlink,
    MakeFolder,
    Mount,
    Seek,
    Truncate,
    ListAttributes,
    GetAttribute,
    SetAttribute,
    Clone,
    List,       // getdents64
    Lock,       // flock
    FileSystem, // fstatfs
    StatusX,    // statx
    Access,     // faccessat
    ReadLink,   // readlinkat
    Count_
};

struct Fault {
    using PathTest = std::function<bool(const std::string& path)>;

    Fault(SystemCall call, int error, int nth = 1, int times = 1, PathTest where = {}, size_t shortWrite = 0)
        : Call(call), Error(error), Nth(nth), Times(times), Where(std::move(where)), ShortWrite(shortWrite) {}

    SystemCall Call;
    // The errno to fail with; 0 makes a Write fault short instead (below).
    int Error;
    // The first matching call that fails (1 = the first).
    int Nth;
    // How many matching calls fail from the Nth on; 0 = every one.
    int Times;
    // When set, only calls about a path it accepts count as matching.
    PathTest Where;
    // With Error 0, a Write passes at most this many bytes.
    size_t ShortWrite;
};

// True for paths that contain `part`, for Fault::Where.
inline std::function<bool(const std::string&)> PathContains(std::string part) {
    return [part = std::move(part)](const std::string& path) { return path.find(part) != std::string::npos; };
}

class FaultySystemCalls : public PosixSystemCalls {
  public:
    FaultySystemCalls() = default;
    explicit FaultySystemCalls(std::vector<Fault> faults) {
        for (Fault& f : faults)
            Add(std::move(f));
    }

    void Add(Fault fault) {
        std::lock_guard lock(mutex_);
        rules_.push_back({std::move(fault), 0});
    }
    // Runs `run` at every call of the kind `call` (only those about a path
    // `where` accepts, when given) before the call passes or fails, with the
    // number of such calls so far (1 = the first). Hooks run outside the
    // lock, so they may make calls through the seam themselves.
    void AddHook(SystemCall call, std::function<void(int nth)> run, Fault::PathTest where = {}) {
        std::lock_guard lock(mutex_);
        hooks_.push_back({call, std::move(run), std::move(where), 0});
    }
    // How often the faults struck, and how many calls of a kind were made.
    int Struck() const {
        std::lock_guard lock(mutex_);
        return struck_;
    }
    int Made(SystemCall call) const {
        std::lock_guard lock(mutex_);
        return made_[static_cast<size_t>(call)];
    }

    // Each call of a batch is checked as the call on its own would be; the
    // ones that pass go to the kernel together, as they would have.
    void RunBatch(BatchCall* calls, size_t count) override {
        std::vector<BatchCall> passing;
        std::vector<size_t> where;
        for (size_t i = 0; i < count; ++i) {
            BatchCall& c = calls[i];
            const SystemCall kind = c.What == BatchCall::Kind::Open     ? SystemCall::Open
                                    : c.What == BatchCall::Kind::ReadAt ? SystemCall::Read
                                                                        : SystemCall::Close;
            const int e = Check(kind, kind == SystemCall::Open ? At(c.Fd, c.Path) : Of(c.Fd));
            // A close that fails closes the descriptor all the same.
            if (e != 0 && kind != SystemCall::Close) {
                c.Result = -e;
                continue;
            }
            if (e != 0) {
                PosixSystemCalls::Close(c.Fd);
                c.Result = -e;
                continue;
            }
            passing.push_back(c);
            where.push_back(i);
        }
        PosixSystemCalls::RunBatch(passing.data(), passing.size());
        for (size_t k = 0; k < passing.size(); ++k)
            calls[where[k]] = passing[k];
    }

    int OpenAt(int folder, const char* path, int flags, mode_t mode) override {
        if (const int e = Check(SystemCall::Open, At(folder, path))) return Fail(e);
        return PosixSystemCalls::OpenAt(folder, path, flags, mode);
    }
    int Close(int fd) override {
        // The descriptor is closed either way, as the kernel does.
        const int e = Check(SystemCall::Close, Of(fd));
        const int result = PosixSystemCalls::Close(fd);
        return e ? Fail(e) : result;
    }
    ssize_t Read(int fd, void* buffer, size_t count) override {
        if (const int e = Check(SystemCall::Read, Of(fd))) return Fail(e);
        return PosixSystemCalls::Read(fd, buffer, count);
    }
    ssize_t ReadAt(int fd, void* buffer, size_t count, off_t offset) override {
        if (const int e = Check(SystemCall::Read, Of(fd))) return Fail(e);
        return PosixSystemCalls::ReadAt(fd, buffer, count, offset);
    }
    ssize_t ReadAtIfCached(int fd, void* buffer, size_t count, off_t offset) override {
        if (const int e = Check(SystemCall::Read, Of(fd))) return Fail(e);
        return PosixSystemCalls::ReadAtIfCached(fd, buffer, count, offset);
    }
    ssize_t Write(int fd, const void* buffer, size_t count) override {
        size_t limit = count;
        if (const int e = Check(SystemCall::Write, Of(fd), &limit)) return Fail(e);
        return PosixSystemCalls::Write(fd, buffer, limit < count ? limit : count);
    }
    int Sync(int fd) override {
        if (const int e = Check(SystemCall::Sync, Of(fd))) return Fail(e);
        return PosixSystemCalls::Sync(fd);
    }
    int Status(int fd, struct stat* status) override {
        if (const int e = Check(SystemCall::Status, Of(fd))) return Fail(e);
        return PosixSystemCalls::Status(fd, status);
    }
    int StatusAt(int folder, const char* path, struct stat* status, int flags) override {
        if (const int e = Check(SystemCall::Status, At(folder, path))) return Fail(e);
        return PosixSystemCalls::StatusAt(folder, path, status, flags);
    }
    int ChangeMode(int fd, mode_t mode) override {
        if (const int e = Check(SystemCall::ChangeMode, Of(fd))) return Fail(e);
        return PosixSystemCalls::ChangeMode(fd, mode);
    }
    int ChangeOwner(int fd, uid_t owner, gid_t group) override {
        if (const int e = Check(SystemCall::ChangeOwner, Of(fd))) return Fail(e);
        return PosixSystemCalls::ChangeOwner(fd, owner, group);
    }
    int ChangeTimes(int fd, const struct timespec times[2]) override {
        if (const int e = Check(SystemCall::ChangeTimes, Of(fd))) return Fail(e);
        return PosixSystemCalls::ChangeTimes(fd, times);
    }
    int RenameAt(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) override {
        if (const int e = Check(SystemCall::Rename, Both(fromFolder, from, toFolder, to))) return Fail(e);
        return PosixSystemCalls::RenameAt(fromFolder, from, toFolder, to, flags);
    }
    int LinkAt(int fromFolder, const char* from, int toFolder, const char* to) override {
        if (const int e = Check(SystemCall::Link, Both(fromFolder, from, toFolder, to))) return Fail(e);
        return PosixSystemCalls::LinkAt(fromFolder, from, toFolder, to);
    }
    int LinkOpenFile(int fd, int toFolder, const char* to) override {
        if (const int e = Check(SystemCall::Link, OfAndAt(fd, toFolder, to))) return Fail(e);
        return PosixSystemCalls::LinkOpenFile(fd, toFolder, to);
    }
    int UnlinkAt(int folder, const char* path, int flags) override {
        if (const int e = Check(SystemCall::Unlink, At(folder, path))) return Fail(e);
        return PosixSystemCalls::UnlinkAt(folder, path, flags);
    }
    int MakeFolderAt(int folder, const char* path, mode_t mode) override {
        if (const int e = Check(SystemCall::MakeFolder, At(folder, path))) return Fail(e);
        return PosixSystemCalls::MakeFolderAt(folder, path, mode);
    }
    int MountAt(int folder, const char* path, uint64_t* mount) override {
        if (const int e = Check(SystemCall::Mount, At(folder, path))) return Fail(e);
        return PosixSystemCalls::MountAt(folder, path, mount);
    }
    // A symbolic link is made where a hard link would be: the same fault.
    int SymbolicLinkAt(const char* target, int folder, const char* path) override {
        if (const int e = Check(SystemCall::Link, At(folder, path))) return Fail(e);
        return PosixSystemCalls::SymbolicLinkAt(target, folder, path);
    }
    ssize_t ListFolder(int fd, void* buffer, size_t size) override {
        if (const int e = Check(SystemCall::List, Of(fd))) return Fail(e);
        return PosixSystemCalls::ListFolder(fd, buffer, size);
    }
    int Lock(int fd, int operation) override {
        if (const int e = Check(SystemCall::Lock, Of(fd))) return Fail(e);
        return PosixSystemCalls::Lock(fd, operation);
    }
    int FileSystemStatus(int fd, struct statfs* status) override {
        if (const int e = Check(SystemCall::FileSystem, Of(fd))) return Fail(e);
        return PosixSystemCalls::FileSystemStatus(fd, status);
    }
    int StatusExtended(int folder, const char* path, int flags, unsigned mask,
                       struct statx* status) override {
        if (const int e = Check(SystemCall::StatusX, At(folder, path))) return Fail(e);
        return PosixSystemCalls::StatusExtended(folder, path, flags, mask, status);
    }
    int Access(int folder, const char* path, int mode, int flags) override {
        if (const int e = Check(SystemCall::Access, At(folder, path))) return Fail(e);
        return PosixSystemCalls::Access(folder, path, mode, flags);
    }
    ssize_t ReadLinkAt(int folder, const char* path, char* buffer, size_t size) override {
        if (const int e = Check(SystemCall::ReadLink, At(folder, path))) return Fail(e);
        return PosixSystemCalls::ReadLinkAt(folder, path, buffer, size);
    }
    int CloneFile(int target, int source) override {
        if (const int e = Check(SystemCall::Clone, [=] {
                return std::vector<std::string>{LinkTarget(source), LinkTarget(target)};
            }))
            return Fail(e);
        return PosixSystemCalls::CloneFile(target, source);
    }

    off_t Seek(int fd, off_t offset, int whence) override {
        if (const int e = Check(SystemCall::Seek, Of(fd))) return Fail(e);
        return PosixSystemCalls::Seek(fd, offset, whence);
    }
    int Truncate(int fd, off_t length) override {
        if (const int e = Check(SystemCall::Truncate, Of(fd))) return Fail(e);
        return PosixSystemCalls::Truncate(fd, length);
    }
    ssize_t ListAttributes(int fd, char* names, size_t size) override {
        if (const int e = Check(SystemCall::ListAttributes, Of(fd))) return Fail(e);
        return PosixSystemCalls::ListAttributes(fd, names, size);
    }
    ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) override {
        if (const int e = Check(SystemCall::GetAttribute, Of(fd))) return Fail(e);
        return PosixSystemCalls::GetAttribute(fd, name, value, size);
    }
    int SetAttribute(int fd, const char* name, const void* value, size_t size, int flags) override {
        if (const int e = Check(SystemCall::SetAttribute, Of(fd))) return Fail(e);
        return PosixSystemCalls::SetAttribute(fd, name, value, size, flags);
    }

  private:
    struct Rule {
        Fault F;
        int Matched;
    };
    struct Hook {
        SystemCall Call;
        std::function<void(int nth)> Run;
        Fault::PathTest Where;
        int Matched;
    };
    // The path(s) a call is about, worked out only when a rule asks.
    using Paths = std::function<std::vector<std::string>()>;

    static int Fail(int error) {
        errno = error;
        return -1;
    }
    static std::string FolderPath(int folder) {
        if (folder == AT_FDCWD) {
            char cwd[PATH_MAX];
            return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
        }
        return LinkTarget(folder);
    }
    static std::string LinkTarget(int fd) {
        char target[PATH_MAX];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
    }
    static std::string Join(int folder, const char* path) {
        if (path[0] == '/') return path;
        const std::string base = FolderPath(folder);
        if (path[0] == '\0' || (path[0] == '.' && path[1] == '\0')) return base;
        return base == "/" ? "/" + std::string(path) : base + "/" + path;
    }
    static Paths At(int folder, const char* path) {
        return [folder, path] { return std::vector<std::string>{Join(folder, path)}; };
    }
    static Paths Of(int fd) {
        return [fd] { return std::vector<std::string>{LinkTarget(fd)}; };
    }
    static Paths Both(int fromFolder, const char* from, int toFolder, const char* to) {
        return [=] { return std::vector<std::string>{Join(fromFolder, from), Join(toFolder, to)}; };
    }
    static Paths OfAndAt(int fd, int toFolder, const char* to) {
        return [=] { return std::vector<std::string>{LinkTarget(fd), Join(toFolder, to)}; };
    }

    // True when the call is about a path `where` accepts (or `where` is unset).
    static bool Matches(const Fault::PathTest& where, const Paths& paths, std::vector<std::string>& known,
                        bool& resolved) {
        if (!where) return true;
        if (!resolved) {
            known = paths();
            resolved = true;
        }
        for (const std::string& p : known)
            if (where(p)) return true;
        return false;
    }

    // The errno the call must fail with, or 0 to let it pass; a short write
    // lowers `limit` instead. The call's hooks run first, outside the lock.
    int Check(SystemCall call, const Paths& paths, size_t* limit = nullptr) {
        std::vector<std::function<void()>> due;
        int error = 0;
        {
            std::lock_guard lock(mutex_);
            ++made_[static_cast<size_t>(call)];
            std::vector<std::string> known;
            bool resolved = false;
            for (Hook& hook : hooks_) {
                if (hook.Call != call || !Matches(hook.Where, paths, known, resolved)) continue;
                due.push_back([run = hook.Run, nth = ++hook.Matched] { run(nth); });
            }
            for (Rule& rule : rules_) {
                if (rule.F.Call != call || !Matches(rule.F.Where, paths, known, resolved)) continue;
                const int n = ++rule.Matched;
                if (n < rule.F.Nth || (rule.F.Times > 0 && n >= rule.F.Nth + rule.F.Times)) continue;
                // Every rule counts the call, also after one has struck.
                if (error != 0) continue;
                ++struck_;
                if (rule.F.Error != 0)
                    error = rule.F.Error;
                else if (limit && rule.F.ShortWrite < *limit)
                    *limit = rule.F.ShortWrite;
            }
        }
        for (const auto& run : due)
            run();
        return error;
    }

    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
    std::vector<Hook> hooks_;
    std::array<int, static_cast<size_t>(SystemCall::Count_)> made_{};
    int struck_ = 0;
};

} // namespace quorvel::platform
