#include "xlsx/xlsxwriter.h"
#include "files/systemreason.h"
#include "xlsx/cnumericlocale.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <minizip/unzip.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace xlsx
{

namespace
{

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

// libxlsxwriter prints its own error lines ("[ERROR] workbook_close(): ... '<staged path>'") to standard
// error, where a night job's log would show them beside our one message. While it writes the file, standard
// error goes to a scratch file; afterwards everything else written there meanwhile is passed on.
class LibraryErrorLinesDropped
{
public:
    LibraryErrorLinesDropped()
    {
        std::fflush(stderr);
        scratch_ = std::tmpfile();
        saved_ = scratch_ ? ::dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && ::dup2(::fileno(scratch_), STDERR_FILENO) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
    }
    ~LibraryErrorLinesDropped()
    {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            std::rewind(scratch_);
            char line[4096];
            while (std::fgets(line, sizeof line, scratch_))
                if (std::strncmp(line, "[ERROR]", 7) != 0 && std::strncmp(line, "[WARNING]", 9) != 0)
                    std::fputs(line, stderr);
            std::fflush(stderr);
        }
        if (scratch_) std::fclose(scratch_);
    }
    LibraryErrorLinesDropped(const LibraryErrorLinesDropped &) = delete;
    LibraryErrorLinesDropped &operator=(const LibraryErrorLinesDropped &) = delete;

private:
    std::FILE *scratch_ = nullptr;
    int saved_ = -1;
};

constexpr int kMaxText = 32767;

// Characters as libxlsxwriter counts them in what it is given: code points of UTF-8.
qsizetype codePoints(const QByteArray &utf8)
{
    qsizetype n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// libxlsxwriter's reasons, in the user's words; its own texts are English and end with a period.
QString reasonOf(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("o texto passa dos %1 caracteres que uma célula aceita").arg(kMaxText);
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("a linha ou a coluna passa do fim da planilha (1048576 linhas, 16384 colunas)");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("não há memória para ela");
    default: {
        QString text = QString::fromLatin1(lxw_strerror(e));
        while (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    }
}
constexpr qint64 kExactInDouble = qint64(1) << 53;

// The first part of a workbook that is not whole, or empty when every part is. libxlsxwriter assembles each
// XML part in a temporary file and never checks those writes: where that disk fills (or a file size limit
// cuts them), it zips the parts cut short and reports success. Each part must end with its root element's
// closing tag.
QString incompletePart(const QByteArray &file)
{
    unzFile zip = unzOpen64(file.constData());
    if (!zip) return QStringLiteral("o arquivo não é um pacote zip");
    QString bad;
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK && bad.isEmpty(); more = unzGoToNextFile(zip)) {
        char name[512] = {};
        if (unzGetCurrentFileInfo64(zip, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            bad = QString::fromUtf8(name);
            break;
        }
        QByteArray data;
        char chunk[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, chunk, sizeof chunk)) > 0)
            data.append(chunk, n);
        const bool read = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        if (!QByteArray(name).endsWith(".xml") && !QByteArray(name).endsWith(".rels")) {
            if (!read) bad = QString::fromUtf8(name);
            continue;
        }
        // The root element: the first tag that is no declaration ("<?xml ...?>").
        qsizetype open = data.indexOf('<');
        while (open >= 0 && open + 1 < data.size() && data[open + 1] == '?')
            open = data.indexOf('<', open + 1);
        qsizetype end = open < 0 ? data.size() : open + 1;
        while (end < data.size() && !std::strchr(" \t\r\n/>", data[end]))
            ++end;
        const QByteArray root = open < 0 ? QByteArray() : data.mid(open + 1, end - open - 1);
        if (!read || root.isEmpty() || !data.trimmed().endsWith("</" + root + ">"))
            bad = QString::fromUtf8(name);
    }
    unzClose(zip);
    return bad;
}

} // namespace

struct SheetWriter::State {
    QString file;
    QByteArray tmpdir;
    QString shown;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    std::map<int, lxw_format *> decimals; // "0.00" and the like, by decimals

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
        if (e != LXW_NO_ERROR) failAt(row, column, reasonOf(e));
    }
};

SheetWriter::SheetWriter(const QString &fileName, const QString &sheetName, const QString &shownName)
    : s_(std::make_unique<State>())
{
    const CNumericLocale cLocale;
    s_->file = fileName;
    s_->shown = shownName.isEmpty() ? fileName : shownName;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    // The parts are assembled beside the workbook (in its private staging folder), on the disk it goes to.
    s_->tmpdir = QFile::encodeName(QFileInfo(fileName).absolutePath());
    options.tmpdir = s_->tmpdir.data();
    s_->book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    if (!s_->book) s_->fail(QStringLiteral("não há memória para ela"));
    s_->sheet = workbook_add_worksheet(s_->book, sheetName.toUtf8().constData());
    if (!s_->sheet) {
        // No destructor runs for a constructor that throws: the workbook goes here.
        lxw_workbook_free(s_->book);
        s_->book = nullptr;
        s_->fail(QStringLiteral("o nome da folha %1 não é aceito").arg(sheetName));
    }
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
    // A spreadsheet counts the cell's characters; the file holds some of them escaped (_xHHHH_), and the
    // library counts those as stored.
    const QByteArray stored = storedText(value);
    const qsizetype storedSize = codePoints(stored);
    if (value.size() > kMaxText || storedSize > kMaxText)
        s_->failAt(row, column,
                   (value.size() > kMaxText ? QStringLiteral("o texto tem %1 caracteres").arg(value.size())
                                            : QStringLiteral("o texto tem %1 caracteres como a planilha o "
                                                             "guarda (%2 escritos)")
                                                  .arg(storedSize)
                                                  .arg(value.size())) +
                       QStringLiteral(", e uma célula aceita até %1").arg(kMaxText));
    s_->check(worksheet_write_string(s_->sheet, row, column, stored.constData(), nullptr), row, column);
}

void SheetWriter::writeNumber(int row, int column, double value, int decimals)
{
    const CNumericLocale cLocale;
    if (!std::isfinite(value))
        s_->failAt(row, column,
                   QStringLiteral("o número é infinito ou indefinido, e uma planilha não o guarda"));
    lxw_format *format = nullptr;
    if (decimals >= 0) {
        lxw_format *&f = s_->decimals[std::min(decimals, 15)];
        if (!f) {
            f = workbook_add_format(s_->book);
            const std::string pattern =
                decimals == 0 ? std::string("0") : "0." + std::string(std::min(decimals, 15), '0');
            format_set_num_format(f, pattern.c_str());
        }
        format = f;
    }
    s_->check(worksheet_write_number(s_->sheet, row, column, value, format), row, column);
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
        const LibraryErrorLinesDropped quiet;
        errno = 0;
        e = workbook_close(book);
        error = errno;
    }
    if (e == LXW_NO_ERROR) {
        const QString part = incompletePart(QFile::encodeName(s_->file));
        if (part.isEmpty()) return;
        // The disk is the likely cause; the part names what was lost.
        s_->fail(
            QStringLiteral("a parte %1 da planilha ficou incompleta (disco cheio ou limite de tamanho de "
                           "arquivo)")
                .arg(part));
    }
    // The zip and file errors come from the system: its reason (disk full, no permission), in the user's
    // language, is the one to give.
    // errno names the cause only of the errors that come from a file operation; after any other it may be
    // left over from something that went well.
    const bool fromTheSystem = e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE ||
                               e == LXW_ERROR_READING_TMPFILE || e == LXW_ERROR_ZIP_FILE_OPERATION ||
                               e == LXW_ERROR_ZIP_FILE_ADD || e == LXW_ERROR_ZIP_CLOSE;
    if (fromTheSystem && error != 0) s_->fail(files::systemReason(error));
    s_->fail(reasonOf(e));
}

} // namespace xlsx
