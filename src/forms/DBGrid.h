#pragma once

#include <QTableView>

namespace db
{
class Query;
class QueryModel;
} // namespace db

// The data-aware grid: a read-only table view over the rows of a query, with bold clickable titles, a row
// indicator and resizable columns. Enter in a form moves it to its next column (see the form bases).
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    void setQuery(db::Query *query);
    db::Query *query() const;
    db::QueryModel *queryModel() const { return model_; }

    // The selected column, counted over the shown columns, and their number.
    int selectedIndex() const;
    void setSelectedIndex(int column);
    int fieldCount() const;
    // Shows the query's current row as the grid's current cell.
    void followQuery();

Q_SIGNALS:
    // A column title was clicked (the model column).
    void titleClick(int column);

private:
    db::QueryModel *model_ = nullptr;
};
