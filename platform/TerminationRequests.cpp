/*
 * Turns SIGTERM, SIGHUP and SIGINT into bytes on a non-blocking pipe: the handler writes the
 * signal number, the first WatchTerminationRequests call installs it all through a function-local
 * static, and TakeTerminationRequests drains the read end.
 */
#include "platform/TerminationRequests.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace quorvel::platform {

namespace {

int requestPipe[2] = {-1, -1};

extern "C" void OnTerminationRequest(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    // A full pipe already holds a request: losing this byte loses nothing.
    (void)!::write(requestPipe[1], &byte, 1);
    errno = saved;
}

int Install() {
    if (::pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    struct sigaction action {};
    action.sa_handler = OnTerminationRequest;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls where the kernel can.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return requestPipe[0];
}

} // namespace

int WatchTerminationRequests() {
    static const int fd = Install();
    return fd;
}

bool TakeTerminationRequests(int fd) {
    bool any = false;
    char buffer[64];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        // An empty non-blocking pipe gives EAGAIN, and end of file gives 0; both end the loop.
        if (n < 0 && errno == EINTR) continue;
        return any;
    }
}

} // namespace quorvel::platform
