#pragma once

#include "db/param.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db
{

class Query;

// Whether a value holds a number (integer or floating point).
bool isNumber(const QVariant &value);

// A column of an open query, read at the query's current row.
class Field
{
public:
    Field(const Query *query, int index, QString name, DataType type)
        : query_(query), index_(index), name_(std::move(name)), type_(type)
    {
    }

    const QString &fieldName() const { return name_; }
    // The name as Oracle reports it: an unquoted identifier in upper case; a name only a quoted identifier
    // can give ("Número Câmara") as written.
    QString oracleName() const;
    int index() const { return index_; }
    DataType dataType() const { return type_; }
    bool isNumeric() const { return type_ == DataType::Integer || type_ == DataType::Float; }

    bool isNull() const { return value().isNull(); }
    QVariant value() const;
    QVariant asVariant() const { return value(); }
    QString asString() const;
    double asFloat() const;
    int asInteger() const;
    QDateTime asDateTime() const;
    QByteArray asBlob() const;
    // The text a grid or report shows: the display format applied to numbers and dates, else asString.
    QString displayText() const { return displayTextOf(value()); }
    QString displayTextOf(const QVariant &value) const;

    QString displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString &format) { displayFormat_ = format; }
    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString &label) { displayLabel_ = label; }
    // A column's title in an exported file: its display label when one was set, else its Oracle name.
    QString exportTitle() const { return displayLabel_.isEmpty() ? oracleName() : displayLabel_; }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Conversions of one value under this field's type, shared with the grid model.
    QString stringOf(const QVariant &value) const;

private:
    const Query *query_;
    int index_;
    QString name_;
    DataType type_;
    QString displayFormat_;
    QString displayLabel_;
    bool visible_ = true;
};

} // namespace db
