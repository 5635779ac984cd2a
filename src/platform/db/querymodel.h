#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace db
{

class Query;

// A read-only table model over a query's cached rows: one column per visible field, titled with its
// display label, cells in the field's display text. Follows the query as it opens and closes.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query *query, QObject *parent = nullptr);

    Query *query() const { return query_; }
    // The field index behind a model column.
    int fieldIndex(int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public Q_SLOTS:
    // Re-reads the columns, after the caller changed labels or visibility.
    void refresh();

private:
    QPointer<Query> query_;
    QList<int> columns_;
};

} // namespace db
