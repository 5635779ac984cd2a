#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace xlsx
{

// One worksheet of an Excel 2007 workbook, written through libxlsxwriter at fileName itself: give it a path
// staged by files::OutputSet, which puts the workbook in place whole or not at all. shownName is the file
// named in messages (the target). Rows and columns count from 0. Errors throw std::runtime_error with a
// message for the user.
class SheetWriter
{
public:
    SheetWriter(const QString &fileName, const QString &sheetName, const QString &shownName = {});
    ~SheetWriter();
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    // Any text, NUL and the format's own escapes ("_x0041_") included, up to the format's 32,767 characters.
    void writeString(int row, int column, const QString &value);
    // A finite number; infinity and NaN are refused. With decimals, shown with that many ("0.00").
    void writeNumber(int row, int column, double value, int decimals = -1);
    // Exactly: as a number up to 2^53, as text beyond (a spreadsheet's numbers are doubles).
    void writeInteger(int row, int column, qint64 value);
    // Shown as a date ("dd/mm/yyyy"), or with the time ("dd/mm/yyyy hh:mm:ss") when it has one. A date before
    // 1900-03-01, where spreadsheets' day counts go wrong, is written as that text.
    void writeDateTime(int row, int column, const QDateTime &value);
    void setColumnWidth(int column, double characters);
    // Writes the workbook out; without it the file is left as libxlsxwriter leaves it.
    void commit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace xlsx
