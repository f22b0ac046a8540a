// Small fixture helpers for tests that need real files: a temporary folder
// removed with everything in it, and writers for files of chosen bytes.
// Test-only code; it calls POSIX directly because it builds fixtures, not the
// program's own file access.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel::test {

// Removes `name` in the folder `at` with everything below it, a level at a
// time relative to descriptors, so that trees deeper than PATH_MAX go too.
// Links are removed, never followed.
inline void RemoveTreeAt(int at, const char* name) {
    if (::unlinkat(at, name, 0) == 0) return;
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    for (const std::string& n : names)
        RemoveTreeAt(fd, n.c_str());
    ::closedir(listing);
    ::unlinkat(at, name, AT_REMOVEDIR);
}

// A folder under /tmp that lives as long as the object. path() ends with '/'.
// The destructor restores owner permissions on folders first so that a test
// that made a folder unreadable still leaves nothing behind.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/quorvel-test-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        path_ = std::string(tmpl) + "/";
    }
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + relative, for brevity in tests.
    std::string operator/(const std::string& relative) const { return path_ + relative; }

  private:
    static int MakeWritable(const char* p, const struct stat* st, int type, struct FTW*) {
        if (type == FTW_DNR) LockedFound() = true;
        if (type == FTW_D || type == FTW_DNR) ::chmod(p, (st->st_mode & 07777) | S_IRWXU);
        return 0;
    }
    static bool& LockedFound() {
        static thread_local bool found = false;
        return found;
    }
    static void RemoveTree(const std::string& root) {
        if (root.size() < 6 || root.compare(0, 5, "/tmp/") != 0) return;
        // A locked folder is unlocked when met but not entered in the same
        // pass, so passes repeat until none is met (one per level of nesting).
        ::chmod(root.c_str(), S_IRWXU);
        for (int pass = 0; pass < 64; ++pass) {
            LockedFound() = false;
            ::nftw(root.c_str(), MakeWritable, 32, FTW_PHYS);
            if (!LockedFound()) break;
        }
        RemoveTreeAt(AT_FDCWD, root.c_str());
    }

    std::string path_;
};

// Writes exactly `bytes` to `path`, replacing any file there.
inline void WriteFile(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// A file of `size` bytes, every byte `fillByte`.
inline void WriteFileSize(const std::string& path, int64_t size, char fillByte = 'x') {
    WriteFile(path, std::string(static_cast<size_t>(size), fillByte));
}

// Creates one folder (parents must exist); throws unless it exists afterwards.
inline void MakeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw std::runtime_error("cannot create folder " + path);
    }
}

// Builds folders one level below the other, each created and opened
// relative to the one before, as mkdir and open refuse a whole path past
// PATH_MAX. path() is the current folder, ending with '/'.
class FolderChain {
  public:
    explicit FolderChain(const std::string& root)
        : fd_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), path_(root) {
        if (fd_ < 0) throw std::runtime_error("cannot open " + root);
        if (path_.back() != '/') path_.push_back('/');
    }
    ~FolderChain() { ::close(fd_); }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    const std::string& path() const { return path_; }

    void Enter(const std::string& name) {
        if (::mkdirat(fd_, name.c_str(), 0755) != 0) throw std::runtime_error("cannot create " + name);
        const int next = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) throw std::runtime_error("cannot open " + name);
        ::close(fd_);
        fd_ = next;
        path_ += name + "/";
    }

    // As WriteFile, in the current folder.
    void Write(const std::string& name, const std::string& bytes) {
        const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) throw std::runtime_error("cannot create " + name);
        const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        if (!whole) throw std::runtime_error("cannot write " + name);
    }

  private:
    int fd_;
    std::string path_;
};

// A bind mount (with everything mounted below the source, when recursive)
// undone when the test ends, passed or failed. Needs root and a kernel that
// lets it mount; Mounted() tells, Error() says why not.
class BindMount {
  public:
    BindMount(const std::string& source, const std::string& target, bool recursive = false)
        : target_(target) {
        const unsigned long flags = MS_BIND | (recursive ? MS_REC : 0);
        if (::mount(source.c_str(), target.c_str(), nullptr, flags, nullptr) != 0) {
            error_ = std::strerror(errno);
            target_.clear();
        }
    }
    ~BindMount() {
        if (!target_.empty()) ::umount2(target_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool Mounted() const { return !target_.empty(); }
    const std::string& Error() const { return error_; }

  private:
    std::string target_;
    std::string error_;
};

// Bytes that look random and are the same on every run: equal `variant`s give
// equal contents, different ones differ from the first byte on.
inline std::string PseudoRandomBytes(size_t size, uint32_t variant) {
    std::string s(size, '\0');
    uint32_t x = variant * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// %XX sequences (file URLs, .trashinfo paths) back to their bytes.
inline std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace quorvel::test
