#include "platform/LongPath.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

constexpr size_t PieceLimit = PATH_MAX - 1;

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

} // namespace

int OpenLongPath(int folder, const std::string& path, int flags) {
    if (path.size() <= PieceLimit) return ::openat(folder, path.c_str(), flags);
    Descriptor held;
    int at = folder;
    size_t from = 0;
    while (path.size() - from > PieceLimit) {
        // The longest piece that ends at a separator; a single component
        // longer than that cannot name anything.
        const size_t cut = path.rfind('/', from + PieceLimit);
        if (cut == std::string::npos || cut < from) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string piece = cut == from ? std::string("/") : path.substr(from, cut - from);
        const int next = ::openat(at, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return -1;
        held.Reset(next);
        at = next;
        from = cut + 1;
        while (from < path.size() && path[from] == '/')
            ++from;
    }
    return ::openat(at, from == path.size() ? "." : path.c_str() + from, flags);
}

int OpenParentFolder(const std::string& path, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        name = path;
        return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    name = path.substr(slash + 1);
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return OpenLongPath(AT_FDCWD, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace quorvel::platform
