/*
 * Walks one folder with opendir and readdir; ForEachSubfolder keeps the entries that are folders,
 * skipping "." and "..", and passes each name to a callback, which ListSubfolders uses to collect
 * them all and HasSubfolder to stop at the first.
 */
#include "platform/Subfolders.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace quorvel::platform {
namespace {

bool IsRealFolderName(const char* name) {
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool IsFolderEntry(DIR* dir, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    // Other known types, files or devices among them, are rejected with no stat.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    // Links and file systems that do not fill d_type need a stat.
    struct stat st {};
    // Flags 0 follows links, so a link to a folder counts; a dangling link counts as none.
    return ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Calls `take` for each subfolder name until it returns false.
template <class F> void ForEachSubfolder(const std::string& folder, F take) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsRealFolderName(entry->d_name) && IsFolderEntry(dir, entry) && !take(entry->d_name)) break;
    }
    ::closedir(dir);
}

} // namespace

int ListSubfolders(const std::string& folder, std::vector<std::string>& names) {
    int added = 0;
    ForEachSubfolder(folder, [&](const char* name) {
        names.emplace_back(name);
        ++added;
        return true;
    });
    return added;
}

bool HasSubfolder(const std::string& folder) {
    bool found = false;
    ForEachSubfolder(folder, [&](const char*) {
        found = true;
        return false;
    });
    return found;
}

} // namespace quorvel::platform
