#include "platform/Directory.h"

#include "platform/LongPath.h"
#include "platform/PseudoFileSystems.h"
#include "platform/TrashFolders.h"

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
    status.ModifyNs = NanosecondsOf(st.st_mtim);
    status.ChangeNs = NanosecondsOf(st.st_ctim);
    status.OwnerWritable = (st.st_mode & S_IWUSR) != 0;
    status.LinkCount = static_cast<uint64_t>(st.st_nlink);
    status.Identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

constexpr uint64_t TmpfsMagic = 0x01021994;
constexpr uint64_t RamfsMagic = 0x858458f6;

// devtmpfs reports the tmpfs magic, so only the mount table can tell it from
// a tmpfs the user keeps files on: by the type it names for the device.
bool MountTableSaysPseudo(dev_t device) {
    FILE* f = std::fopen("/proc/self/mountinfo", "re");
    if (!f) return false;
    const unsigned wantMajor = major(device);
    const unsigned wantMinor = minor(device);
    bool found = false;
    char* line = nullptr;
    size_t capacity = 0;
    while (!found && ::getline(&line, &capacity, f) > 0) {
        unsigned mountId = 0, parentId = 0, devMajor = 0, devMinor = 0;
        if (std::sscanf(line, "%u %u %u:%u", &mountId, &parentId, &devMajor, &devMinor) != 4) continue;
        if (devMajor != wantMajor || devMinor != wantMinor) continue;
        const char* sep = std::strstr(line, " - ");
        if (!sep) continue;
        const char* type = sep + 3;
        found = IsKernelPseudoFileSystemName(std::string_view(type, std::strcspn(type, " \n")));
    }
    std::free(line);
    std::fclose(f);
    return found;
}

} // namespace

bool Directory::Open(const std::string& path, bool followLink) {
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
    const int fd = length == path.size() ? OpenLongPath(AT_FDCWD, path, flags)
                                         : OpenLongPath(AT_FDCWD, path.substr(0, length), flags);
    if (fd < 0) return false;
    fd_ = fd;
    return true;
}

void Directory::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    names_.clear();
    entries_.clear();
}

bool Directory::Status(EntryStatus& status) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    FillStatus(st, status);
    return true;
}

bool Directory::OnKernelPseudoFileSystem() const {
    struct statfs fs {};
    if (fd_ < 0 || ::fstatfs(fd_, &fs) != 0) return false;
    const auto magic = static_cast<uint64_t>(static_cast<unsigned long>(fs.f_type)) & 0xffffffffu;
    if (IsKernelPseudoFileSystemMagic(magic)) return true;
    if (magic == TmpfsMagic || magic == RamfsMagic) {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 && MountTableSaysPseudo(st.st_dev);
    }
    return false;
}

bool Directory::AtVolumeTop() const {
    return fd_ >= 0 && IsVolumeTop(fd_);
}

bool Directory::ReadEntries() {
    names_.clear();
    entries_.clear();
    if (fd_ < 0) return false;
    // getdents64 straight on our descriptor: readdir would need a second
    // descriptor (fdopendir takes over the one it is given) and more calls.
    buffer_.resize(32768);
    for (;;) {
        const ssize_t got = ::getdents64(fd_, buffer_.data(), buffer_.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buffer_.data() + at);
            at += e->d_reclen;
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
            const size_t len = std::strlen(n);
            if (names_.size() + len + 1 > UINT32_MAX) return false;
            entries_.push_back(
                {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(len), KindOfListing(e->d_type)});
            names_.append(n, len + 1);
        }
    }
}

bool Directory::StatEntry(size_t index, EntryStatus& status, bool followLink) const {
    struct stat st {};
    if (fd_ < 0 || index >= entries_.size()) return false;
    if (::fstatat(fd_, names_.c_str() + entries_[index].Offset, &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) !=
        0)
        return false;
    FillStatus(st, status);
    return true;
}

std::string RealFolderPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    std::free(real);
    if (result.empty() || result.back() != '/') result.push_back('/');
    return result;
}

} // namespace quorvel::platform
