// The export's clock and regional settings taken from the system (Qt Core
// only): what the window hands the writers.
#pragma once

#include "export/ExportInput.h"

#include <QLocale>

namespace quorvel {

// Month and weekday names of `locale`, its long time format without the time
// zone, and the results list's date cell.
TExportLocale ExportLocaleOf(const QLocale& locale);

// The current local wall-clock time.
TExportClock CurrentExportClock();

} // namespace quorvel
