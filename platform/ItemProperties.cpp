/*
 * Reads one entry's status without following a link, going through its opened parent folder when
 * the path is too long for the kernel, adds owner and group names from the user and group
 * databases, and formats mode bits as ls letters or octal digits.
 */
#include "platform/ItemProperties.h"

#include "platform/LongPath.h"
#include "platform/SystemCalls.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel::platform {
namespace {

int StatNoFollow(const std::string& path, struct stat& st) {
    if (path.empty()) return ENOENT;
    // Paths shorter than PATH_MAX go to the kernel directly; longer ones have only their last
    // component looked up, relative to the opened parent.
    if (path.size() < PATH_MAX)
        return Calls().StatusAt(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    std::string name;
    const int folder = OpenParentFolder(path, name);
    if (folder < 0) return errno;
    const int result =
        Calls().StatusAt(folder, name.c_str(), &st, name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW) == 0
            ? 0
            : errno;
    Calls().Close(folder);
    return result;
}

// getpwuid_r and getgrgid_r with a buffer that grows until the entry fits.
template <class Entry, class Lookup> std::string NameOf(unsigned id, Lookup lookup, char* Entry::*field) {
    std::vector<char> buffer(1024);
    for (;;) {
        Entry entry{};
        Entry* found = nullptr;
        const int e = lookup(id, &entry, buffer.data(), buffer.size(), &found);
        // The buffer grows 1024, 4096, 16384, 65536, 262144, 1048576; at that size an ERANGE is
        // final and yields an empty name, as does an id with no entry.
        if (e == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        return e == 0 && found ? std::string(found->*field) : std::string();
    }
}

} // namespace

int ReadItemProperties(const std::string& path, TItemProperties& properties) {
    struct stat st {};
    if (const int e = StatNoFollow(path, st)) return e;
    properties.Mode = st.st_mode;
    properties.Size = st.st_size;
    properties.ModifiedSeconds = st.st_mtim.tv_sec;
    properties.Owner = st.st_uid;
    properties.Group = st.st_gid;
    properties.OwnerName = NameOf<struct passwd>(st.st_uid, ::getpwuid_r, &passwd::pw_name);
    properties.GroupName = NameOf<struct group>(st.st_gid, ::getgrgid_r, &group::gr_name);
    return 0;
}

std::string ModeText(uint32_t mode) {
    std::string text(10, '-');
    switch (mode & S_IFMT) {
    case S_IFREG:
        text[0] = '-';
        break;
    case S_IFDIR:
        text[0] = 'd';
        break;
    case S_IFLNK:
        text[0] = 'l';
        break;
    case S_IFIFO:
        text[0] = 'p';
        break;
    case S_IFSOCK:
        text[0] = 's';
        break;
    case S_IFCHR:
        text[0] = 'c';
        break;
    case S_IFBLK:
        text[0] = 'b';
        break;
    default:
        text[0] = '?';
        break;
    }
    static constexpr char Letters[] = "rwx";
    // Bit 0400 >> i belongs to text[i + 1], so 0640 gives r and w for the owner and r for the
    // group: "-rw-r-----".
    for (int i = 0; i < 9; ++i)
        if (mode & (0400u >> i)) text[static_cast<size_t>(i + 1)] = Letters[i % 3];
    // The special bits take the execute letter's place: lower case when the
    // execute bit is set too.
    const auto special = [&](size_t at, uint32_t bit, char letter) {
        if (!(mode & bit)) return;
        // With S_ISUID and 0755 the owner's 'x' becomes 's'; with 04644 the '-' becomes 'S'.
        text[at] = text[at] == 'x' ? letter : static_cast<char>(letter - 'a' + 'A');
    };
    special(3, S_ISUID, 's');
    special(6, S_ISGID, 's');
    special(9, S_ISVTX, 't');
    return text;
}

std::string ModeOctal(uint32_t mode) {
    std::string text(4, '0');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>('0' + ((mode >> (3 * (3 - i))) & 7u));
    return text;
}

} // namespace quorvel::platform
