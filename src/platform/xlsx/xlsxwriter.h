#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace xlsx
{

// One worksheet of an Excel 2007 workbook, written through libxlsxwriter under a temporary name beside the
// target and renamed over it by commit(), so that a failure leaves no half file and an existing file intact.
// Rows and columns count from 0. Errors throw std::runtime_error.
class SheetWriter
{
public:
    SheetWriter(const QString &fileName, const QString &sheetName);
    ~SheetWriter(); // without commit(): the temporary file is removed
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    void writeString(int row, int column, const QString &value);
    void writeNumber(int row, int column, double value);
    // Shown as a date ("dd/mm/yyyy"), or with the time ("dd/mm/yyyy hh:mm:ss") when it has one.
    void writeDateTime(int row, int column, const QDateTime &value);
    void setColumnWidth(int column, double characters);
    void commit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace xlsx
