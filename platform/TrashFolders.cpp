/*
 * Recognises freedesktop.org trash folders by asking the file system: the home trash by its
 * folder's device and inode, volume trashes by their name and by whether their parent is a
 * volume's top folder. TrashFolders records the home trash's identity once, when it is made, and
 * tests each sub-folder the walk meets. WalkReaches reopens a path one name at a time, without
 * following links, to see whether a walk would get there. InsideTrashFiles scans a resolved path
 * for each "/files/" part and examines the folder before it.
 */
#include "platform/TrashFolders.h"

#include "platform/LongPath.h"
#include "platform/SystemCalls.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {
namespace {

constexpr std::string_view SharedTrash = ".Trash";

// False on empty text, so ".Trash-" alone is no user trash and an empty name is no uid folder.
bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IdentityOf(const std::string& path, FileIdentity& identity) {
    struct stat status {};
    // Follows links (flag 0), so a link to the home trash yields the trash's own identity;
    // anything that is not a folder gives false.
    if (Calls().StatusAt(AT_FDCWD, path.c_str(), &status, 0) != 0 || !S_ISDIR(status.st_mode)) return false;
    identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    return true;
}

bool HomeTrash(FileIdentity& identity) {
    const std::string data = DataHome();
    return !data.empty() && IdentityOf(data + "/Trash", identity);
}

// Of a canonical path: the parent's path ("/" for "/a"), and the last name.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}
// "/a/b" gives "b"; a path without a slash is its own name.
std::string_view NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

bool IsVolumeTopPath(const std::string& folder) {
    const int fd = OpenLongPath(AT_FDCWD, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool top = IsVolumeTop(fd);
    Calls().Close(fd);
    return top;
}

// Whether the canonical folder `trash` holds files/ and info/ as a trash.
bool IsTrashFolder(const std::string& trash, const FileIdentity* home) {
    FileIdentity identity;
    // Tried first because the home trash may have any name and lie anywhere.
    if (home && IdentityOf(trash, identity) && identity == *home) return true;
    const std::string_view name = NameOf(trash);
    const std::string parent = ParentOf(trash);
    // ".Trash-1000" must sit directly in a volume top; ".Trash" itself counts only through a
    // digit-named child, as the next line checks: "/mnt/.Trash/1000" needs "/mnt" to be a top.
    if (name != SharedTrash && IsVolumeTrashName(name)) return IsVolumeTopPath(parent);
    return AllDigits(name) && NameOf(parent) == SharedTrash && IsVolumeTopPath(ParentOf(parent));
}

} // namespace

std::string DataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as is a relative HOME below.
    if (data && data[0] == '/') return data;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        const struct passwd* user = ::getpwuid(::getuid());
        if (!user || !user->pw_dir) return std::string();
        home = user->pw_dir;
    }
    return home + "/.local/share";
}

bool IsVolumeTrashName(std::string_view name) {
    if (name == SharedTrash) return true;
    constexpr std::string_view UserTrash = ".Trash-";
    return name.size() > UserTrash.size() && name.substr(0, UserTrash.size()) == UserTrash &&
           AllDigits(name.substr(UserTrash.size()));
}

bool IsVolumeTop(int folder) {
    constexpr unsigned Wanted = STATX_INO | STATX_MNT_ID;
    struct statx self {};
    struct statx parent {};
    if (Calls().StatusExtended(folder, "", AT_EMPTY_PATH, Wanted, &self) != 0 ||
        Calls().StatusExtended(folder, "..", 0, Wanted, &parent) != 0)
        return false;
    // A different device means a mount point; the same inode on the same device means the folder
    // is its own parent, as "/" is.
    if (self.stx_dev_major != parent.stx_dev_major || self.stx_dev_minor != parent.stx_dev_minor) return true;
    if (self.stx_ino == parent.stx_ino) return true;
    // Kernels before 5.8 do not tell the mount; a bind mount of the same
    // device then passes for an ordinary folder.
    return (self.stx_mask & parent.stx_mask & STATX_MNT_ID) != 0 && self.stx_mnt_id != parent.stx_mnt_id;
}

// homeKnown_ is false when the home trash does not exist yet, and home_ is then never compared.
TrashFolders::TrashFolders() : homeKnown_(HomeTrash(home_)) {}

bool TrashFolders::IsTrash(std::string_view name, const FileIdentity& identity,
                           bool parentIsVolumeTop) const {
    if (homeKnown_ && identity == home_) return true;
    return parentIsVolumeTop && IsVolumeTrashName(name);
}

bool TrashFolders::WalkReaches(const std::string& ancestor, const std::string& below) const {
    int folder = OpenLongPath(AT_FDCWD, ancestor, O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool reached = folder >= 0;
    // `at` starts at ancestor.size(), which works because ancestor ends with the separator:
    // ancestor "/a/" and below "/a/b/c/" give "b", then "c".
    for (size_t at = ancestor.size(); reached && at < below.size();) {
        size_t end = below.find('/', at);
        if (end == std::string::npos) end = below.size();
        const std::string name = below.substr(at, end - at);
        at = end + 1;
        // A doubled separator gives an empty name, which is skipped.
        if (name.empty()) continue;
        // Asked before the descriptor is closed, since IsTrash needs to know whether the folder
        // the name was met in is a volume top.
        const bool top = IsVolumeTop(folder);
        // ".." ends the walk outright, and O_NOFOLLOW makes a link end it too.
        const int next = name == ".." ? -1
                                      : Calls().OpenAt(folder, name.c_str(),
                                                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        // On a failed open, folder becomes -1 and reached false, which ends the loop.
        Calls().Close(folder);
        folder = next;
        struct stat status {};
        reached =
            folder >= 0 && Calls().Status(folder, &status) == 0 &&
            !IsTrash(name, {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)}, top);
    }
    if (folder >= 0) Calls().Close(folder);
    return reached;
}

bool InsideTrashFiles(const std::string& canonicalPath) {
    constexpr std::string_view Files = "/files/";
    const std::string& path = canonicalPath;
    if (path.empty() || path.front() != '/') return false;
    FileIdentity home;
    bool homeLooked = false, homeKnown = false;
    // Every "/files/" part is tried, since a trash may lie deep: "/h/files/x/.Trash-1000/files/y"
    // tests "/h", then "/h/files/x/.Trash-1000".
    for (size_t at = path.find(Files, 1); at != std::string::npos; at = path.find(Files, at + 1)) {
        // Nothing after files/ means the path is files/ itself, which does not count.
        if (at + Files.size() >= path.size()) break; // files/ itself
        // The home trash is examined only once a candidate appears, at most once per call.
        if (!homeLooked) {
            homeKnown = HomeTrash(home);
            homeLooked = true;
        }
        if (IsTrashFolder(path.substr(0, at), homeKnown ? &home : nullptr)) return true;
    }
    return false;
}

} // namespace quorvel::platform
