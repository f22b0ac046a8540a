// What quorvel-cli makes of its arguments before the search sees them: size
// texts and folder names. Pure: no OS call; the current folder is handed in.
#pragma once

#include "engine/DuplicateTypes.h"
#include "engine/SearchDriver.h"

#include <string>

namespace quorvel::cli {

// "10", "1.5MB", "512 b", "1gb": a number (with a point or the locale's
// decimal separator) and an optional unit B, KB, MB or GB in any letter case,
// KB by default. The number goes to the engine in the locale's format, the
// unit as its unit index. An empty text is an empty edit box: no bound, as in
// the window. False for anything else.
bool ParseSize(std::string text, const LocaleFormat& format, TSizeBound& bound);

// A folder argument as a full path, so that every printed path is one. A
// relative `folder` is taken from `current` (the current folder as getcwd
// gives it: absolute, no links in it, so its leading ".." components can be
// taken off lexically); "." and empty components go. A ".." after a component
// of the argument itself stays, since that component may be a link. An
// absolute `folder`, or an empty `current` (the current folder is gone), is
// returned unchanged.
std::string FullFolderPath(const std::string& folder, const std::string& current);

} // namespace quorvel::cli
