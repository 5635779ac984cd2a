#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace db
{

// Any failure of the database engine: connection, statement, parameter, field.
class DbError : public std::exception
{
public:
    explicit DbError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const char *what() const noexcept override { return utf8_.constData(); }
    const QString &message() const { return message_; }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace db
