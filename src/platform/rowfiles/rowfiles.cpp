#include "rowfiles/rowfiles.h"

#include "db/field.h"
#include "db/query.h"
#include "files/csvwriter.h"
#include "text/dateformat.h"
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

void writeSheet(db::Query &q, const QStringList &names, xlsx::SheetWriter &sheet)
{
    const std::vector<int> columns = columnsOf(q, names);
    for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
        sheet.writeString(0, k, titleOf(q, columns[k]));
        sheet.setColumnWidth(k, std::max<qsizetype>(10, q.field(columns[k]).fieldName().size() + 2));
    }
    for (int r = 0; r < q.recordCount(); ++r)
        for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
            const Cell cell = cellOf(q.valueAt(r, columns[k]));
            switch (cell.kind) {
            case Cell::Kind::Empty: // an empty cell, not a zero or an 1899 date
                break;
            case Cell::Kind::Integer:
                sheet.writeInteger(r + 1, k, cell.value.toLongLong());
                break;
            case Cell::Kind::Number:
                sheet.writeNumber(r + 1, k, cell.value.toDouble());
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

void writeCsv(db::Query &q, const QStringList &names, files::CsvWriter &csv)
{
    const std::vector<int> columns = columnsOf(q, names);
    for (int c : columns)
        csv.addText(titleOf(q, c));
    csv.endRow();
    for (int r = 0; r < q.recordCount(); ++r) {
        for (int c : columns) {
            const Cell cell = cellOf(q.valueAt(r, c));
            switch (cell.kind) {
            case Cell::Kind::Empty:
                csv.addEmpty();
                break;
            case Cell::Kind::Integer:
                csv.addInteger(cell.value.toLongLong());
                break;
            case Cell::Kind::Number:
                csv.addNumber(cell.value.toDouble()); // the shortest decimal: the database's where it has one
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
