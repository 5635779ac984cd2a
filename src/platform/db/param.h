#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace db
{

enum class DataType { Unknown, String, Integer, Float, Date, DateTime, Blob };

QString dataTypeName(DataType type);

// One bind parameter of a query. A parameter without a type has no value yet and cannot be bound.
class Param
{
public:
    explicit Param(QString name = {}) : name_(std::move(name)) {}

    const QString &name() const { return name_; }
    DataType dataType() const { return type_; }
    bool isNull() const { return value_.isNull(); }
    const QVariant &value() const { return value_; }

    void setAsString(const QString &v);
    void setAsFloat(double v);
    void setAsInteger(qint64 v);
    void setAsDate(const QDate &v);
    void setAsDateTime(const QDateTime &v);
    void setAsBlob(const QByteArray &v);
    // A null of the given type.
    void setNull(DataType type);
    // Takes the variant's type: string, integer, float, date, date-time or blob.
    void setValue(const QVariant &v);
    // Reads text as the given type under the format settings; throws DbError when it does not parse.
    void setText(const QString &text, DataType type);
    // Forgets the value and the type.
    void clear();

    QString asString() const;
    double asFloat() const;

private:
    QString name_;
    DataType type_ = DataType::Unknown;
    QVariant value_;
};

// The parameters of one statement; a name that stands several times is one parameter.
class Params
{
public:
    int count() const { return static_cast<int>(list_.size()); }
    Param &operator[](int i) { return list_[i]; }
    const Param &operator[](int i) const { return list_[i]; }
    Param *find(const QString &name);
    const Param *find(const QString &name) const;
    // Throws DbError when the statement has no parameter of that name.
    Param &byName(const QString &name);
    // Rebuilds the list for new names, keeping the values of names that stay.
    void reset(const QStringList &names);

private:
    QList<Param> list_;
};

} // namespace db
