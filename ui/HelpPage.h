// The help page ships inside the program. A browser needs a file, so the page
// is opened where it is installed, beside the executable (a copy carried
// with the program) or in ../share/quorvel/ from it (an installed program),
// and otherwise written once to the user's cache folder.
#pragma once

#include <QString>

namespace quorvel {

// The local path of the help page, or empty when no copy could be made.
QString HelpPagePath();

// The same for a program in `programFolder`.
QString HelpPagePath(const QString& programFolder);

} // namespace quorvel
