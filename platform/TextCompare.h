// Locale-aware, case-insensitive text comparison for the name and folder
// columns: ICU's collator of the user's locale at secondary strength.
#pragma once

#include <string_view>

namespace quorvel::platform {

// -1, 0 or +1. Texts are native path bytes (normally UTF-8); bytes that are
// not valid UTF-8 are compared as replacement characters.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

} // namespace quorvel::platform
