#include "platform/WholeFile.h"

#include "platform/SystemCalls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::platform {

int WriteWholeFile(const std::string& path, std::string_view data) {
    const int fd = Calls().OpenAt(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = 0;
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = Calls().Write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // A full disk may only show when the buffers are flushed at close.
    if (Calls().Close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    return error;
}

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text;
}

} // namespace quorvel::platform
