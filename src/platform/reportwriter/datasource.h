#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <vector>

namespace db
{
class Query;
}

namespace rw
{

// The rows a report prints: positioned by row number, read by field name (letter case ignored).
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual int count() const = 0;
    virtual void moveTo(int row) = 0;
    virtual int current() const = 0;
    virtual QVariant value(const QString &field) const = 0;
};

// An open query of the database engine; moving the report moves the query's current row, so band handlers
// that read the query see the row being printed.
class QueryDataSource : public DataSource
{
public:
    explicit QueryDataSource(db::Query *query) : query_(query) {}
    int count() const override;
    void moveTo(int row) override;
    int current() const override;
    QVariant value(const QString &field) const override;

private:
    db::Query *query_;
};

// Rows held in memory (tests, lists built by code).
class RowsDataSource : public DataSource
{
public:
    explicit RowsDataSource(std::vector<QVariantMap> rows = {}) : rows_(std::move(rows)) {}
    void append(const QVariantMap &row) { rows_.push_back(row); }
    int count() const override { return static_cast<int>(rows_.size()); }
    void moveTo(int row) override { current_ = row; }
    int current() const override { return current_; }
    QVariant value(const QString &field) const override;

private:
    std::vector<QVariantMap> rows_;
    int current_ = 0;
};

} // namespace rw
