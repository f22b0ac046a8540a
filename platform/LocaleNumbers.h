// The number separators of the environment's locale, for a program that has
// no QLocale (the CLI).
#pragma once

#include <string>

namespace quorvel::platform {

struct NumberSeparators {
    std::string Decimal;
    std::string Thousands;
};

// LC_NUMERIC as the environment chooses it (LC_ALL, LC_NUMERIC, LANG), in the
// locale's own encoding: a separator may take more than one byte, as the
// narrow no-break space of French. A field is empty where the locale defines
// none ("C" and "POSIX" have no thousands separator) or the locale is not
// installed.
NumberSeparators EnvironmentNumberSeparators();

} // namespace quorvel::platform
