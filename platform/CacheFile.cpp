/*
 * Handles the cache file's location and life cycle. It finds and makes the cache folder, claims
 * the file, and moves aside or deletes the file together with its journal files. Each step goes
 * through the SystemCalls seam and returns 0 or an errno.
 */
#include "platform/CacheFile.h"

#include "platform/SettingsStorage.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace quorvel::platform {

namespace {
constexpr const char* JournalSuffixes[] = {"-wal", "-shm", "-journal"};
}

std::string CacheFolder(bool create) {
    std::string base = EnvironmentValue("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, and the code falls back to HOME.
    if (base.empty() || base.front() != '/') {
        const std::string home = EnvironmentValue("HOME");
        if (home.empty() || home.front() != '/') return {};
        base = home + "/.cache";
    }
    // Adds a separator only when one is missing, so "/c" and "/c/" both give "/c/Quorvel/".
    if (base.back() != '/') base += '/';
    const std::string folder = base + "Quorvel/";
    if (create && CreateFolders(folder) != 0) return {};
    return folder;
}

int ClaimCacheFile(const std::string& path) {
    // O_NOFOLLOW makes a symbolic link at the path fail the open instead of being followed.
    const int fd = Calls().OpenAt(AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    struct stat st {};
    int error = 0;
    // The errno is saved before Close, so the close cannot overwrite the reason for failure.
    if (Calls().Status(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else
        // Read in the background meanwhile (the walk comes first): a cold
        // cache answers each lookup from memory instead of a seek each.
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
    Calls().Close(fd);
    return error;
}

int SetCacheFileAside(const std::string& path) {
    // The journals first: a journal left beside a new file would be played
    // into it.
    const auto move = [&](const std::string& suffix) {
        const std::string from = path + suffix;
        const std::string to = path + ".damaged" + suffix;
        // A name that does not exist does not count as a failure. True means a rename failed for
        // another reason, and errno still holds that reason when the caller reads it.
        return Calls().RenameAt(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0 && errno != ENOENT;
    };
    for (const char* suffix : JournalSuffixes)
        if (move(suffix)) return errno;
    return move("") ? errno : 0;
}

int RemoveCacheFile(const std::string& path) {
    for (const char* suffix : JournalSuffixes) {
        const std::string journal = path + suffix;
        if (Calls().UnlinkAt(AT_FDCWD, journal.c_str(), 0) != 0 && errno != ENOENT) return errno;
    }
    // The main file goes after its journals. A missing file counts as already removed.
    if (Calls().UnlinkAt(AT_FDCWD, path.c_str(), 0) != 0 && errno != ENOENT) return errno;
    return 0;
}

int64_t WallClockNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds are scaled to nanoseconds and added: 2 s and 5 ns give 2000000005.
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace quorvel::platform
