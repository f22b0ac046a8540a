#include "platform/FileSystem.h"

#include "platform/LongPath.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorvel::platform {
namespace {

// The name's own status, or its target's when it is a link that resolves: a
// dangling link still names something, so it counts as present.
bool StatName(const std::string& path, struct stat& st) {
    if (Calls().StatusAt(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) {
        struct stat target {};
        if (Calls().StatusAt(AT_FDCWD, path.c_str(), &target, 0) == 0) st = target;
    }
    return true;
}

} // namespace

bool FolderExists(const std::string& path) {
    struct stat st {};
    if (path.size() < PATH_MAX)
        return !path.empty() && Calls().StatusAt(AT_FDCWD, path.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    // Too long for stat, not for the walk.
    const int fd = OpenLongPath(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    Calls().Close(fd);
    return true;
}

int32_t DosDateTimeFromTime(std::time_t time) {
    struct tm local {};
    if (!::localtime_r(&time, &local)) return 0;
    const int year = local.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                          (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                          static_cast<uint32_t>(local.tm_mday);
    // A leap second (tm_sec 60) would spill into the minutes; DOS time has no room for it.
    const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
    const uint32_t clock = (static_cast<uint32_t>(local.tm_hour) << 11) |
                           (static_cast<uint32_t>(local.tm_min) << 5) | static_cast<uint32_t>(seconds / 2);
    return static_cast<int32_t>((date << 16) | clock);
}

int32_t FileDateOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || !StatName(path, st) || S_ISDIR(st.st_mode)) return -1;
    const int32_t packed = DosDateTimeFromTime(st.st_mtime);
    return packed == 0 ? -1 : packed;
}

// Presence does not hang on the date: a file stamped before 1980 (an archive
// restored with its times, a reproducible build) is still there, and calling
// it absent could let a caller write over it.
bool FilePresent(const std::string& path) {
    struct stat st {};
    return !path.empty() && StatName(path, st) && !S_ISDIR(st.st_mode);
}

int SetAttributes(const std::string& path, uint32_t attributes) {
    constexpr uint32_t readOnly = 0x01;
    struct stat st {};
    if (Calls().StatusAt(AT_FDCWD, path.c_str(), &st, 0) != 0) return errno;
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & readOnly) ? (mode & ~static_cast<mode_t>(S_IWUSR)) : (mode | S_IWUSR);
    if (mode == (st.st_mode & 07777)) return 0;
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

std::string GetDriveFolder(int drive) {
    if (drive != 0) return {};
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::char_traits<char>::length(buffer.data()));
            if (buffer.empty() || buffer.back() != PathSeparator) buffer.push_back(PathSeparator);
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentFolder(const std::string& folder) {
    return !folder.empty() && ::chdir(folder.c_str()) == 0;
}

int64_t TickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Delay(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::vector<std::string> SystemFolders() {
    return {"/bin/", "/boot/", "/dev/", "/etc/",  "/lib/",  "/lib32/", "/lib64/", "/libx32/",
            "/opt/", "/proc/", "/run/", "/sbin/", "/snap/", "/sys/",   "/usr/",   "/var/lib/"};
}

} // namespace quorvel::platform
