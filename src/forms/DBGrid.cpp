/*
 * Shows a query's rows in a read-only table and keeps the current row of both in step. A move in
 * the grid sets the query's record number, while followQuery carries the query's record back into
 * the grid. setQuery builds the model and both links, and without a query the accessors fall back
 * to null or 0.
 */
#include "forms/DBGrid.h"

#include "db/query.h"
#include "db/querymodel.h"

#include <QHeaderView>

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMouseTracking(true); // hot-tracked titles
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    verticalHeader()->setVisible(true); // the row indicator
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::titleClick);
}

void TDBGrid::setQuery(db::Query *query)
{
    delete model_;
    model_ = query ? new db::QueryModel(query, this) : nullptr;
    setModel(model_);
    if (!model_) return;
    // The grid and the query share one current row.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // Connected after setModel, because the view gets a new selection model with each model.
        if (current.isValid() && this->query()) this->query()->setRecNo(current.row());
    });
    // The view's own reset handler was connected earlier, in setModel, so it runs first and cannot
    // wipe the cell chosen here.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { followQuery(); });
}

void TDBGrid::followQuery()
{
    db::Query *q = query();
    if (!q || !model_ || q->recNo() < 0 || model_->columnCount() == 0) return;
    // Keeps the user's column, cut to the last one: column 4 in a model of 3 columns becomes 2.
    const int column =
        currentIndex().isValid() ? std::min(currentIndex().column(), model_->columnCount() - 1) : 0;
    setCurrentIndex(model_->index(q->recNo(), column));
}

db::Query *TDBGrid::query() const
{
    return model_ ? model_->query() : nullptr;
}

int TDBGrid::selectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().column() : 0;
}

void TDBGrid::setSelectedIndex(int column)
{
    if (!model_) return;
    // With no current cell the selection starts in row 0.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    setCurrentIndex(model_->index(row, column));
}

int TDBGrid::fieldCount() const
{
    return model_ ? model_->columnCount() : 0;
}
