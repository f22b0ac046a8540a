// A logout, a shutdown or `kill` (SIGTERM, SIGHUP, SIGINT) ends the program
// the way the user would end it: by closing the main window, so that a
// running search winds down first and the settings are saved as at any
// close. The signals reach the event loop through platform/'s pipe.
#pragma once

class QWidget;

namespace quorvel {

// From now on a termination request closes `window`. While a dialog or a
// message box is open the close waits for it, as the close box is blocked
// then too: the answer is the user's, and a file action may still be working
// on the lists the close releases. Call once; does nothing when the platform
// could not watch the signals (they keep their default action).
void CloseOnTerminationRequests(QWidget* window);

} // namespace quorvel
