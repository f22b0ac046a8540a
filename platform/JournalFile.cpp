/*
 * Supplies the undo journal's file-system steps: the state folder from XDG_STATE_HOME or the home
 * folder, a journal file created exclusively and appended with optional flushes, a flock lock
 * whose holder marks a live run, and lookups of entries by name, traits or (device, inode).
 * Descriptors pass through steps::Descriptor so that early returns close them while errno is kept.
 */
#include "platform/JournalFile.h"

#include "platform/Directory.h"
#include "platform/FileSteps.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::platform {

using steps::Descriptor;

namespace {

// Folders whose file system cannot flush them say so with these.
bool CannotSync(int error) {
    // Such a refusal does not fail Create: the file exists, only its folder entry is not flushed.
    return error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // A relative or empty HOME is passed over for the password database's home folder.
    if (home && home[0] == '/') return home;
    if (const struct passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
        return user->pw_dir;
    return {};
}

} // namespace

std::string JournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/Quorvel";
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/state/Quorvel";
}

int MakeJournalFolder(const std::string& folder) {
    return steps::MakeFolders(folder);
}

int AppendOnlyFile::Create(const std::string& path) {
    Close();
    const steps::SplitPath split = steps::Split(path);
    // Opened for reading rather than with O_PATH because the folder is flushed through this
    // descriptor below, and fsync needs a real one.
    const Descriptor folder(steps::OpenFolder(split.Folder, O_RDONLY | O_DIRECTORY));
    if (!folder.Valid()) return errno;
    // O_EXCL with O_NOFOLLOW refuses any existing entry, a dangling link included, with EEXIST.
    fd_ = Calls().OpenAt(folder.Get(), split.Name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return errno;
    if (Calls().Sync(folder.Get()) != 0 && !CannotSync(errno)) return errno;
    return 0;
}

int AppendOnlyFile::Append(std::string_view text, bool sync) {
    if (fd_ < 0) return EBADF;
    if (const int error = steps::WriteAll(fd_, text.data(), text.size())) return error;
    if (sync && Calls().Sync(fd_) != 0) return errno;
    return 0;
}

void AppendOnlyFile::Close() {
    // The descriptor is handed to a Descriptor that closes it at scope end, keeping errno.
    Descriptor closing(fd_);
    fd_ = -1;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    Directory listing;
    if (!listing.Open(folder, true) || !listing.ReadEntries()) return names;
    for (size_t i = 0; i < listing.Count(); ++i)
        names.emplace_back(listing.Name(i));
    return names;
}

int HeldLock::Take(const std::string& path) {
    Release();
    Descriptor fd(Calls().OpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) return errno;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK; on any failure `fd` closes the file
    // on return and fd_ stays -1.
    if (Calls().Lock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return errno;
    // Ownership passes to fd_ only once the lock is held.
    fd_ = fd.Release();
    return 0;
}

void HeldLock::Release() {
    Descriptor closing(fd_);
    fd_ = -1;
}

bool LockHeld(const std::string& path) {
    // A lock file that cannot be opened counts as not held; when the probe's own lock succeeds, it
    // is dropped as `fd` closes on return.
    const Descriptor fd(Calls().OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!fd.Valid()) return false;
    // A lock of another open file, even in this process, refuses this one.
    return Calls().Lock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

bool ReadFileTraits(const std::string& path, TFileTraits& traits) {
    struct stat status {};
    // A link describes itself, and a missing entry gives false with `traits` untouched.
    if (Calls().StatusAt(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    traits.Stamp = StampOf(status);
    traits.Mode = status.st_mode;
    traits.AccessNs = NanosecondsOf(status.st_atim);
    traits.Regular = S_ISREG(status.st_mode);
    return true;
}

std::string FindByIdentity(const std::string& folder, const FileIdentity& identity) {
    Directory listing;
    if (!listing.Open(folder, true) || !listing.ReadEntries()) return {};
    for (size_t i = 0; i < listing.Count(); ++i) {
        EntryStatus status;
        // The first listed entry with a matching identity wins; an entry whose stat fails is
        // skipped.
        if (listing.StatEntry(i, status, false) && status.Identity == identity)
            return std::string(listing.Name(i));
    }
    return {};
}

} // namespace quorvel::platform
