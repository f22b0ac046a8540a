// A logout, a shutdown or `kill` (SIGTERM, SIGHUP, SIGINT) ends the program
// the way the user would end it: by closing the main window, so that a
// running search winds down first and the settings are saved as at any
// close. The signals reach the event loop through platform/'s pipe.
#pragma once

class QWidget;

namespace quorvel {

// From now on a termination request closes `window`. An open dialog or
// message box is answered first with what does least (Abort where offered,
// else what its close box answers: No, Cancel, OK), and the window closes
// once the code that opened it has finished, so a file action never finds
// its lists released under it; so is a box the close itself shows (a
// settings file that cannot be written), since at a logout nobody is there
// to answer it. Call once; does nothing when the platform could not watch
// the signals (they keep their default action).
void CloseOnTerminationRequests(QWidget* window);

} // namespace quorvel
