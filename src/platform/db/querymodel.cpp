/*
 * Presents an open query to Qt views as a flat table. Opening or closing the query leads to
 * refresh(), which lists the indexes of its visible fields; cells and titles go through that list
 * to reach a field, and cell values come from the query's cached rows by row number, so the
 * query's current row stays where it is. The query is not owned: once it is destroyed the pointer
 * reads null and the model counts no rows.
 */
#include "db/querymodel.h"

#include "db/query.h"

namespace db
{

QueryModel::QueryModel(Query *query, QObject *parent) : QAbstractTableModel(parent), query_(query)
{
    connect(query, &Query::afterOpen, this, &QueryModel::refresh);
    connect(query, &Query::afterClose, this, &QueryModel::refresh);
    refresh();
}

// With fields 0, 1 and 2 and field 1 hidden, the list becomes 0, 2, so model column 1 shows field
// 2. A closed query leaves it empty.
void QueryModel::refresh()
{
    beginResetModel();
    columns_.clear();
    if (query_ && query_->isActive())
        for (int i = 0; i < query_->fieldCount(); ++i)
            if (query_->field(i).isVisible()) columns_ << i;
    endResetModel();
}

int QueryModel::fieldIndex(int column) const
{
    return columns_.value(column, -1);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() || !query_ || !query_->isActive() ? 0 : query_->recordCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns_.size();
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !query_ || !query_->isActive()) return QVariant();
    const int f = fieldIndex(index.column());
    if (f < 0) return QVariant();
    Field &field = query_->field(f);
    if (role == Qt::DisplayRole) return field.displayTextOf(query_->valueAt(index.row(), f));
    if (role == Qt::TextAlignmentRole && field.isNumeric())
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::EditRole) return query_->valueAt(index.row(), f);
    return QVariant();
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !query_ || !query_->isActive())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return QVariant();
    const int f = fieldIndex(section);
    return f < 0 ? QVariant() : QVariant(query_->field(f).displayLabel());
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace db
