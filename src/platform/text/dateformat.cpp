/*
 * Converts dates and times to and from text and day counts, with Portuguese month and day names
 * and the separators and formats of formatSettings(). Date-times are made by wallClock(), which
 * labels the clock reading as UTC so that no time zone or daylight saving shifts it.
 * formatDateTime() reads a format from left to right, and dateToStr() and dateTimeToStr() are
 * built on it. In the other direction, tryStrToDate() takes the order of day, month and year from
 * the short date format, and strToDate() and strToDateTime() turn its failure into a ConvertError.
 */
#include "text/dateformat.h"

#include "text/formatsettings.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <cmath>

namespace text
{

namespace
{

// Day 0 of the counts in toDays() and fromDays(): 1 January 1900 is day 2.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

const char *const kShortMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                    "jul", "ago", "set", "out", "nov", "dez"};
const char *const kLongMonths[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                   "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
// Indexed by Qt's dayOfWeek() - 1, Monday first.
const char *const kShortDays[] = {"seg", "ter", "qua", "qui", "sex", "sáb", "dom"};
const char *const kLongDays[] = {"segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                 "sexta-feira",   "sábado",      "domingo"};

QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Counts how often c, given in lower case, repeats from position i, in either case: "DDd/" at 0
// gives 3.
int runLength(const QString &f, int i, QChar c)
{
    int n = 0;
    while (i + n < f.size() && f[i + n].toLower() == c)
        ++n;
    return n;
}

} // namespace

QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime wallClockNow()
{
    // Read once, so that date and time can't come from either side of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return wallClock(now.date(), now.time());
}

QDate isoDate(const QString &text)
{
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    if (!shape.match(text).hasMatch()) return {};
    // The pattern checks only the digits; a day that doesn't exist, such as 2023-02-30, comes out
    // as an invalid QDate.
    return QDate(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
}

double toDays(const QDateTime &dateTime)
{
    // The time always adds to the day, before the epoch as well: 29 December 1899 at 06:00 is -1 +
    // 0.25 = -0.75. fromDays() uses floor() to match: -0.75 gives day -1 and 0.25 of a day, 06:00
    // again.
    const double days = kEpoch.daysTo(dateTime.date());
    const double frac = dateTime.time().msecsSinceStartOfDay() / double(kMsPerDay);
    return days + frac;
}

QDateTime fromDays(double days)
{
    const double whole = std::floor(days);
    qint64 ms = std::llround((days - whole) * kMsPerDay);
    QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    // Rounding to the millisecond can reach a full day, which QTime can't hold: 1.9999999999
    // rounds to 86400000 ms and becomes day 2 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        date = date.addDays(1);
    }
    return wallClock(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Takes one quoted text, am/pm marker, run of equal letters or single character per pass. The date
// has to be valid, since the name tables are indexed by its month and weekday less 1. In
// "dd/mm/yyyy hh:mm" the first "mm" is the month and the second, after the hour, the minutes.
QString formatDateTime(const QString &format, const QDateTime &dateTime)
{
    const FormatSettings &fs = formatSettings();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    // Looked up before the loop because the marker usually follows the hour it affects.
    const bool twelveHour = format.contains(QLatin1String("ampm"), Qt::CaseInsensitive) ||
                            format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            // Quoted text is copied as it is; without a closing quote, the rest of the format
            // counts as quoted.
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Both markers are tested before the single letters, or their "m" would be read as a month
        // or minutes.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (format.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        const int n = runLength(format, i, lc);
        if (lc == QLatin1Char('d')) {
            if (n == 1 || n == 2)
                out += pad(date.day(), n);
            else if (n == 3)
                out += QString::fromUtf8(kShortDays[date.dayOfWeek() - 1]);
            else if (n == 4)
                out += QString::fromUtf8(kLongDays[date.dayOfWeek() - 1]);
            else
                out += formatDateTime(fs.shortDateFormat, dateTime);
            i += n;
            afterHour = false;
        } else if (lc == QLatin1Char('m') && afterHour && n <= 2) {
            out += pad(time.minute(), n);
            i += n;
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            if (n <= 2)
                out += pad(date.month(), n);
            else if (n == 3)
                out += QString::fromUtf8(kShortMonths[date.month() - 1]);
            else
                out += QString::fromUtf8(kLongMonths[date.month() - 1]);
            i += n;
        } else if (lc == QLatin1Char('y')) {
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            i += n;
        } else if (lc == QLatin1Char('h')) {
            int h = time.hour();
            if (twelveHour) {
                // 0 and 12 both show as 12, and 15 as 3.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += pad(h, std::min(n, 2));
            i += n;
            afterHour = true;
            continue;
        } else if (lc == QLatin1Char('n')) {
            out += pad(time.minute(), std::min(n, 2));
            i += n;
        } else if (lc == QLatin1Char('s')) {
            out += pad(time.second(), std::min(n, 2));
            i += n;
        } else if (lc == QLatin1Char('z')) {
            out += n >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
            i += n;
        } else if (lc == QLatin1Char('c')) {
            out += dateTimeToStr(dateTime);
            i += 1;
        } else if (c == QLatin1Char('/')) {
            out += fs.dateSeparator;
            i += 1;
        } else if (c == QLatin1Char(':')) {
            out += fs.timeSeparator;
            i += 1;
            continue; // "h:nn" and "h:mm": the separator keeps the minute context
        } else {
            out += c;
            i += 1;
            // Other characters, spaces included, also keep the minute context, so "h mm" prints
            // minutes.
            continue;
        }
        if (lc != QLatin1Char('h')) afterHour = false;
    }
    return out;
}

QString dateToStr(const QDate &date)
{
    return formatDateTime(formatSettings().shortDateFormat, wallClock(date));
}

QString dateTimeToStr(const QDateTime &dateTime)
{
    const FormatSettings &fs = formatSettings();
    QString s = formatDateTime(fs.shortDateFormat, dateTime);
    // Midnight is taken as a date without a time, so a true 00:00 is not printed either.
    if (dateTime.time() != QTime(0, 0)) s += QLatin1Char(' ') + formatDateTime(fs.longTimeFormat, dateTime);
    return s;
}

// Accepts two or three numbers between date separators; with two, the year is the current one. On
// failure *date is left untouched, and a null pointer just tests the text.
bool tryStrToDate(const QString &text, QDate *date)
{
    const FormatSettings &fs = formatSettings();
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    QList<int> values;
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 4 || v < 0) return false;
        values << v;
    }
    // The order of d, m and y in the short date format.
    QString order;
    // Keeps the first appearance of each letter: "dd/mm/yyyy" gives "dmy", "yyyy-mm-dd" gives
    // "ymd".
    for (QChar c : fs.shortDateFormat.toLower())
        if ((c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    if (order.size() != 3) order = QStringLiteral("dmy");
    int d = 0, m = 0, y = QDate::currentDate().year();
    bool yearGiven = false;
    int k = 0;
    for (QChar c : order) {
        if (c == QLatin1Char('y') && values.size() == 2) continue;
        const int v = values[k];
        const int len = parts[k].size();
        ++k;
        if (c == QLatin1Char('d'))
            d = v;
        else if (c == QLatin1Char('m'))
            m = v;
        else {
            y = v;
            // Set only for a year typed with one or two digits, the kind that still needs its
            // century; 1985 is taken as typed.
            yearGiven = len <= 2;
        }
    }
    if (yearGiven) {
        // Two-digit years fall within 50 years of the current one.
        const int now = QDate::currentDate().year();
        // Starts from the current century. If the current year is 2025, 75 stays 2075, while 80
        // gives 2080, beyond the limit, and becomes 1980. Late in a century it goes the other way:
        // in 2060, 05 becomes 2105.
        int candidate = now / 100 * 100 + y;
        if (candidate > now + 50)
            candidate -= 100;
        else if (candidate <= now - 50)
            candidate += 100;
        y = candidate;
    }
    const QDate result(y, m, d);
    if (!result.isValid()) return false;
    if (date) *date = result;
    return true;
}

QDate strToDate(const QString &text)
{
    QDate d;
    if (!tryStrToDate(text, &d)) throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

// The first space parts date from time, and without one the time is midnight. Seconds may be left
// out: "14:30" reads as 14:30:00, but "14" alone is refused.
QDateTime strToDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const int space = t.indexOf(QLatin1Char(' '));
    const QDate date = strToDate(space < 0 ? t : t.left(space));
    if (space < 0) return wallClock(date);
    const QStringList hms = t.mid(space + 1).trimmed().split(formatSettings().timeSeparator);
    QList<int> v;
    for (const QString &p : hms) {
        bool ok = false;
        v << p.toInt(&ok);
        if (!ok) throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    }
    // value() gives 0 for a missing part instead of reading past the list; the count is checked
    // just below.
    const QTime time(v.value(0), v.value(1), v.value(2));
    if (hms.size() < 2 || hms.size() > 3 || !time.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return wallClock(date, time);
}

} // namespace text
