#include "xlsx/xlsxwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <clocale>
#include <cstdio>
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

} // namespace

struct SheetWriter::State {
    QString target;
    QString temporary;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;

    [[noreturn]] void fail(const QString &what, lxw_error e) const
    {
        throw std::runtime_error(QStringLiteral("Cannot write the workbook %1: %2 (%3)")
                                     .arg(target, what, QString::fromLatin1(lxw_strerror(e)))
                                     .toStdString());
    }
    void check(lxw_error e, const char *what) const
    {
        if (e != LXW_NO_ERROR) fail(QString::fromLatin1(what), e);
    }
};

SheetWriter::SheetWriter(const QString &fileName, const QString &sheetName) : s_(std::make_unique<State>())
{
    const CNumericLocale cLocale;
    s_->target = QFileInfo(fileName).absoluteFilePath();
    // A free name beside the target, so that the rename stays on one file system.
    {
        QTemporaryFile probe(s_->target + QStringLiteral(".XXXXXX.tmp"));
        if (!probe.open())
            throw std::runtime_error(QStringLiteral("Cannot write the workbook %1: %2")
                                         .arg(s_->target, probe.errorString())
                                         .toStdString());
        s_->temporary = probe.fileName();
    }
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    s_->book = workbook_new_opt(QFile::encodeName(s_->temporary).constData(), &options);
    if (!s_->book) s_->fail(QStringLiteral("cannot create it"), LXW_ERROR_CREATING_XLSX_FILE);
    s_->sheet = workbook_add_worksheet(s_->book, sheetName.toUtf8().constData());
    if (!s_->sheet) s_->fail(QStringLiteral("cannot add the sheet"), LXW_ERROR_PARAMETER_VALIDATION);
    s_->date = workbook_add_format(s_->book);
    format_set_num_format(s_->date, "dd/mm/yyyy");
    s_->dateTime = workbook_add_format(s_->book);
    format_set_num_format(s_->dateTime, "dd/mm/yyyy hh:mm:ss");
}

SheetWriter::~SheetWriter()
{
    const CNumericLocale cLocale;
    if (s_->book) {
        // Closing writes the file; it is removed below, so its result does not matter.
        workbook_close(s_->book);
        s_->book = nullptr;
    }
    if (!s_->temporary.isEmpty()) QFile::remove(s_->temporary);
}

void SheetWriter::writeString(int row, int column, const QString &value)
{
    const CNumericLocale cLocale;
    s_->check(worksheet_write_string(s_->sheet, row, column, value.toUtf8().constData(), nullptr),
              "text cell");
}

void SheetWriter::writeNumber(int row, int column, double value)
{
    const CNumericLocale cLocale;
    s_->check(worksheet_write_number(s_->sheet, row, column, value, nullptr), "number cell");
}

void SheetWriter::writeDateTime(int row, int column, const QDateTime &value)
{
    const CNumericLocale cLocale;
    const QDate d = value.date();
    const QTime t = value.time();
    lxw_datetime dt = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
    const bool hasTime = t != QTime(0, 0);
    s_->check(worksheet_write_datetime(s_->sheet, row, column, &dt, hasTime ? s_->dateTime : s_->date),
              "date cell");
}

void SheetWriter::setColumnWidth(int column, double characters)
{
    const CNumericLocale cLocale;
    s_->check(worksheet_set_column(s_->sheet, column, column, characters, nullptr), "column width");
}

void SheetWriter::commit()
{
    const CNumericLocale cLocale;
    lxw_workbook *book = s_->book;
    s_->book = nullptr;
    s_->check(workbook_close(book), "closing");
    if (std::rename(QFile::encodeName(s_->temporary).constData(),
                    QFile::encodeName(s_->target).constData()) != 0)
        throw std::runtime_error(QStringLiteral("Cannot write the workbook %1: the file cannot be replaced")
                                     .arg(s_->target)
                                     .toStdString());
    s_->temporary.clear();
}

} // namespace xlsx
