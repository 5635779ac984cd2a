/*
 * Writes a query's rows, under a row of titles, to a worksheet or a CSV. Both writers first turn
 * the requested shape into one list of columns, the statement's followed by the computed ones,
 * then pass each value through cellOf() to choose the typed call on the output. Values are read by
 * record index, so nothing here moves the query's cursor. Ending the rows is done here for the
 * CSV; saving either output is left to the caller.
 */
#include "rowfiles/rowfiles.h"

#include "db/field.h"
#include "db/query.h"
#include "files/csvwriter.h"
#include "text/dateformat.h"
#include "text/numberformat.h"
#include "xlsx/xlsxwriter.h"

#include <QDateTime>
#include <QVariant>

#include <algorithm>

namespace rowfiles
{

namespace
{

// One value as a file holds it.
struct Cell {
    enum class Kind { Empty, Integer, Number, DateTime, Text } kind = Kind::Empty;
    QVariant value;
};

// Sorts a value by its type. Nulls are tested first because a null QVariant can still carry a
// type: a null integer would otherwise be written as 0. A plain date becomes a date-time at
// midnight, so both kinds share one path in the writers.
Cell cellOf(const QVariant &v)
{
    if (v.isNull()) return {Cell::Kind::Empty, v};
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return {Cell::Kind::Integer, v};
    case QMetaType::QDate:
        return {Cell::Kind::DateTime, text::wallClock(v.toDate())};
    case QMetaType::QDateTime:
        return {Cell::Kind::DateTime, v};
    default:
        return {db::isNumber(v) ? Cell::Kind::Number : Cell::Kind::Text, v};
    }
}

QString titleOf(db::Query &q, int column)
{
    return q.field(column).exportTitle();
}

} // namespace

// Gives column indexes in the order of the names. A name matches a title exactly or a field name
// in any case. Each match is kept, so a name that fits two columns yields both, and a name listed
// twice yields its column twice.
std::vector<int> columnsOf(db::Query &q, const QStringList &names)
{
    std::vector<int> columns;
    if (names.isEmpty()) {
        for (int c = 0; c < q.fieldCount(); ++c)
            columns.push_back(c);
        return columns;
    }
    for (const QString &name : names)
        for (int c = 0; c < q.fieldCount(); ++c)
            if (titleOf(q, c) == name || q.field(c).fieldName().compare(name, Qt::CaseInsensitive) == 0)
                columns.push_back(c);
    return columns;
}

namespace
{

// The file's columns: the statement's, each with its decimals (-1: as the value is), then the computed ones.
struct FileColumn {
    int column = -1; // in the statement; -1 for a computed one
    int decimals = -1;
    // Points into the FileShape, which has to outlive the column list.
    const FileShape::Computed *computed = nullptr;
};

std::vector<FileColumn> fileColumns(db::Query &q, const FileShape &shape)
{
    std::vector<FileColumn> out;
    for (int c : columnsOf(q, shape.names)) {
        // The map's keys are upper case, so the field name is raised to match; a key in lower case
        // would never be found.
        const auto d = shape.decimals.find(q.field(c).fieldName().toUpper());
        out.push_back({c, d == shape.decimals.end() ? -1 : d->second, nullptr});
    }
    for (const FileShape::Computed &c : shape.computed)
        out.push_back({-1, -1, &c});
    return out;
}

QString titleOf(db::Query &q, const FileColumn &c)
{
    return c.computed ? c.computed->title : titleOf(q, c.column);
}

QVariant valueOf(db::Query &q, int record, const FileColumn &c)
{
    // A computed column gets the same record index as the statement's columns of that row.
    return c.computed ? c.computed->value(record) : q.valueAt(record, c.column);
}

} // namespace

void writeSheet(db::Query &q, const FileShape &shape, xlsx::SheetWriter &sheet)
{
    const std::vector<FileColumn> columns = fileColumns(q, shape);
    for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
        const QString title = titleOf(q, columns[k]);
        sheet.writeString(0, k, title);
        // The width follows the field's name, not its title, except for computed columns, which
        // have no field. A name of 5 characters gets the minimum of 10, one of 12 gets 14.
        const qsizetype name =
            columns[k].computed ? title.size() : q.field(columns[k].column).fieldName().size();
        sheet.setColumnWidth(k, std::max<qsizetype>(10, name + 2));
    }
    for (int r = 0; r < q.recordCount(); ++r)
        for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
            // Row 0 holds the titles, so record r goes to row r + 1.
            const Cell cell = cellOf(valueOf(q, r, columns[k]));
            switch (cell.kind) {
            case Cell::Kind::Empty: // an empty cell, not a zero or an 1899 date
                break;
            case Cell::Kind::Integer:
                sheet.writeInteger(r + 1, k, cell.value.toLongLong());
                break;
            case Cell::Kind::Number:
                sheet.writeNumber(r + 1, k, cell.value.toDouble(), columns[k].decimals);
                break;
            case Cell::Kind::DateTime:
                sheet.writeDateTime(r + 1, k, cell.value.toDateTime());
                break;
            case Cell::Kind::Text:
                sheet.writeString(r + 1, k, cell.value.toString());
                break;
            }
        }
}

void writeCsv(db::Query &q, const FileShape &shape, files::CsvWriter &csv)
{
    const std::vector<FileColumn> columns = fileColumns(q, shape);
    for (const FileColumn &c : columns)
        csv.addText(titleOf(q, c));
    csv.endRow();
    for (int r = 0; r < q.recordCount(); ++r) {
        for (const FileColumn &c : columns) {
            const Cell cell = cellOf(valueOf(q, r, c));
            switch (cell.kind) {
            case Cell::Kind::Empty:
                // Cells are written in sequence here, without a column number: skipping a null, as
                // writeSheet() does, would shift the rest of the row to the left.
                csv.addEmpty();
                break;
            case Cell::Kind::Integer:
                csv.addInteger(cell.value.toLongLong());
                break;
            case Cell::Kind::Number:
                // The shortest decimal (the database's where it has one), or rounded as printed.
                csv.addNumber(c.decimals < 0
                                  ? cell.value.toDouble()
                                  : text::roundHalfAwayFromZero(cell.value.toDouble(), c.decimals));
                break;
            case Cell::Kind::DateTime:
                csv.addDateTime(cell.value.toDateTime());
                break;
            case Cell::Kind::Text:
                csv.addText(cell.value.toString());
                break;
            }
        }
        csv.endRow();
    }
}

} // namespace rowfiles
