/*
 * Walks over-long paths in pieces, each opened as an O_PATH folder relative to the one before
 * while only the latest stays open, and opens the parent of a path the same way.
 */
#include "platform/LongPath.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

// One byte less than PATH_MAX, leaving room for the terminating NUL.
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
            Calls().Close(fd_);
            errno = saved;
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

} // namespace

int OpenLongPath(int folder, const std::string& path, int flags) {
    if (path.size() <= PieceLimit) return Calls().OpenAt(folder, path.c_str(), flags, 0);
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
        // A cut at the piece's start means a leading separator, so the walk begins at the root.
        const std::string piece = cut == from ? std::string("/") : path.substr(from, cut - from);
        const int next = Calls().OpenAt(at, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (next < 0) return -1;
        // The previous folder closes only after the next one, opened relative to it, is open.
        held.Reset(next);
        at = next;
        from = cut + 1;
        // Repeated separators are skipped.
        while (from < path.size() && path[from] == '/')
            ++from;
    }
    // A path ending in separators opens the last folder itself as ".".
    return Calls().OpenAt(at, from == path.size() ? "." : path.c_str() + from, flags, 0);
}

int OpenParentFolder(const std::string& path, std::string& name) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        name = path;
        return Calls().OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    }
    name = path.substr(slash + 1);
    // A name directly under the root has "/" as its folder.
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return OpenLongPath(AT_FDCWD, folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace quorvel::platform
