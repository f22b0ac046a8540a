#include "platform/SettingsStorage.h"

#include "platform/FileSteps.h"
#include "platform/SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

std::string ParentFolder(const std::string& path) {
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return path.substr(0, cut);
}

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = Calls().Write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

// The file a write should replace: the target of a link, so the link survives.
std::string ReplacementTarget(const std::string& path) {
    struct stat st {};
    if (Calls().StatusAt(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        const int fd = Calls().OpenAt(AT_FDCWD, path.c_str(), O_PATH | O_CLOEXEC, 0);
        if (fd >= 0) {
            std::string resolved = steps::PathOfFolder(fd);
            Calls().Close(fd);
            if (!resolved.empty()) return resolved;
        }
    }
    return path;
}

// A name beside `target` that no file has yet; the counter keeps two saves
// of one process apart.
std::string TemporaryName(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The new file's text, permissions and owner (those of the file it
// replaces, where there is one), flushed to the disk.
int Fill(int fd, const struct stat* old, std::string_view contents) {
    if (old) {
        // Ownership can only be kept by root; the mode always can.
        if (::geteuid() == 0) (void)Calls().ChangeOwner(fd, old->st_uid, old->st_gid);
        (void)Calls().ChangeMode(fd, old->st_mode & 07777);
    }
    if (const int error = WriteAll(fd, contents); error != 0) return error;
    return Calls().Sync(fd) == 0 ? 0 : errno;
}

// Writes the new text to a file beside `target` and names it `temp`; 0 or
// errno, and nothing left behind on failure. The file is made without a name
// (O_TMPFILE) and named only once it is whole and on the disk, so a process
// killed while writing leaves no half-written file; where the file system
// cannot do that, a named file is written and removed on failure.
int WriteTemporary(const std::string& target, const struct stat* old, std::string_view contents,
                   std::string& temp) {
    const int unnamed =
        Calls().OpenAt(AT_FDCWD, ParentFolder(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        int error = Fill(unnamed, old, contents);
        bool named = false;
        if (error == 0) {
            for (int attempt = 0; attempt < 100 && !named; ++attempt) {
                temp = TemporaryName(target);
                named = Calls().LinkOpenFile(unnamed, AT_FDCWD, temp.c_str()) == 0;
                if (!named && errno != EEXIST) break;
            }
        }
        Calls().Close(unnamed);
        // A write or flush that failed fails the same way with a name; only
        // a file that could not be named (no /proc) is tried again.
        if (named || error != 0) return error;
    }

    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TemporaryName(target);
        fd = Calls().OpenAt(AT_FDCWD, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    int error = Fill(fd, old, contents);
    if (Calls().Close(fd) != 0 && error == 0) error = errno;
    if (error != 0) Calls().UnlinkAt(AT_FDCWD, temp.c_str(), 0);
    return error;
}

} // namespace

int ReadWholeFile(const std::string& path, std::string& contents) {
    contents.clear();
    const int fd = Calls().OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) return errno;
    struct stat st {};
    if (Calls().Status(fd, &st) != 0) {
        const int e = errno;
        Calls().Close(fd);
        return e;
    }
    if (S_ISDIR(st.st_mode)) {
        Calls().Close(fd);
        return EISDIR;
    }
    if (!S_ISREG(st.st_mode)) {
        Calls().Close(fd);
        return EINVAL;
    }
    // Read straight into the string; the size is a guess, the file may change.
    contents.resize(static_cast<size_t>(st.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == contents.size()) contents.resize(contents.size() * 2);
        const ssize_t n = Calls().Read(fd, contents.data() + used, contents.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            Calls().Close(fd);
            contents.clear();
            return e;
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    contents.resize(used);
    Calls().Close(fd);
    return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view contents) {
    const std::string target = ReplacementTarget(path);

    struct stat old {};
    const bool hadOld = Calls().StatusAt(AT_FDCWD, target.c_str(), &old, 0) == 0;
    if (hadOld && S_ISDIR(old.st_mode)) return EISDIR;

    std::string temp;
    const int error = WriteTemporary(target, hadOld && S_ISREG(old.st_mode) ? &old : nullptr, contents, temp);
    if (error != 0) return error;
    if (Calls().RenameAt(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), 0) != 0) {
        const int e = errno;
        Calls().UnlinkAt(AT_FDCWD, temp.c_str(), 0);
        return e;
    }

    // Make the rename itself durable; a failure here leaves a complete file.
    const int dir =
        Calls().OpenAt(AT_FDCWD, ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        (void)Calls().Sync(dir);
        Calls().Close(dir);
    }
    return 0;
}

bool NonFolderPresent(const std::string& path) {
    struct stat st {};
    return Calls().StatusAt(AT_FDCWD, path.c_str(), &st, 0) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderWritable(const std::string& folder) {
    struct stat st {};
    return Calls().StatusAt(AT_FDCWD, folder.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode) &&
           Calls().Access(AT_FDCWD, folder.c_str(), W_OK | X_OK, 0) == 0;
}

int CreateFolders(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    struct stat st {};
    if (Calls().StatusAt(AT_FDCWD, folder.c_str(), &st, 0) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string parent = ParentFolder(trimmed);
    if (parent != trimmed) {
        const int e = CreateFolders(parent);
        if (e != 0) return e;
    }
    if (Calls().MakeFolderAt(AT_FDCWD, trimmed.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return 0;
}

std::string ExecutableFolder() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        const ssize_t n = Calls().ReadLinkAt(AT_FDCWD, "/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const auto cut = buffer.find_last_of('/');
    if (cut == std::string::npos) return {};
    return buffer.substr(0, cut + 1);
}

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace quorvel::platform
