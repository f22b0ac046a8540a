// The plain text export: one full path per row, in view order, CR LF after
// every line. Names and folders are written as their native bytes.
#pragma once

#include "engine/DuplicateTypes.h"

#include <string>

namespace quorvel {

std::string TextListText(const TSearchState& state);

} // namespace quorvel
