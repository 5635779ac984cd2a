/*
 * Holds the typed values that a statement binds and finds them by name. Each setter writes type
 * and value together, so the type survives when the value is null; Query relies on this to bind a
 * typed null and to refuse a parameter that is still Unknown. setValue picks the setter from a
 * variant's type, setText from the type requested. Params::reset carries values over when the SQL
 * text changes.
 */
#include "db/param.h"

#include "db/dberror.h"
#include "text/dateformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"

namespace db
{

QString dataTypeName(DataType type)
{
    switch (type) {
    case DataType::String:
        return QStringLiteral("String");
    case DataType::Integer:
        return QStringLiteral("Integer");
    case DataType::Float:
        return QStringLiteral("Float");
    case DataType::Date:
        return QStringLiteral("Date");
    case DataType::DateTime:
        return QStringLiteral("DateTime");
    case DataType::Blob:
        return QStringLiteral("Blob");
    case DataType::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

void Param::setAsString(const QString &v)
{
    type_ = DataType::String, value_ = v;
}
void Param::setAsFloat(double v)
{
    type_ = DataType::Float, value_ = v;
}
void Param::setAsInteger(qint64 v)
{
    type_ = DataType::Integer, value_ = v;
}
void Param::setAsDate(const QDate &v)
{
    // An invalid date is stored as an empty QVariant, because a QVariant wrapping an invalid QDate
    // does not count as null by itself.
    type_ = DataType::Date, value_ = v.isValid() ? QVariant(v) : QVariant();
}
void Param::setAsDateTime(const QDateTime &v)
{
    type_ = DataType::DateTime, value_ = v.isValid() ? QVariant(v) : QVariant();
}
void Param::setAsBlob(const QByteArray &v)
{
    type_ = DataType::Blob, value_ = v;
}
void Param::setNull(DataType type)
{
    type_ = type, value_ = QVariant();
}
void Param::clear()
{
    type_ = DataType::Unknown, value_ = QVariant();
}

// An invalid QVariant becomes a String null, not Unknown, so that it can still be bound. A Bool is
// stored as integer 0 or 1.
void Param::setValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return setAsFloat(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return setAsInteger(v.toLongLong());
    case QMetaType::QDate:
        return setAsDate(v.toDate());
    case QMetaType::QDateTime:
        return setAsDateTime(v.toDateTime());
    case QMetaType::QByteArray:
        return setAsBlob(v.toByteArray());
    case QMetaType::UnknownType:
        return setNull(DataType::String);
    default:
        return setAsString(v.toString());
    }
}

// As Integer, ' 42 ' gives 42 while '4.5' is refused; the ConvertError thrown for it lands in the
// handler below, which adds the parameter's name. Unknown is stored as String.
void Param::setText(const QString &text, DataType type)
{
    try {
        switch (type) {
        case DataType::Float:
            return setAsFloat(text::strToFloat(text));
        case DataType::Integer: {
            bool ok = false;
            const qint64 v = text.trimmed().toLongLong(&ok);
            if (!ok) throw text::ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return setAsInteger(v);
        }
        case DataType::Date:
            return setAsDate(text::strToDate(text));
        case DataType::DateTime:
            return setAsDateTime(text::strToDateTime(text));
        case DataType::Blob:
            return setAsBlob(text.toUtf8());
        case DataType::String:
        case DataType::Unknown:
            return setAsString(text);
        }
    } catch (const text::ConvertError &e) {
        throw DbError(QStringLiteral("Parameter '%1': %2").arg(name_, e.message()));
    }
}

QString Param::asString() const
{
    if (value_.isNull()) return QString();
    switch (type_) {
    case DataType::Float:
        return text::floatToStr(value_.toDouble());
    case DataType::Date:
        return text::dateToStr(value_.toDate());
    case DataType::DateTime:
        return text::dateTimeToStr(value_.toDateTime());
    default:
        return value_.toString();
    }
}

double Param::asFloat() const
{
    return value_.isNull() ? 0.0 : value_.toDouble();
}

Param *Params::find(const QString &name)
{
    for (Param &p : list_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const Param *Params::find(const QString &name) const
{
    return const_cast<Params *>(this)->find(name);
}

Param &Params::byName(const QString &name)
{
    if (Param *p = find(name)) return *p;
    throw DbError(QStringLiteral("Parameter '%1' not found").arg(name));
}

// Lookups run on the old list while the new one grows, so names may change order. With A=1 and B=2
// held, a reset to b, C keeps B=2 under its old spelling, drops A and adds C without a type.
// Pointers into the old list are invalid afterwards.
void Params::reset(const QStringList &names)
{
    QList<Param> fresh;
    for (const QString &n : names) {
        const Param *old = find(n);
        fresh << (old ? *old : Param(n));
    }
    list_ = std::move(fresh);
}

} // namespace db
