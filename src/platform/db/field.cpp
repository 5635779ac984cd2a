/*
 * Converts a query's column value to the type a caller asks for. A Field keeps no data: the as...
 * methods go through value(), which asks the query for its current row, so the same Field gives
 * new results once the cursor moves. A null becomes an empty string, 0 or an invalid date-time
 * instead of an error. Text that does not parse as a number or date raises DbError with the
 * field's name in it.
 */
#include "db/field.h"

#include "db/dberror.h"
#include "db/query.h"
#include "text/dateformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"

#include <QRegularExpression>

#include <cmath>

namespace db
{

// A Bool does not count as a number, so Query::locate compares it as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QVariant Field::value() const
{
    return query_->currentValue(index_);
}

QString Field::stringOf(const QVariant &v) const
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return text::floatToStr(v.toDouble());
    case QMetaType::QDateTime:
        return text::dateTimeToStr(v.toDateTime());
    case QMetaType::QDate:
        return text::dateToStr(v.toDate());
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::asString() const
{
    return stringOf(value());
}

// Dates become a count of days through text::toDays; asDateTime goes the other way for numbers
// with fromDays.
double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull()) return 0.0;
    switch (v.typeId()) {
    case QMetaType::QString:
        try {
            return text::strToFloat(v.toString());
        } catch (const text::ConvertError &e) {
            throw DbError(QStringLiteral("Field '%1': %2").arg(name_, e.message()));
        }
    case QMetaType::QDateTime:
        return text::toDays(v.toDateTime());
    case QMetaType::QDate:
        return text::toDays(text::wallClock(v.toDate()));
    default:
        return v.toDouble();
    }
}

// The whole name must match the pattern: order_no gives ORDER_NO, while 2nd or a name with a space
// keeps its spelling.
QString Field::oracleName() const
{
    static const QRegularExpression unquoted(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z][A-Za-z0-9_$#]*")));
    return unquoted.match(name_).hasMatch() ? name_.toUpper() : name_;
}

// Text must be a whole number, so '12.5' throws, but a stored 2.5 rounds half away from zero to 3,
// and -2.5 to -3.
int Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw DbError(
                QStringLiteral("Field '%1': '%2' is not a valid integer value").arg(name_, v.toString()));
        return i;
    }
    return static_cast<int>(std::llround(asFloat()));
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull()) return QDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return text::wallClock(v.toDate());
    case QMetaType::QString:
        try {
            return text::strToDateTime(v.toString());
        } catch (const text::ConvertError &e) {
            throw DbError(QStringLiteral("Field '%1': %2").arg(name_, e.message()));
        }
    default:
        return text::fromDays(v.toDouble());
    }
}

QByteArray Field::asBlob() const
{
    const QVariant v = value();
    return v.typeId() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
}

// The format is chosen by the type of the value, not by the column's DataType; text and blobs
// ignore it and end in stringOf.
QString Field::displayTextOf(const QVariant &v) const
{
    if (v.isNull()) return QString();
    if (!displayFormat_.isEmpty()) {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return text::formatFloat(displayFormat_, v.toDouble());
        case QMetaType::QDateTime:
            return text::formatDateTime(displayFormat_, v.toDateTime());
        case QMetaType::QDate:
            return text::formatDateTime(displayFormat_, text::wallClock(v.toDate()));
        default:
            break;
        }
    }
    return stringOf(v);
}

} // namespace db
