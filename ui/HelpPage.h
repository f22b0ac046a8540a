// The help page ships inside the program. A browser needs a file, so the page
// is opened from beside the executable when it is installed there, and
// otherwise written once to the user's cache folder.
#pragma once

#include <QString>

namespace quorvel {

// The local path of the help page, or empty when no copy could be made.
QString HelpPagePath();

} // namespace quorvel
