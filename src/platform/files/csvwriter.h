#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

namespace files
{

// A CSV file as spreadsheets read it: UTF-8, commas, CRLF line ends, double quotes where a value needs them,
// written at fileName itself (give it a path staged by OutputSet). shownName is the file named in messages.
// Numbers and dates are written without the machine's locale. Errors throw std::runtime_error.
class CsvWriter
{
public:
    explicit CsvWriter(const QString &fileName, const QString &shownName = {});

    // A text that begins like a formula (=, +, -, @, tab, carriage return) gets a leading apostrophe, so that
    // no spreadsheet opening the file runs it.
    void addText(const QString &value);
    // The shortest decimal that reads back as the value; infinity and NaN are refused.
    void addNumber(double value);
    void addInteger(qint64 value);
    // "yyyy-MM-dd HH:mm:ss"
    void addDateTime(const QDateTime &value);
    void addEmpty();
    void endRow();
    // Writes out what is left and checks that every byte reached the file.
    void finish();

private:
    void add(const QString &field);
    // Writes the buffer out whole, or fails with the system's reason.
    void writeOut();
    [[noreturn]] void fail(const QString &why) const;

    QFile file_;
    QString shown_;
    QStringList row_;
    QByteArray buffer_;
    int rows_ = 0;
};

} // namespace files
