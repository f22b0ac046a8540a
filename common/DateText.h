// The date cell of the results list: a DOS date-time (local time, as the walk
// recorded it) written with the user's locale. Used by the table model and
// available to anything else that must show a file date the same way.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

namespace quorvel {

// Date and time kept apart on purpose: a local wall-clock time that falls
// into a daylight-saving gap is still a valid DOS time and must still show.
struct TDosDateTime {
    QDate Date;
    QTime Time;
    bool IsValid() const { return Date.isValid() && Time.isValid(); }
};

// Date word high, time word low. Any field out of range (month 0, day 31 of
// a 30-day month, hour 24, minute 60, seconds 60 and up) gives an invalid value;
// so do 0 ("unknown") and -1.
TDosDateTime DecodeDosDateTime(int32_t dosDateTime);

// The formats the date cell uses, taken once from a locale: its short date
// format and its long time format (with seconds) stripped of the time zone,
// which a DOS time does not carry.
struct TDateTimeFormat {
    QLocale Locale;
    QString DateFormat;
    QString TimeFormat;

    static TDateTimeFormat FromLocale(const QLocale& locale);
};

// A locale time format with every time-zone field ("t", "tt", ...) removed,
// together with brackets and spaces it leaves behind.
QString TimeFormatWithoutZone(const QString& format);

// Short date, a space and the time; date alone at exactly midnight; an empty
// text when the value does not decode.
QString FormatDosDateTime(int32_t dosDateTime, const TDateTimeFormat& format);

// Texts of `format` among which the widest date cell is, to size a column by:
// every month and every weekday (their names differ in length), two-digit
// days and hours, and hours before and after noon (for formats with AM/PM).
QStringList DateTextsToMeasure(const TDateTimeFormat& format);

} // namespace quorvel
