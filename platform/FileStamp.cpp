/*
 * Builds a TFileStamp from a stat result and compares two stamps to tell whether a file is still
 * the one recorded. Stamps are read without following a link in the last component, and only for
 * regular files. A path of PATH_MAX bytes or more is reached by opening its parent folder and
 * looking up the last name there.
 */
#include "platform/FileStamp.h"

#include "platform/FileSystem.h"
#include "platform/LongPath.h"
#include "platform/SystemCalls.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

TFileStamp StampOf(const struct stat& st) {
    TFileStamp stamp;
    stamp.Size = static_cast<int64_t>(st.st_size);
    stamp.FileDate = DosDateTimeFromTime(st.st_mtime);
    stamp.ModifyNs = NanosecondsOf(st.st_mtim);
    stamp.ChangeNs = NanosecondsOf(st.st_ctim);
    stamp.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return stamp;
}

bool SameFileUnchanged(const TFileStamp& now, const TFileStamp& then) {
    if (now.Size != then.Size) return false;
    // Without an identity, only the packed DOS date is compared, so a same-size write within the
    // same packed time is not noticed.
    if (then.Identity.Inode == 0) return now.FileDate == then.FileDate;
    return now.Identity == then.Identity && now.ModifyNs == then.ModifyNs && now.ChangeNs == then.ChangeNs;
}

bool ReadFileStamp(const std::string& path, TFileStamp& stamp) {
    if (path.empty()) return false;
    struct stat st {};
    if (path.size() < PATH_MAX) {
        if (Calls().StatusAt(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    } else {
        std::string name;
        const int folder = OpenParentFolder(path, name);
        if (folder < 0) return false;
        const int rc = Calls().StatusAt(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
        // The folder is closed before the result is checked, so a failed lookup leaks no
        // descriptor.
        Calls().Close(folder);
        if (rc != 0) return false;
    }
    // A folder, link or device gives false, just as a missing entry does.
    if (!S_ISREG(st.st_mode)) return false;
    stamp = StampOf(st);
    return true;
}

bool ReadFileStampAt(int folder, const char* name, TFileStamp& stamp) {
    struct stat st {};
    if (Calls().StatusAt(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(st.st_mode)) return false;
    stamp = StampOf(st);
    return true;
}

} // namespace quorvel::platform
