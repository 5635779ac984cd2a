#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace text
{

// A wall-clock date-time, as Oracle's DATE holds it: a date and a time of day with no time zone, so that
// every day has its midnight and 24 hours whatever the machine's zone does (daylight saving). Held as UTC so
// that Qt applies no zone rules to it.
QDateTime wallClock(const QDate &date, const QTime &time = QTime(0, 0));
// The machine's local date and time of day now, as a wall-clock date-time.
QDateTime wallClockNow();

// A date written "YYYY-MM-DD" and nothing else (no blanks, no time, no trailing text); invalid otherwise.
QDate isoDate(const QString &text);

// Date-times counted as days since 30/12/1899, the time as the fraction of a day.
double toDays(const QDateTime &dateTime);
QDateTime fromDays(double days);

// Format letters: d dd ddd dddd, m mm mmm mmmm (minutes right after h/hh), n nn, yy yyyy, h hh, s ss, z zzz,
// c (date, and time when not midnight), ampm, '/' and ':' the separators of the settings, quoted literals.
QString formatDateTime(const QString &format, const QDateTime &dateTime);

// Short date format; the date alone when the time is midnight, else the date and the long time.
QString dateToStr(const QDate &date);
QString dateTimeToStr(const QDateTime &dateTime);

// Reads a date written in the order of the short date format with its separator ("7/3/26" too).
QDate strToDate(const QString &text);
bool tryStrToDate(const QString &text, QDate *date);
// A date optionally followed by a time "h:nn" or "h:nn:ss".
QDateTime strToDateTime(const QString &text);

} // namespace text
