/*
 * Unpacks a packed DOS date-time into a separate QDate and QTime, and writes it with a locale's
 * short date and its long time with the zone removed. It also lists sample texts for sizing the
 * date column. TDateTimeFormat::FromLocale builds the formats that FormatDosDateTime and
 * DateTextsToMeasure take.
 */
#include "common/DateText.h"

namespace quorvel {

TDosDateTime DecodeDosDateTime(int32_t dosDateTime) {
    // Made unsigned so the shifts do not sign-extend. The date uses year = 1980 + bits 9-15, month
    // = bits 5-8, day = bits 0-4; the time uses hour = bits 11-15, minute = bits 5-10, and bits
    // 0-4 in two-second steps. For example, time word (10<<11)|(30<<5)|15 = 21455 decodes to
    // 10:30:30.
    const auto packed = static_cast<uint32_t>(dosDateTime);
    const auto dateWord = packed >> 16;
    const auto timeWord = packed & 0xFFFFu;
    TDosDateTime result;
    // QDate and QTime reject out-of-range fields themselves.
    result.Date = QDate(static_cast<int>(1980 + (dateWord >> 9)), static_cast<int>((dateWord >> 5) & 0x0Fu),
                        static_cast<int>(dateWord & 0x1Fu));
    result.Time = QTime(static_cast<int>(timeWord >> 11), static_cast<int>((timeWord >> 5) & 0x3Fu),
                        static_cast<int>((timeWord & 0x1Fu) * 2));
    return result;
}

QString TimeFormatWithoutZone(const QString& format) {
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A single quote starts or ends literal text, and a "t" inside quotes is kept. The quote
        // characters themselves are copied too.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out.append(c);
    }
    // Removes the empty brackets left behind when the zone was written as "(t)".
    out.remove(QStringLiteral("()"));
    // Collapse the gap the zone left between two fields, and trim the ends.
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out.trimmed();
}

TDateTimeFormat TDateTimeFormat::FromLocale(const QLocale& locale) {
    return {locale, locale.dateFormat(QLocale::ShortFormat),
            TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat))};
}

QString FormatDosDateTime(int32_t dosDateTime, const TDateTimeFormat& format) {
    const TDosDateTime value = DecodeDosDateTime(dosDateTime);
    if (!value.IsValid()) return {};
    QString text = format.Locale.toString(value.Date, format.DateFormat);
    // A time of exactly 00:00:00 leaves the date on its own.
    if (value.Time != QTime(0, 0)) text += u' ' + format.Locale.toString(value.Time, format.TimeFormat);
    return text;
}

QStringList DateTextsToMeasure(const TDateTimeFormat& format) {
    QStringList texts;
    // The 22nd to the 28th of a month fall on every weekday once.
    for (int month = 1; month <= 12; ++month)
        for (int day = 22; day <= 28; ++day)
            for (const QTime& time : {QTime(10, 58, 58), QTime(23, 58, 58)})
                texts << format.Locale.toString(QDate(2028, month, day), format.DateFormat) + u' ' +
                             format.Locale.toString(time, format.TimeFormat);
    return texts;
}

} // namespace quorvel
