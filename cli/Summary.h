// The outcome of a search as quorvel-cli --summary prints it: the window's
// outcome message in its words, laid out for a terminal or a file (plain line
// ends, no blanks at line ends, no line without a figure) and with every count
// grouped as the locale groups digits.
#pragma once

#include "engine/DuplicateTypes.h"

#include <string>

namespace quorvel::cli {

// Ends with a line feed. `interrupted`: the search was stopped (Ctrl-C).
std::string SummaryText(const TSearchState& state, bool interrupted);

} // namespace quorvel::cli
