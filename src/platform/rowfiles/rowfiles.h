#pragma once

// A statement's rows in the module's files: one mapper from values to typed cells for every workbook and CSV
// (the form's Exportar, the run without windows, the C exports). A header row of the columns' titles, then a
// row per record; a null is an empty cell, a whole number an integer, another number a number, a date a
// date-time, anything else text. What a cell may hold (dates before 1900, numbers beyond 2^53, formulas in a
// CSV) is the writers' part.

#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

namespace db
{
class Query;
}
namespace xlsx
{
class SheetWriter;
}
namespace files
{
class CsvWriter;
}

namespace rowfiles
{

// What a file makes of a statement's columns.
struct FileShape {
    FileShape() = default;
    FileShape(const QStringList &names) : names(names) {} // NOLINT: a list of names is a shape
    FileShape(std::initializer_list<QString> names) : names(names) {}

    // The statement's columns the file takes, in that order (a name the statement lacks is left out); empty:
    // all of them.
    QStringList names;
    // Numbers of these columns (by name, upper case) as printed: rounded half away from zero to so many
    // decimals in a CSV, that many decimals' number format in a workbook.
    std::map<QString, int> decimals;
    // Columns after the statement's: a title and the value for a record (by its index).
    struct Computed {
        QString title;
        std::function<QVariant(int record)> value;
    };
    std::vector<Computed> computed;
};

// The columns a file gets: those named, in that order (a name the statement lacks is left out), or all.
std::vector<int> columnsOf(db::Query &q, const QStringList &names);

// The rows of the open statement (its cursor stays where it is); the writer is committed by the caller.
void writeSheet(db::Query &q, const FileShape &shape, xlsx::SheetWriter &sheet);
void writeCsv(db::Query &q, const FileShape &shape, files::CsvWriter &csv);

} // namespace rowfiles
