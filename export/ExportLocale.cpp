/*
 * Builds the export's regional names and formatting callbacks from a Qt locale, and reads the
 * local clock. The callbacks capture a copy of the date-time format, so they stay usable after the
 * QLocale they came from is gone.
 */
#include "export/ExportLocale.h"

#include "common/DateText.h"

#include <QDateTime>

namespace quorvel {

TExportLocale ExportLocaleOf(const QLocale& locale) {
    TExportLocale result;
    for (int m = 1; m <= 12; ++m)
        result.MonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat).toStdString();
    // Qt counts weekdays from Monday as 1, which matches DayNames starting with Monday at index 0.
    for (int d = 1; d <= 7; ++d)
        result.DayNames[d - 1] = locale.dayName(d, QLocale::LongFormat).toStdString();
    const TDateTimeFormat format = TDateTimeFormat::FromLocale(locale);
    result.TimeText = [format](const TExportClock& now) {
        return format.Locale.toString(QTime(now.Hour, now.Minute, now.Second), format.TimeFormat)
            .toStdString();
    };
    result.FileDateText = [format](int32_t fileDate) -> std::optional<std::string> {
        // An invalid packed value gets nullopt rather than formatted text, so the writer can leave
        // that cell out.
        if (!DecodeDosDateTime(fileDate).IsValid()) return std::nullopt;
        return FormatDosDateTime(fileDate, format).toStdString();
    };
    return result;
}

TExportClock CurrentExportClock() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

} // namespace quorvel
