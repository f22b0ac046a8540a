#include "platform/FileReader.h"

#include "platform/LongPath.h"
#include "platform/SystemCalls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace quorvel::platform {

namespace {

constexpr int ReadOnlyFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

int OpenReadOnly(int folder, const char* path) {
    const int flags = ReadOnlyFlags;
#ifdef O_NOATIME
    // O_NOATIME is refused with EPERM for files the caller does not own.
    int fd = Calls().OpenAt(folder, path, flags | O_NOATIME, 0);
    if (fd >= 0 || errno != EPERM) return fd;
#endif
    return Calls().OpenAt(folder, path, flags, 0);
}

// Raising the limit helps only when the soft limit was the obstacle.
int OpenRetrying(int folder, const char* path) {
    int fd = OpenReadOnly(folder, path);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
        RaiseOpenFileLimit();
        fd = OpenReadOnly(folder, path);
    }
    return fd;
}

// O_NONBLOCK made opening a FIFO or a device harmless; this refuses them,
// and anything that is no longer the file that was sized: 0 or an errno.
int CheckOpened(int fd, const FileIdentity& identity, int64_t size) {
    struct stat st {};
    if (Calls().Status(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (static_cast<int64_t>(st.st_size) != size ||
        (identity.Inode != 0 && (static_cast<uint64_t>(st.st_dev) != identity.Device ||
                                 static_cast<uint64_t>(st.st_ino) != identity.Inode)))
        return ESTALE;
    return 0;
}

} // namespace

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), openError_(std::exchange(other.openError_, 0)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        openError_ = std::exchange(other.openError_, 0);
    }
    return *this;
}

bool FileReader::Open(const std::string& path, const FileIdentity& identity, int64_t size) {
    if (path.size() < PATH_MAX) return OpenAt(AT_FDCWD, path.c_str(), identity, size);
    Close();
    std::string name;
    const int folder = OpenParentFolder(path, name);
    if (folder < 0) {
        openError_ = errno;
        return false;
    }
    const bool opened = OpenAt(folder, name.c_str(), identity, size);
    Calls().Close(folder);
    return opened;
}

bool FileReader::OpenAt(int folder, const char* name, const FileIdentity& identity, int64_t size) {
    Close();
    const int fd = OpenRetrying(folder, name);
    if (fd < 0) {
        // A link in the last component: not the regular file the walk saw.
        openError_ = errno == ELOOP ? ESTALE : errno;
        return false;
    }
    const int error = CheckOpened(fd, identity, size);
    if (error != 0) {
        openError_ = error;
        Calls().Close(fd);
        return false;
    }
    fd_ = fd;
    openError_ = 0;
    return true;
}

void FileReader::Close() {
    if (fd_ >= 0) {
        Calls().Close(fd_);
        fd_ = -1;
    }
}

int64_t FileReader::Read(void* buffer, size_t count) {
    return ReadFully(buffer, count, -1);
}

int64_t FileReader::ReadAt(void* buffer, size_t count, int64_t offset) {
    return offset < 0 ? -1 : ReadFully(buffer, count, offset);
}

// From the read position when `offset` is negative.
int64_t FileReader::ReadFully(void* buffer, size_t count, int64_t offset) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = offset < 0 ? Calls().Read(fd_, out + done, count - done)
                                     : Calls().ReadAt(fd_, out + done, count - done,
                                                      static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t FileReader::ReadOnceAt(void* buffer, size_t count, int64_t offset) {
    for (;;) {
        const ssize_t n = Calls().ReadAt(fd_, buffer, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return static_cast<int64_t>(n);
    }
}

int64_t FileReader::ReadOnce(void* buffer, size_t count) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = Calls().Read(fd_, buffer, count);
        if (n >= 0 || errno != EINTR) return static_cast<int64_t>(n);
    }
}

int64_t FileReader::ReadStartIfCached(void* buffer, size_t count) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = Calls().ReadAtIfCached(fd_, buffer, count, 0);
        if (n >= 0 || errno != EINTR) return static_cast<int64_t>(n);
    }
}

bool FileReader::Seek(int64_t offset) {
    if (fd_ < 0 || offset < 0) return false;
    return Calls().Seek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

void FileReader::AdviseSequential() {
    if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

void FileReader::AdviseRandom() {
    if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

void FileReader::AdviseWillNeed(int64_t offset, int64_t length) {
    if (fd_ >= 0)
        ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

namespace {

// For each folder the nearest folder at or above it among the `limit`
// shallowest, found by its path; -1 when none is.
std::vector<int32_t> Anchors(const std::vector<std::string>& folders, size_t limit) {
    const size_t count = folders.size();
    std::vector<int32_t> byDepth(count);
    for (size_t i = 0; i < count; ++i)
        byDepth[i] = static_cast<int32_t>(i);
    const auto depth = [&](int32_t i) { return std::count(folders[i].begin(), folders[i].end(), '/'); };
    std::nth_element(byDepth.begin(), byDepth.begin() + static_cast<ptrdiff_t>(limit), byDepth.end(),
                     [&](int32_t a, int32_t b) { return depth(a) < depth(b); });
    std::unordered_map<std::string_view, int32_t> held;
    held.reserve(limit);
    for (size_t k = 0; k < limit; ++k)
        held.emplace(folders[byDepth[k]], byDepth[k]);
    std::vector<int32_t> anchors(count, -1);
    for (size_t i = 0; i < count; ++i) {
        std::string_view path = folders[i];
        while (!path.empty()) {
            if (const auto it = held.find(path); it != held.end()) {
                anchors[i] = it->second;
                break;
            }
            // Up one component: keep everything up to the separator before the last one.
            const size_t cut = path.size() >= 2 ? path.rfind('/', path.size() - 2) : std::string_view::npos;
            if (cut == std::string_view::npos) break;
            path = path.substr(0, cut + 1);
        }
    }
    return anchors;
}

} // namespace

FolderHandles::FolderHandles(std::vector<std::string> folders, size_t limit)
    : folders_(std::move(folders)), handles_(new std::atomic<int>[folders_.size()]) {
    for (size_t i = 0; i < folders_.size(); ++i)
        handles_[i].store(Unopened, std::memory_order_relaxed);
    if (folders_.size() > limit) anchors_ = Anchors(folders_, limit);
}

FolderHandles::~FolderHandles() {
    for (size_t i = 0; i < folders_.size(); ++i) {
        const int fd = handles_[i].load(std::memory_order_relaxed);
        if (fd >= 0) Calls().Close(fd);
    }
}

int FolderHandles::Handle(size_t index) {
    int fd = handles_[index].load(std::memory_order_acquire);
    if (fd != Unopened) return fd;
    fd = OpenLongPath(AT_FDCWD, folders_[index], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = NotHeld;
    int expected = Unopened;
    if (!handles_[index].compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) {
        if (fd >= 0) Calls().Close(fd);
        fd = expected;
    }
    return fd;
}

bool FolderHandles::Open(FileReader& file, size_t index, const std::string& name,
                         const FileIdentity& identity, int64_t size) {
    const int32_t anchor = Anchor(index);
    const int fd = anchor >= 0 ? Handle(static_cast<size_t>(anchor)) : NotHeld;
    if (fd >= 0) {
        if (static_cast<size_t>(anchor) == index) return file.OpenAt(fd, name.c_str(), identity, size);
        const std::string& folder = folders_[index];
        const size_t from = folders_[static_cast<size_t>(anchor)].size();
        if (folder.size() - from + name.size() < PATH_MAX) {
            std::string rest;
            rest.reserve(folder.size() - from + name.size());
            rest.append(folder, from).append(name);
            return file.OpenAt(fd, rest.c_str(), identity, size);
        }
    }
    return file.Open(Path(index, name), identity, size);
}

bool FolderHandles::Place(size_t index, const std::string& name, OpenPlace& place) {
    const int32_t anchor = Anchor(index);
    const int fd = anchor >= 0 ? Handle(static_cast<size_t>(anchor)) : NotHeld;
    const std::string& folder = folders_[index];
    const size_t from = fd >= 0 ? folders_[static_cast<size_t>(anchor)].size() : 0;
    if (folder.size() - from + name.size() >= PATH_MAX) return false;
    place.Folder = fd >= 0 ? fd : AT_FDCWD;
    place.Path.assign(folder, from).append(name);
    return true;
}

void ReadWholeFiles(WholeRead* files, size_t count) {
    constexpr size_t Most = 32;
    constexpr int64_t Page = 4096;
#ifdef O_NOATIME
    constexpr int First = ReadOnlyFlags | O_NOATIME;
#else
    constexpr int First = ReadOnlyFlags;
#endif
    std::array<BatchCall, Most> calls;
    std::array<size_t, Most> which;
    std::array<FileReader, Most> opened;
    for (size_t at = 0; at < count; at += Most) {
        const size_t n = std::min(Most, count - at);
        WholeRead* f = files + at;
        for (size_t i = 0; i < n; ++i)
            calls[i] = BatchCall{BatchCall::Kind::Open, f[i].Folder, f[i].Path, First};
        Calls().RunBatch(calls.data(), n);
        // O_NOATIME is refused with EPERM for files the caller does not own.
        size_t refused = 0;
        for (size_t i = 0; i < n; ++i)
            if (First != ReadOnlyFlags && calls[i].Result == -EPERM) which[refused++] = i;
        if (refused > 0) {
            std::array<BatchCall, Most> again;
            for (size_t k = 0; k < refused; ++k)
                again[k] =
                    BatchCall{BatchCall::Kind::Open, f[which[k]].Folder, f[which[k]].Path, ReadOnlyFlags};
            Calls().RunBatch(again.data(), refused);
            for (size_t k = 0; k < refused; ++k)
                calls[which[k]].Result = again[k].Result;
        }
        // The identity check of each opened file, then their reads: one byte
        // more than the size, so that a file that grew is told.
        size_t reads = 0;
        for (size_t i = 0; i < n; ++i) {
            const int64_t r = calls[i].Result;
            if (r >= 0) opened[i].fd_ = static_cast<int>(r);
            // A link in the last component: not the regular file the walk saw.
            f[i].Error = r >= 0        ? CheckOpened(opened[i].fd_, f[i].Identity, f[i].Size)
                         : r == -ELOOP ? ESTALE
                                       : static_cast<int>(-r);
            if (f[i].Error == 0) which[reads++] = i;
        }
        for (size_t k = 0; k < reads; ++k) {
            const size_t i = which[k];
            calls[k] = BatchCall{BatchCall::Kind::ReadAt, opened[i].fd_};
            calls[k].Buffer = f[i].To;
            calls[k].Count = static_cast<size_t>(f[i].Size) + 1;
        }
        Calls().RunBatch(calls.data(), reads);
        for (size_t k = 0; k < reads; ++k) {
            WholeRead& w = f[which[k]];
            FileReader& file = opened[which[k]];
            int64_t got = calls[k].Result;
            // Files are open without waiting (O_NONBLOCK), which a batch
            // heeds: bytes not in memory yet come back as EAGAIN, or as a
            // read that stops where memory stops, with the device already
            // set reading them. Such a read is finished by one that waits,
            // after the batch's others were set going too; a page-sized
            // file's end is made sure of by one as well.
            if (got == -EAGAIN || got == -EINTR || got == -EOPNOTSUPP) got = 0;
            if (got >= 0 && (got < w.Size || (got == w.Size && w.Size % Page == 0))) {
                // One read of all that is left; only if that stops short, on
                // to the end.
                int64_t more = file.ReadOnceAt(w.To + got, static_cast<size_t>(w.Size - got) + 1, got);
                if (more > 0 && got + more < w.Size) {
                    const int64_t last = file.ReadFully(
                        w.To + got + more, static_cast<size_t>(w.Size - got - more) + 1, got + more);
                    more = last < 0 ? -1 : more + last;
                }
                got = more < 0 ? -errno : got + more;
            }
            // A file now shorter or longer is not the file that was sized.
            w.Error = got < 0 ? static_cast<int>(-got) : got == w.Size ? 0 : ESTALE;
        }
        size_t open = 0;
        for (size_t i = 0; i < n; ++i)
            if (opened[i].fd_ >= 0)
                calls[open++] = BatchCall{BatchCall::Kind::Close, std::exchange(opened[i].fd_, -1)};
        Calls().RunBatch(calls.data(), open);
    }
}

void RaiseOpenFileLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return;
    // An unlimited hard limit is still capped by the kernel (fs.nr_open);
    // settle for a generous finite value then.
    if (limit.rlim_max == RLIM_INFINITY) {
        raised.rlim_cur = 1u << 20;
        if (raised.rlim_cur > limit.rlim_cur) ::setrlimit(RLIMIT_NOFILE, &raised);
    }
}

} // namespace quorvel::platform

namespace quorvel::platform {

int64_t SpareFileHandles() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    constexpr int64_t Plenty = int64_t{1} << 20;
    const int64_t soft = limit.rlim_cur == RLIM_INFINITY ? Plenty : static_cast<int64_t>(limit.rlim_cur);
    int64_t open = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++open;
        ::closedir(d);
        --open; // the listing's own descriptor
    } else {
        // No /proc: count the low descriptors that are in use.
        for (int fd = 0; fd < 1024 && fd < soft; ++fd)
            if (::fcntl(fd, F_GETFD) != -1) ++open;
    }
    return std::max<int64_t>(0, std::min(soft, Plenty) - open);
}

} // namespace quorvel::platform
