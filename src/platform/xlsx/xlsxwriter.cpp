#include "xlsx/xlsxwriter.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <stdexcept>

namespace xlsx
{

namespace
{

// libxlsxwriter writes numbers, dates and widths with printf, which follows LC_NUMERIC: under a comma-decimal
// locale (pt_BR) it would write "773,9", no number in this file format. Each call into it runs in the C
// locale on this thread, whatever the process's locale is.
class CNumericLocale
{
public:
    CNumericLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        previous_ = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    }
    ~CNumericLocale()
    {
        if (previous_) uselocale(previous_);
    }
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t previous_;
};

// A text as the format stores it: a literal "_xHHHH_" would be read as an escaped character, so its
// underscore is escaped itself; a NUL, which libxlsxwriter's C strings cannot carry, is escaped here
// (libxlsxwriter escapes the other control characters).
QByteArray storedText(const QString &value)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString text = value;
    text.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    text.replace(QChar(0), QStringLiteral("_x0000_"));
    return text.toUtf8();
}

constexpr int kMaxText = 32767;
constexpr qint64 kExactInDouble = qint64(1) << 53;

} // namespace

struct SheetWriter::State {
    QString shown;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;

    [[noreturn]] void fail(const QString &why) const
    {
        throw std::runtime_error(
            QStringLiteral("Não é possível gravar a planilha %1: %2.").arg(shown, why).toStdString());
    }
    [[noreturn]] void failAt(int row, int column, const QString &why) const
    {
        fail(QStringLiteral("linha %1, coluna %2: %3").arg(row + 1).arg(column + 1).arg(why));
    }
    void check(lxw_error e, int row, int column) const
    {
        if (e != LXW_NO_ERROR) failAt(row, column, QString::fromLatin1(lxw_strerror(e)));
    }
};

SheetWriter::SheetWriter(const QString &fileName, const QString &sheetName, const QString &shownName)
    : s_(std::make_unique<State>())
{
    const CNumericLocale cLocale;
    s_->shown = shownName.isEmpty() ? fileName : shownName;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    s_->book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (!s_->book) s_->fail(QStringLiteral("não há memória para ela"));
    s_->sheet = workbook_add_worksheet(s_->book, sheetName.toUtf8().constData());
    if (!s_->sheet) s_->fail(QStringLiteral("o nome da folha %1 não é aceito").arg(sheetName));
    s_->date = workbook_add_format(s_->book);
    format_set_num_format(s_->date, "dd/mm/yyyy");
    s_->dateTime = workbook_add_format(s_->book);
    format_set_num_format(s_->dateTime, "dd/mm/yyyy hh:mm:ss");
}

SheetWriter::~SheetWriter()
{
    if (s_->book) lxw_workbook_free(s_->book); // not committed: nothing is written
}

void SheetWriter::writeString(int row, int column, const QString &value)
{
    const CNumericLocale cLocale;
    if (value.size() > kMaxText)
        s_->failAt(row, column,
                   QStringLiteral("o texto tem %1 caracteres, e uma célula aceita até %2")
                       .arg(value.size())
                       .arg(kMaxText));
    s_->check(worksheet_write_string(s_->sheet, row, column, storedText(value).constData(), nullptr), row,
              column);
}

void SheetWriter::writeNumber(int row, int column, double value)
{
    const CNumericLocale cLocale;
    if (!std::isfinite(value))
        s_->failAt(row, column,
                   QStringLiteral("o número é infinito ou indefinido, e uma planilha não o guarda"));
    s_->check(worksheet_write_number(s_->sheet, row, column, value, nullptr), row, column);
}

void SheetWriter::writeInteger(int row, int column, qint64 value)
{
    if (value >= -kExactInDouble && value <= kExactInDouble)
        writeNumber(row, column, static_cast<double>(value));
    else
        writeString(row, column, QString::number(value));
}

void SheetWriter::writeDateTime(int row, int column, const QDateTime &value)
{
    const CNumericLocale cLocale;
    const QDate d = value.date();
    const QTime t = value.time();
    const bool hasTime = t != QTime(0, 0);
    // Spreadsheets count days from 1900-01-00 and take 1900 for a leap year: earlier serials mean other days.
    if (d < QDate(1900, 3, 1)) {
        const QString text =
            d.toString(QStringLiteral("dd/MM/yyyy")) +
            (hasTime ? QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss")) : QString());
        s_->check(worksheet_write_string(s_->sheet, row, column, text.toUtf8().constData(), nullptr), row,
                  column);
        return;
    }
    lxw_datetime dt = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    s_->check(worksheet_write_datetime(s_->sheet, row, column, &dt, hasTime ? s_->dateTime : s_->date), row,
              column);
}

void SheetWriter::setColumnWidth(int column, double characters)
{
    const CNumericLocale cLocale;
    s_->check(worksheet_set_column(s_->sheet, column, column, characters, nullptr), 0, column);
}

void SheetWriter::commit()
{
    lxw_workbook *book = s_->book;
    s_->book = nullptr; // workbook_close frees it, whatever its result
    lxw_error e = LXW_NO_ERROR;
    int error = 0;
    {
        const CNumericLocale cLocale;
        errno = 0;
        e = workbook_close(book);
        error = errno;
    }
    if (e == LXW_NO_ERROR) return;
    // The zip and file errors come from the system: its reason (disk full, no permission), in the user's
    // language, is the one to give.
    if (error != 0) s_->fail(QString::fromLocal8Bit(std::strerror(error)));
    s_->fail(QString::fromLatin1(lxw_strerror(e)));
}

} // namespace xlsx
