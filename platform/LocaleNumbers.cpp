#include "platform/LocaleNumbers.h"

#include <langinfo.h>
#include <locale.h>

namespace quorvel::platform {

NumberSeparators EnvironmentNumberSeparators() {
    NumberSeparators separators;
    // A locale object of its own, so that the process's C locale (which
    // printf and the number parsing rely on) stays "C".
    const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return separators;
    separators.Decimal = ::nl_langinfo_l(RADIXCHAR, locale);
    separators.Thousands = ::nl_langinfo_l(THOUSEP, locale);
    ::freelocale(locale);
    return separators;
}

} // namespace quorvel::platform
