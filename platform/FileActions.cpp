// The file actions never overwrite a file and never lose one. A name is taken
// only through calls that refuse a taken name atomically (renameat2 with
// RENAME_NOREPLACE, or a hard link where the file system lacks that flag or
// the file is an unnamed copy), so a file that appears between a check and
// the rename is still never replaced.
// Every system call goes through platform/SystemCalls, so tests can fail any
// step and check that the file is still whole at its old or its new place.
#include "platform/FileActions.h"

#include "platform/FileSteps.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvel::platform {

using steps::CopyAttributes;
using steps::CopyContent;
using steps::CopyOwnerModeTimes;
using steps::Descriptor;
using steps::FreeName;
using steps::OpenFolder;
using steps::RenameNoReplace;
using steps::Split;
using steps::SplitPath;

namespace {

constexpr size_t CopyBlock = size_t{1} << 20;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Folders whose file system cannot flush them say so with these.
bool CannotSync(int error) {
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// A folder whose file system has no unnamed files (O_TMPFILE) says so with
// these (EISDIR: a kernel that does not know the flag).
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// A file system that cannot tell data from holes (SEEK_DATA) says so with these.
bool NoSeekData(int error) {
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// A name in the target folder no user file has: hidden, and unique to this
// process and attempt.
std::string TemporaryName(int attempt) {
    return ".quorvel-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
}

// The copy in the target folder until it is whole and has its final name.
// Where the file system allows, it has no name at all until then (O_TMPFILE),
// so even a process killed halfway leaves nothing behind; elsewhere it has a
// hidden temporary name. Whatever name it has is removed unless kept, so no
// failure leaves a partial file behind.
class PartialCopy {
  public:
    explicit PartialCopy(int folder) : folder_(folder) {}
    ~PartialCopy() {
        if (!name_.empty()) {
            const int saved = errno;
            Calls().UnlinkAt(folder_, name_.c_str(), 0);
            errno = saved;
        }
    }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    // Creates the copy's file, readable by its owner only until the copy is
    // complete. The descriptor, or -1 with errno set.
    int Create() {
        const int fd = Calls().OpenAt(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0 || !NoUnnamedFiles(errno)) return fd;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = TemporaryName(attempt);
            const int named = Calls().OpenAt(folder_, name.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (named >= 0) {
                name_ = std::move(name);
                return named;
            }
            if (errno != EEXIST) return -1;
        }
        errno = EEXIST;
        return -1;
    }

    // Gives the whole copy `fd` the first free name for `name` from the
    // `firstFree`th on, never taking a taken name; from then on that name is
    // the one removed unless kept. 0 (`placed` and `taken` say which) or the
    // errno.
    int Place(int fd, const std::string& name, int firstFree, std::string& placed, int& taken) {
        int error = EEXIST;
        for (int n = firstFree; n <= steps::FreeNameLimit && error == EEXIST; ++n) {
            std::string candidate = FreeName(name, n);
            if (name_.empty())
                error = Calls().LinkOpenFile(fd, folder_, candidate.c_str()) == 0 ? 0 : errno;
            else
                error = RenameNoReplace(folder_, name_.c_str(), folder_, candidate.c_str());
            if (error == 0) {
                placed = candidate;
                taken = n;
                name_ = std::move(candidate);
            }
        }
        return error;
    }

    void Keep() { name_.clear(); }

  private:
    int folder_;
    std::string name_;
};

// Copies the bytes [begin, end) of `from` to the same place in `to`. ESTALE
// when the source ends before `end` (it shrank while it was copied).
int CopyRange(int from, int to, off_t begin, off_t end, unsigned char* buffer) {
    if (Calls().Seek(to, begin, SEEK_SET) < 0) return errno;
    off_t at = begin;
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(CopyBlock)));
        const ssize_t n = Calls().ReadAt(from, buffer, want, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ESTALE;
        if (const int error = steps::WriteAll(to, buffer, static_cast<size_t>(n))) return error;
        at += n;
    }
    return 0;
}

// 0 when the open file `fd` is still exactly `stamp` (SameFileUnchanged),
// ESTALE when it was written since, otherwise the errno.
int CheckUnchanged(int fd, const TFileStamp& stamp) {
    struct stat now {};
    if (Calls().Status(fd, &now) != 0) return errno;
    return SameFileUnchanged(StampOf(now), stamp) ? 0 : ESTALE;
}

// The move across file systems: the regular file `fromName` is copied into
// `toFolder` (content with its holes, extended attributes and ACLs,
// permissions, times, owner where allowed), flushed, given the first free
// name from the `firstFree`th on, the folder flushed, and only then is the
// source removed. The source must be exactly `expected` (where given) when it
// is opened, and exactly the file it was then after its last byte is read and
// again just before it is removed; any change fails with ESTALE. On any
// failure the copy is removed and the source is untouched.
int CopyAcross(int fromFolder, const std::string& fromName, int toFolderPath, const std::string& toName,
               int firstFree, std::string& placedName, const TFileStamp* expected = nullptr,
               int* taken = nullptr) {
    const Descriptor source(Calls().OpenAt(fromFolder, fromName.c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!source.Valid()) return errno;
    struct stat status {};
    if (Calls().Status(source.Get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    const TFileStamp opened = StampOf(status);
    if (expected && !SameFileUnchanged(opened, *expected)) return ESTALE;

    // A descriptor that can be flushed, unlike the O_PATH one.
    const Descriptor folder(Calls().OpenAt(toFolderPath, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!folder.Valid()) return errno;
    PartialCopy copy(folder.Get());
    const Descriptor target(copy.Create());
    if (!target.Valid()) return errno;

    if (const int error = CopyContent(source.Get(), target.Get(), status.st_size)) return error;
    if (const int error = CopyAttributes(source.Get(), target.Get())) return error;
    // Everything is read: a file written meanwhile gave a torn copy.
    if (const int error = CheckUnchanged(source.Get(), opened)) return error;
    if (const int error = CopyOwnerModeTimes(target.Get(), status)) return error;
    if (Calls().Sync(target.Get()) != 0) return errno;

    std::string name;
    int n = firstFree;
    if (const int error = copy.Place(target.Get(), toName, firstFree, name, n)) return error;
    if (Calls().Sync(folder.Get()) != 0 && !CannotSync(errno)) return errno;

    // The source name must still lead to exactly the file that was copied.
    if (const int error = steps::CheckExpected(fromFolder, fromName, &opened)) return error;
    if (Calls().UnlinkAt(fromFolder, fromName.c_str(), 0) != 0) return errno;
    copy.Keep();
    placedName = name;
    if (taken) *taken = n;
    return 0;
}

// The listed file's folder, opened as TListedFile says, and the check that
// its name still leads to exactly the file the search saw. 0 or the errno.
int OpenListed(const TListedFile& file, Descriptor& folder, std::string& name, int flags = O_PATH) {
    SplitPath split = Split(file.Path);
    if (split.Name.empty()) return EISDIR;
    folder.Reset(steps::OpenListedFolder(split.Folder, file.RootLength, flags));
    if (!folder.Valid()) return errno;
    name = std::move(split.Name);
    return steps::CheckExpected(folder.Get(), name, file.Expected);
}

} // namespace

// Copies the `size` bytes of `from` into the empty `to`, holes kept: only the
// extents that hold data are read and written (SEEK_DATA, SEEK_HOLE), then
// the copy is given its full size. Where the file system cannot tell data
// from holes, every byte is copied. 0 or the errno.
int steps::CopyContent(int from, int to, off_t size) {
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[CopyBlock]);
    off_t at = 0;
    while (at < size) {
        const off_t data = Calls().Seek(from, at, SEEK_DATA);
        if (data < 0) {
            // Nothing but a hole from `at` to the end.
            if (errno == ENXIO) break;
            if (!NoSeekData(errno)) return errno;
            if (const int error = CopyRange(from, to, at, size, buffer.get())) return error;
            break;
        }
        if (data >= size) break;
        const off_t hole = Calls().Seek(from, data, SEEK_HOLE);
        if (hole < 0) return errno;
        const off_t end = std::min(hole, size);
        if (const int error = CopyRange(from, to, data, end, buffer.get())) return error;
        at = end;
    }
    return Calls().Truncate(to, size) == 0 ? 0 : errno;
}

TNameParts SplitExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {name, std::string_view()};
    return {name.substr(0, dot), name.substr(dot)};
}

int FreeNameMemo::FirstToTry(const FileIdentity& folder, std::string_view name) const {
    const auto found = taken_.find(Key(folder, name));
    return found == taken_.end() ? 1 : found->second + 1;
}

void FreeNameMemo::Taken(const FileIdentity& folder, std::string_view name, int n) {
    int& last = taken_[Key(folder, name)];
    if (n > last) last = n;
}

std::string FreeNameMemo::Key(const FileIdentity& folder, std::string_view name) {
    std::string key = std::to_string(folder.Device) + ':' + std::to_string(folder.Inode) + '/';
    key += name;
    return key;
}

int RemoveFile(const TListedFile& file) {
    Descriptor folder;
    std::string name;
    if (const int error = OpenListed(file, folder, name)) return error;
    // unlinkat refuses a folder with EISDIR.
    if (Calls().UnlinkAt(folder.Get(), name.c_str(), 0) != 0) return errno;
    return 0;
}

int MoveWithoutOverwrite(const TListedFile& source, const std::string& target, std::string& placed,
                         FreeNameMemo* memo) {
    const SplitPath from = Split(source.Path);
    const SplitPath to = Split(target);
    if (from.Name.empty() || to.Name.empty()) return EINVAL;
    Descriptor fromFolder;
    std::string fromName;
    if (const int error = OpenListed(source, fromFolder, fromName)) return error;
    // A rename stays in the folder the file was reached in.
    const Descriptor toFolder(to.Folder == from.Folder
                                  ? Calls().OpenAt(fromFolder.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0)
                                  : OpenFolder(to.Folder));
    if (!toFolder.Valid()) return errno;

    struct stat status {};
    if (Calls().StatusAt(fromFolder.Get(), fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;

    struct stat toStatus {};
    if (Calls().Status(toFolder.Get(), &toStatus) != 0) return errno;
    const FileIdentity toIdentity{static_cast<uint64_t>(toStatus.st_dev),
                                  static_cast<uint64_t>(toStatus.st_ino)};
    // A move onto its own place leaves the file where it is, rather than
    // renaming it to a free name beside itself.
    if (from.Name == to.Name) {
        struct stat fromStatus {};
        if (Calls().Status(fromFolder.Get(), &fromStatus) != 0) return errno;
        if (SameFile(fromStatus, toStatus)) {
            placed = source.Path;
            return 0;
        }
    }

    const int first = memo ? memo->FirstToTry(toIdentity, to.Name) : 1;
    for (int n = first; n <= steps::FreeNameLimit; ++n) {
        const std::string name = FreeName(to.Name, n);
        int error = RenameNoReplace(fromFolder.Get(), fromName.c_str(), toFolder.Get(), name.c_str());
        if (error == 0) {
            if (memo) memo->Taken(toIdentity, to.Name, n);
            placed = to.Folder + name;
            return 0;
        }
        if (error == EXDEV) {
            std::string placedName;
            int taken = n;
            error = CopyAcross(fromFolder.Get(), fromName, toFolder.Get(), to.Name, n, placedName,
                               source.Expected, &taken);
            if (error == 0) {
                if (memo) memo->Taken(toIdentity, to.Name, taken);
                placed = to.Folder + placedName;
            }
            return error;
        }
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

} // namespace quorvel::platform
