// The file actions never overwrite a file and never lose one. A name is taken
// only through calls that refuse a taken name atomically (renameat2 with
// RENAME_NOREPLACE, or a hard link where the file system lacks that flag), so
// a file that appears between a check and the rename is still never replaced.
// Every system call goes through platform/SystemCalls, so tests can fail any
// step and check that the file is still whole at its old or its new place.
#include "platform/FileActions.h"

#include "platform/FileSteps.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorvel::platform {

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

// A name in the target folder no user file has: hidden, and unique to this
// process and attempt.
std::string TemporaryName(int attempt) {
    return ".quorvel-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
}

// The copy under its temporary name until it is given its final name; removed
// unless kept, so no failure leaves a partial file behind.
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

    // Creates the temporary file, readable by its owner only until the copy
    // is complete. The descriptor, or -1 with errno set.
    int Create() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = TemporaryName(attempt);
            const int fd = Calls().OpenAt(folder_, name.c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                name_ = name;
                return fd;
            }
            if (errno != EEXIST) return -1;
        }
        errno = EEXIST;
        return -1;
    }
    const std::string& Name() const { return name_; }
    // The copy now lives under `name`: remove that name instead, unless Keep.
    void Renamed(std::string name) { name_ = std::move(name); }
    void Keep() { name_.clear(); }

  private:
    int folder_;
    std::string name_;
};

int CopyContent(int from, int to, int64_t size) {
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[CopyBlock]);
    int64_t copied = 0;
    for (;;) {
        const ssize_t n = Calls().Read(from, buffer.get(), CopyBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        if (const int error = steps::WriteAll(to, buffer.get(), static_cast<size_t>(n))) return error;
        copied += n;
    }
    // A file that shrank or grew while it was copied is not copied whole.
    return copied == size ? 0 : ESTALE;
}

// The move across file systems: the regular file `fromName` is copied into
// `toFolder` (content, permissions, times, owner where allowed), flushed,
// given the first free name from the `firstFree`th on, the folder flushed,
// and only then is the source removed. On any failure the copy is removed
// and the source is untouched.
int CopyAcross(int fromFolder, const std::string& fromName, int toFolderPath, const std::string& toName,
               int firstFree, std::string& placedName, const TFileStamp* expected = nullptr, int* taken = nullptr) {
    const Descriptor source(Calls().OpenAt(fromFolder, fromName.c_str(),
                                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!source.Valid()) return errno;
    struct stat status {};
    if (Calls().Status(source.Get(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (expected && !SameFileUnchanged(StampOf(status), *expected)) return ESTALE;

    // A descriptor that can be flushed, unlike the O_PATH one.
    const Descriptor folder(Calls().OpenAt(toFolderPath, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!folder.Valid()) return errno;
    PartialCopy copy(folder.Get());
    const Descriptor target(copy.Create());
    if (!target.Valid()) return errno;

    if (const int error = CopyContent(source.Get(), target.Get(), status.st_size)) return error;
    // Only root may give the copy another owner; anyone else keeps it.
    Calls().ChangeOwner(target.Get(), status.st_uid, status.st_gid);
    if (Calls().ChangeMode(target.Get(), status.st_mode & 07777) != 0) return errno;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (Calls().ChangeTimes(target.Get(), times) != 0) return errno;
    if (Calls().Sync(target.Get()) != 0) return errno;

    std::string name;
    int error = EEXIST;
    for (int n = firstFree; n <= steps::FreeNameLimit && error == EEXIST; ++n) {
        name = FreeName(toName, n);
        error = RenameNoReplace(folder.Get(), copy.Name().c_str(), folder.Get(), name.c_str());
        if (error == 0 && taken) *taken = n;
    }
    if (error != 0) return error;
    copy.Renamed(name);
    if (Calls().Sync(folder.Get()) != 0 && !CannotSync(errno)) return errno;

    // The source name must still lead to the file that was copied.
    struct stat now {};
    if (Calls().StatusAt(fromFolder, fromName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!SameFile(now, status)) return ESTALE;
    if (Calls().UnlinkAt(fromFolder, fromName.c_str(), 0) != 0) return errno;
    copy.Keep();
    placedName = name;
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
    const Descriptor toFolder(to.Folder == from.Folder ? Calls().OpenAt(fromFolder.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0)
                                                       : OpenFolder(to.Folder));
    if (!toFolder.Valid()) return errno;

    struct stat status {};
    if (Calls().StatusAt(fromFolder.Get(), fromName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;

    struct stat toStatus {};
    if (Calls().Status(toFolder.Get(), &toStatus) != 0) return errno;
    const FileIdentity toIdentity{static_cast<uint64_t>(toStatus.st_dev), static_cast<uint64_t>(toStatus.st_ino)};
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
            error = CopyAcross(fromFolder.Get(), fromName, toFolder.Get(), to.Name, n, placedName, source.Expected, &taken);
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
