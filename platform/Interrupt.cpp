/*
 * Turns SIGINT into two caller-owned flags, storing their addresses before installing the handler
 * so a signal never finds them unset, and tells whether standard error is a terminal.
 */
#include "platform/Interrupt.h"

#include <csignal>
#include <unistd.h>

namespace quorvel::platform {

namespace {

std::atomic<bool>* interruptedFlag = nullptr;
std::atomic<bool>* stoppedFlag = nullptr;

extern "C" void OnInterrupt(int) {
    // Lock-free atomics only: all a signal handler may touch.
    if (interruptedFlag) interruptedFlag->store(true);
    if (stoppedFlag) stoppedFlag->store(true);
}

} // namespace

void StopOnInterrupt(std::atomic<bool>& interrupted, std::atomic<bool>& stopped) {
    interruptedFlag = &interrupted;
    stoppedFlag = &stopped;
    // sa_flags stays zero, so without SA_RESTART a blocking call the signal interrupts fails with
    // EINTR.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace quorvel::platform
