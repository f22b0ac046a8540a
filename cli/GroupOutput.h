// The found groups as quorvel-cli prints them, one function per form, each
// owning its escaping. Pure: the search state in, text out.
#pragma once

#include "engine/DuplicateTypes.h"

#include <string>

namespace quorvel::cli {

enum class OutputForm {
    Plain, // for reading: one path a line, an empty line between groups
    Null,  // each path ended by NUL, each group by one more NUL (as jdupes -0)
    Json,  // [{"size": N, "paths": [...]}, ...]
};

// The groups of `state.DupList` in `state.ViewList` order.
std::string GroupsText(const TSearchState& state, OutputForm form);

} // namespace quorvel::cli
