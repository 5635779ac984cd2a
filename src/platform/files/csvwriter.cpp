/*
 * Builds CSV rows in memory and writes them out in large pieces. The add methods put finished
 * fields in the current row, endRow() turns the row into UTF-8 bytes in the buffer, and a full
 * buffer goes to the file. finish() must come last: it writes the remaining rows, and a row not
 * ended by endRow() is not among them.
 */
#include "files/csvwriter.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace files
{

namespace
{

// Inner quotes are doubled: a "b", c becomes "a ""b"", c".
QString quoted(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

bool startsLikeFormula(const QString &text)
{
    if (text.isEmpty()) return false;
    switch (text.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// In bytes: 1 MiB.
constexpr qsizetype kFlushAt = 1 << 20;

} // namespace

CsvWriter::CsvWriter(const QString &fileName, const QString &shownName)
    : file_(fileName), shown_(shownName.isEmpty() ? fileName : shownName)
{
    // Unbuffered, so that a failed write shows in writeOut() at once instead of at a later flush.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(file_.errorString());
}

void CsvWriter::fail(const QString &why) const
{
    throw std::runtime_error(
        QStringLiteral("Não é possível gravar o arquivo %1: %2.").arg(shown_, why).toStdString());
}

void CsvWriter::writeOut()
{
    // A write the disk cut short gives no reason; the next one, of what is left, fails with it (disk full).
    for (qint64 done = 0; done < buffer_.size();) {
        const qint64 n = file_.write(buffer_.constData() + done, buffer_.size() - done);
        if (n <= 0) fail(file_.errorString());
        done += n;
    }
    buffer_.clear();
}

void CsvWriter::add(const QString &field)
{
    row_ << field;
}

void CsvWriter::addText(const QString &value)
{
    // The apostrophe goes on before the quoting, so it lands inside the quotes: =A1,B1 is written
    // as "'=A1,B1".
    add(quoted(startsLikeFormula(value) ? QLatin1Char('\'') + value : value));
}

void CsvWriter::addNumber(double value)
{
    if (!std::isfinite(value))
        fail(QStringLiteral("linha %1, coluna %2: o número é infinito ou indefinido")
                 .arg(rows_ + 1)
                 .arg(row_.size() + 1));
    add(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void CsvWriter::addInteger(qint64 value)
{
    add(QString::number(value));
}

void CsvWriter::addDateTime(const QDateTime &value)
{
    add(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void CsvWriter::addEmpty()
{
    add({});
}

void CsvWriter::endRow()
{
    buffer_ += (row_.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    row_.clear();
    ++rows_;
    // Tested only between rows, so the buffer can pass the limit by part of a row.
    if (buffer_.size() >= kFlushAt) {
        writeOut();
    }
}

void CsvWriter::finish()
{
    writeOut();
    if (!file_.flush()) fail(file_.errorString());
    file_.close();
    // Closing can fail too, so the error is read again after it.
    if (file_.error() != QFileDevice::NoError) fail(file_.errorString());
}

} // namespace files
