/*
 * Lets a report read its rows from a database query or from memory through one interface, by row
 * number and field name.
 */
#include "reportwriter/datasource.h"

#include "db/query.h"

namespace rw
{

int QueryDataSource::count() const
{
    return query_->isActive() ? query_->recordCount() : 0;
}

void QueryDataSource::moveTo(int row)
{
    query_->setRecNo(row);
}

int QueryDataSource::current() const
{
    return query_->recNo();
}

QVariant QueryDataSource::value(const QString &field) const
{
    db::Field *f = query_->findField(field);
    return f ? f->value() : QVariant();
}

QVariant RowsDataSource::value(const QString &field) const
{
    if (current_ < 0 || current_ >= count()) return QVariant();
    const QVariantMap &row = rows_[current_];
    const auto it = row.constFind(field);
    if (it != row.constEnd()) return *it;
    // The exact name was tried first, so this slower scan runs for another spelling; of several
    // matches the first in key order wins.
    for (auto i = row.constBegin(); i != row.constEnd(); ++i)
        if (i.key().compare(field, Qt::CaseInsensitive) == 0) return i.value();
    return QVariant();
}

} // namespace rw
