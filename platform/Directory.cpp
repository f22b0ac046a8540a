/*
 * Keeps a trail of folder descriptors: the first level is opened by path (Open) or below a given
 * descriptor (OpenBelow), and each deeper one by Enter, relative to the level above it. The last
 * level is the open folder. ReadEntries lists it with raw getdents into buffer_, packing each name
 * NUL-terminated into names_ and recording its offset, length and reported kind in entries_.
 * StatEntry then examines an entry relative to the open folder. When too many levels hold
 * descriptors, LetGoShallowest closes the shallowest one below the first and records its identity,
 * and Reopen later walks the names down again, checking each identity. Every move between levels
 * drops the current listing.
 */
#include "platform/Directory.h"

#include "platform/FileSteps.h"
#include "platform/LongPath.h"
#include "platform/PseudoFileSystems.h"
#include "platform/SettingsStorage.h"
#include "platform/SystemCalls.h"
#include "platform/TrashFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quorvel::platform {
namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

// File systems that leave d_type unset yield Unknown, so the caller must use StatEntry to learn
// the kind.
EntryKind KindOfListing(unsigned char type) {
    switch (type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Link;
    case DT_UNKNOWN:
        return EntryKind::Unknown;
    default:
        return EntryKind::Other;
    }
}

void FillStatus(const struct stat& st, EntryStatus& status) {
    status.Kind = KindOfMode(st.st_mode);
    status.Size = static_cast<int64_t>(st.st_size);
    status.ModifyTime = st.st_mtime;
    // For example, tv_sec 10 and tv_nsec 5 give 10000000005.
    status.ModifyNs = NanosecondsOf(st.st_mtim);
    status.ChangeNs = NanosecondsOf(st.st_ctim);
    status.OwnerWritable = (st.st_mode & S_IWUSR) != 0;
    status.LinkCount = static_cast<uint64_t>(st.st_nlink);
    status.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A sub-folder is entered only as itself, never through a link.
constexpr int SubFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

constexpr uint64_t TmpfsMagic = 0x01021994;
constexpr uint64_t RamfsMagic = 0x858458f6;

// devtmpfs reports the tmpfs magic, so only the mount table can tell it from
// a tmpfs the user keeps files on: by the type it names for the device.
bool MountTableSaysPseudo(dev_t device) {
    std::string table;
    // If the mount table cannot be read, the folder is not reported as pseudo, so it stays
    // walkable.
    if (ReadWholeFile("/proc/self/mountinfo", table) != 0) return false;
    const unsigned wantMajor = major(device);
    const unsigned wantMinor = minor(device);
    for (size_t at = 0; at < table.size();) {
        size_t end = table.find('\n', at);
        if (end == std::string::npos) end = table.size();
        const std::string line = table.substr(at, end - at);
        // A last line without a newline gives end == size, so `at` becomes size + 1 and the loop
        // ends.
        at = end + 1;
        unsigned mountId = 0, parentId = 0, devMajor = 0, devMinor = 0;
        if (std::sscanf(line.c_str(), "%u %u %u:%u", &mountId, &parentId, &devMajor, &devMinor) != 4)
            continue;
        if (devMajor != wantMajor || devMinor != wantMinor) continue;
        const size_t sep = line.find(" - ");
        if (sep == std::string::npos) continue;
        // In mountinfo the file system type is the first word after the " - " separator.
        const std::string_view type(line.c_str() + sep + 3);
        if (IsKernelPseudoFileSystemName(type.substr(0, type.find(' ')))) return true;
    }
    return false;
}

} // namespace

// A limit below 2 is raised to 2, so Directory(0) holds as many as Directory(2).
Directory::Directory(size_t heldLimit) : heldLimit_(heldLimit < 2 ? 2 : heldLimit) {}

bool Directory::Open(const std::string& path, bool followLink) {
    // Close drops the previous trail's descriptors and listing before the new trail starts.
    Close();
    // O_NONBLOCK: should the name have become a FIFO meanwhile, O_DIRECTORY
    // refuses it without waiting for a writer.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    size_t length = path.size();
    if (!followLink) {
        flags |= O_NOFOLLOW;
        // After a trailing separator the kernel follows a link in the last
        // component whatever O_NOFOLLOW says.
        while (length > 1 && path[length - 1] == '/')
            --length;
    }
    // For example, "/a/b//" is opened as "/a/b", while "/" keeps its one byte.
    const int fd = length == path.size() ? OpenLongPath(AT_FDCWD, path, flags)
                                         : OpenLongPath(AT_FDCWD, path.substr(0, length), flags);
    if (fd < 0) return false;
    // The first level has no name, because Reopen starts at index 1 and never reopens it by name.
    levels_.push_back({fd, std::string(), {}});
    return true;
}

bool Directory::OpenBelow(int folder, std::string_view name) {
    Close();
    const std::string child(name);
    const int fd = Calls().OpenAt(folder, child.c_str(), SubFolderFlags, 0);
    if (fd < 0) return false;
    levels_.push_back({fd, std::string(), {}});
    return true;
}

bool Directory::Enter(std::string_view name) {
    if (levels_.empty()) return false;
    std::string child(name); // `name` may lie in the listing, which goes now
    names_.clear();
    entries_.clear();
    if (levels_.back().Fd < 0 && !Reopen()) return false;
    // The held count excludes the first level. With a limit of 2, three levels and firstHeld_ 1, 2
    // >= 2, so level 1 closes before the new one opens.
    if (levels_.size() - firstHeld_ >= heldLimit_) LetGoShallowest();
    int fd;
    while ((fd = Calls().OpenAt(levels_.back().Fd, child.c_str(), SubFolderFlags, 0)) < 0 &&
           (errno == EMFILE || errno == ENFILE)) {
        // The process may hold fewer descriptors than the limit: hold no
        // more from here on than just failed.
        if (!LetGoShallowest()) return false;
        // The new limit is the count still held plus the one being opened.
        heldLimit_ = std::max<size_t>(2, levels_.size() - firstHeld_ + 1);
    }
    // Any other failure keeps the trail as it was, but the listing is already gone.
    if (fd < 0) return false;
    levels_.push_back({fd, std::move(child), {}});
    return true;
}

void Directory::Leave() {
    if (levels_.size() <= 1) {
        Close();
        return;
    }
    // The descriptor is -1 after a Reopen that failed.
    if (levels_.back().Fd >= 0) Calls().Close(levels_.back().Fd);
    levels_.pop_back();
    // Popping into the let-go part sets firstHeld_ to the size, so the new open folder has Fd -1
    // and the next Enter reopens it.
    firstHeld_ = std::min(firstHeld_, levels_.size());
    names_.clear();
    entries_.clear();
}

void Directory::Close() {
    for (const Level& level : levels_)
        if (level.Fd >= 0) Calls().Close(level.Fd);
    levels_.clear();
    // Level 0 is never let go, so held levels start at 1.
    firstHeld_ = 1;
    names_.clear();
    entries_.clear();
}

// Never the first folder, nor the open one (it is the parent of what comes).
bool Directory::LetGoShallowest() {
    // With three levels and firstHeld_ 2, only the open folder is held below the first, so 3 >= 3
    // refuses.
    if (firstHeld_ + 1 >= levels_.size()) return false;
    Level& level = levels_[firstHeld_];
    // An inode of 0 means the identity has not been recorded yet. If fstat fails it stays zero.
    if (level.Identity.Inode == 0) {
        struct stat st {};
        if (Calls().Status(level.Fd, &st) == 0)
            level.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    }
    Calls().Close(level.Fd);
    level.Fd = -1;
    ++firstHeld_;
    return true;
}

// Back in a folder that was let go, so was every one above it but the first:
// the trail is opened again from there, the deepest levels kept (as many as
// the limit allows), those above them only passed through.
bool Directory::Reopen() {
    const size_t top = levels_.size() - 1;
    // For example, ten levels (top 9) with a limit of 4 give keepFrom 6: levels 6 to 9 keep
    // descriptors and 1 to 5 are only passed through. With a top of 3, keepFrom is 1.
    const size_t keepFrom = top >= heldLimit_ ? top - heldLimit_ + 1 : 1;
    int at = levels_.front().Fd;
    int passing = -1;
    for (size_t i = 1; i <= top; ++i) {
        Level& level = levels_[i];
        const int fd =
            Calls().OpenAt(at, level.Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        struct stat st {};
        const bool same = fd >= 0 && Calls().Status(fd, &st) == 0 &&
                          static_cast<uint64_t>(st.st_dev) == level.Identity.Device &&
                          static_cast<uint64_t>(st.st_ino) == level.Identity.Inode;
        // The descriptor passed through is no longer needed once the next level has been opened
        // relative to it.
        if (passing >= 0) Calls().Close(passing);
        passing = -1;
        // If a name no longer leads to the same folder, the kept descriptors opened in this pass
        // are closed again, so no half-rebuilt trail remains. firstHeld_ is left unchanged.
        if (!same) {
            if (fd >= 0) Calls().Close(fd);
            for (size_t k = keepFrom; k < i; ++k) {
                Calls().Close(levels_[k].Fd);
                levels_[k].Fd = -1;
            }
            return false;
        }
        if (i >= keepFrom)
            level.Fd = fd;
        else
            passing = fd;
        at = fd;
    }
    firstHeld_ = keepFrom;
    return true;
}

bool Directory::Status(EntryStatus& status) const {
    struct stat st {};
    if (Fd() < 0 || Calls().Status(Fd(), &st) != 0) return false;
    FillStatus(st, status);
    return true;
}

bool Directory::OnKernelPseudoFileSystem() const {
    struct statfs fs {};
    if (Fd() < 0 || Calls().FileSystemStatus(Fd(), &fs) != 0) return false;
    // f_type's width and sign vary, so the magic is compared as its low 32 bits.
    const auto magic = static_cast<uint64_t>(static_cast<unsigned long>(fs.f_type)) & 0xffffffffu;
    if (IsKernelPseudoFileSystemMagic(magic)) return true;
    if (magic == TmpfsMagic || magic == RamfsMagic) {
        struct stat st {};
        return Calls().Status(Fd(), &st) == 0 && MountTableSaysPseudo(st.st_dev);
    }
    return false;
}

bool Directory::AtVolumeTop() const {
    return Fd() >= 0 && IsVolumeTop(Fd());
}

bool Directory::ReadEntries() {
    names_.clear();
    entries_.clear();
    if (Fd() < 0) return false;
    // getdents64 straight on our descriptor: readdir would need a second
    // descriptor (fdopendir takes over the one it is given) and more calls.
    buffer_.resize(32768);
    for (;;) {
        const ssize_t got = Calls().ListFolder(Fd(), buffer_.data(), buffer_.size());
        // A return of 0 marks the end of the folder.
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer_.data() + at);
            // d_reclen includes padding, so records are stepped by it rather than by the name
            // length.
            at += e->d_reclen;
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
            const size_t len = std::strlen(n);
            // Offsets are 32-bit, so a listing whose names would pass that range fails and keeps
            // what was read.
            if (names_.size() + len + 1 > UINT32_MAX) return false;
            entries_.push_back(
                {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(len), KindOfListing(e->d_type)});
            names_.append(n, len + 1);
        }
    }
}

Directory::Listing Directory::TakeListing() {
    // The members are cleared after the move so this Directory is left with an empty listing.
    Listing listing{std::move(names_), std::move(entries_)};
    names_.clear();
    entries_.clear();
    return listing;
}

void Directory::UseListing(Listing&& listing) {
    names_ = std::move(listing.Names);
    entries_ = std::move(listing.Entries);
}

bool Directory::StatEntry(size_t index, EntryStatus& status, bool followLink) const {
    struct stat st {};
    if (Fd() < 0 || index >= entries_.size()) return false;
    // Each name in names_ is NUL-terminated, so its offset serves as a C string for the *at call.
    if (Calls().StatusAt(Fd(), names_.c_str() + entries_[index].Offset, &st,
                         followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    FillStatus(st, status);
    return true;
}

std::string RealFolderPath(const std::string& path) {
    // O_PATH is enough for PathOfFolder, and even a folder that cannot be read resolves.
    const int fd = OpenLongPath(AT_FDCWD, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string result = steps::PathOfFolder(fd);
    Calls().Close(fd);
    // A result of "/" already ends with the separator and stays as it is.
    if (!result.empty() && result.back() != '/') result.push_back('/');
    return result;
}

} // namespace quorvel::platform
