// What a command-line tool needs of its terminal: Ctrl-C turned into a stop
// request instead of the end of the process, and whether the status line may
// be drawn in place.
#pragma once

#include <atomic>

namespace quorvel::platform {

// From now on an interrupt (SIGINT) sets both flags and nothing else; the
// flags must live as long as the process.
void StopOnInterrupt(std::atomic<bool>& interrupted, std::atomic<bool>& stopped);

bool StandardErrorIsTerminal();

} // namespace quorvel::platform
