// A polite request to end the program (SIGTERM from a session that logs out
// or a system that shuts down, SIGHUP when its terminal goes, SIGINT from
// Ctrl-C) turned into something an event loop can wait for: a descriptor
// that becomes readable. The window then closes as if the user had closed
// it, so a search winds down first and the settings are saved.
//
// Threading: the handlers only write one byte to a pipe, which is all a
// signal handler may safely do; everything else happens on the thread that
// watches the descriptor.
#pragma once

namespace quorvel::platform {

// Installs the handlers (once; later calls return the same descriptor) and
// returns the descriptor to watch for reading, or -1 when no pipe could be
// made, in which case the signals keep their default action.
int WatchTerminationRequests();

// Empties the descriptor; true when at least one request had arrived.
bool TakeTerminationRequests(int fd);

} // namespace quorvel::platform
