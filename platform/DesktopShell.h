// Showing a file or folder to the user through the desktop: the file
// manager's freedesktop interface (org.freedesktop.FileManager1 on the session
// D-Bus) where one answers, the desktop's default application (xdg-open)
// otherwise. Paths are native bytes and reach the desktop only as file://
// URIs with every byte outside the unreserved set percent-encoded, so a name
// with spaces, newlines, "%", "#", "?" or bytes that are not UTF-8 arrives
// whole and can never be read as an option. No shell ever sees a path.
//
// Errors: every call returns 0 or an errno value: EINVAL for a path that is
// not absolute, ECONNREFUSED when no session bus can be reached, ESRCH when
// no file manager owns the name and none can be started for it, ETIMEDOUT
// when it does not answer in time, ENOSYS when it lacks the method, EIO when
// it answers with an error, ENOMEM; for xdg-open, the error of starting it
// (ENOENT when it is not installed). What the started program does later is
// not examined, except by OpenAddress, which waits a moment for its verdict.
//
// Threading: any thread. The D-Bus calls wait up to FileManagerTimeoutMs for
// the answer (FileManagerStartTimeoutMs when the bus has to start the file
// manager first), and OpenAddress up to OpenerVerdictMs, so a window calls
// them off its own thread.
#pragma once

#include <string>

namespace quorvel::platform {

// How long a running file manager has to answer: it answers within
// milliseconds, and the bus refuses at once a name nobody owns and nobody can
// start. Waiting much longer would leave the user with nothing on the screen.
inline constexpr int FileManagerTimeoutMs = 3000;

// How long one that the bus starts on demand has, its start included. A cold
// Thunar took 0.5 to 2.1 s on a loaded two-core machine, a heavier file
// manager on a cold disk takes longer. Giving up before it is up loses the
// call with our connection: the file manager starts for nothing and the user
// gets our own dialog (or xdg-open) instead of its window. A start that fails
// is reported by the bus at once, so only a file manager that hangs while
// starting costs the whole wait.
inline constexpr int FileManagerStartTimeoutMs = 10000;

// "file://" and the path with every byte but A-Z a-z 0-9 - . _ ~ / encoded as
// %XX (upper-case hex).
std::string FileUri(const std::string& path);

// Shows the folder in the file manager (ShowFolders); when no file manager
// answers, opens it with the default application for folders.
int OpenFolder(const std::string& folder);

// Opens the file with the default application for its type.
int OpenWithDefaultApplication(const std::string& path);

// How long OpenAddress waits for the opener's verdict. xdg-open fails within
// milliseconds when it finds no application, and returns as fast when it
// hands the address to the desktop; only where it runs a browser itself does
// it keep running, for as long as the browser does: that counts as started.
inline constexpr int OpenerVerdictMs = 3000;

// Opens a web or mail address ("https://", "http://", "mailto:") or a
// "file://" URI with the desktop's default application (xdg-open) and waits
// up to `verdictMs` for the opener to end. 0 when it ended successfully or is
// still running then. EINVAL, before anything starts, for an address of any
// other kind; the error of starting xdg-open (ENOENT when it is not
// installed); ESRCH when it ended saying that no application was found (its
// status 3); EIO for any other failure.
int OpenAddress(const std::string& address, int verdictMs = OpenerVerdictMs);

// Asks the file manager to show its properties window for the item
// (ShowItemProperties). Non-zero when no file manager answers, so the caller
// can show its own.
int ShowItemProperties(const std::string& path);

} // namespace quorvel::platform
