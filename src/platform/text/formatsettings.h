#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <exception>

namespace text
{

// Process-wide format settings of the library: every number and date text it makes or reads follows them.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

FormatSettings &formatSettings();

// Sets the settings for the lifetime of the object and restores the earlier ones afterwards (tests).
class ScopedFormatSettings
{
public:
    explicit ScopedFormatSettings(const FormatSettings &settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings &) = delete;
    ScopedFormatSettings &operator=(const ScopedFormatSettings &) = delete;

private:
    FormatSettings saved_;
};

// A text that does not read as the number or date asked for.
class ConvertError : public std::exception
{
public:
    explicit ConvertError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const char *what() const noexcept override { return utf8_.constData(); }
    const QString &message() const { return message_; }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace text
