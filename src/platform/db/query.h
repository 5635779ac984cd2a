#pragma once

#include "db/field.h"
#include "db/param.h"
#include "db/translator.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;

namespace db
{

class Database;

enum LocateOption { LocateCaseInsensitive = 0x1, LocatePartialKey = 0x2 };
using LocateOptions = int;

// A statement on a named database with its parameters; opening it caches all its rows.
class Query : public QObject
{
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);
    explicit Query(const QString &databaseName, QObject *parent = nullptr);
    ~Query() override;

    QString databaseName() const { return databaseName_; }
    void setDatabaseName(const QString &name);

    // The statement as lines; changing it closes the query and re-reads the parameter names.
    const QStringList &sql() const { return sql_; }
    QString sqlText() const { return sql_.join(QLatin1Char('\n')); }
    void setSql(const QStringList &lines);
    void setSql(const QString &text) { setSql(text.split(QLatin1Char('\n'))); }
    void addSql(const QString &line);
    void clearSql() { setSql(QStringList()); }

    // A statement that carries a secret (SET ROLE ... IDENTIFIED BY) is left out of error messages.
    void setSecretStatement(bool secret) { secretStatement_ = secret; }

    Params &params() { return params_; }
    Param &paramByName(const QString &name) { return params_.byName(name); }

    void open();
    void close();
    // Called now and then while open() runs the statement (where the database can call back); false stops it,
    // and open() fails.
    void setWhileRunning(std::function<bool()> tick) { whileRunning_ = std::move(tick); }
    // Runs a statement that returns no rows; returns the rows it changed.
    int execSql();
    bool isActive() const { return active_; }

    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return rows_.empty(); }
    int recordCount() const { return static_cast<int>(rows_.size()); }
    // Zero-based current row; -1 when closed or empty.
    int recNo() const { return active_ && !rows_.empty() ? current_ : -1; }
    void setRecNo(int row);
    // Moves to the first row whose fields (names separated by ';') match the values; false leaves the row.
    bool locate(const QString &fieldNames, const QVariantList &values, LocateOptions options = 0);

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field &field(int index);
    Field &fieldByName(const QString &name);
    Field *findField(const QString &name);

    QVariant currentValue(int column) const;
    QVariant valueAt(int row, int column) const;

Q_SIGNALS:
    void afterOpen(db::Query *query);
    void afterClose(db::Query *query);

private:
    friend class Database;
    struct Prepared;
    Database &database() const;
    [[noreturn]] void fail(const QString &reason) const;
    Prepared prepare(Database &database) const;
    void closeNoSignal();
    void clearCache();

    QString databaseName_;
    QStringList sql_;
    Params params_;
    bool secretStatement_ = false;
    std::function<bool()> whileRunning_;
    bool active_ = false;
    bool bof_ = true;
    bool eof_ = true;
    int current_ = 0;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<std::unique_ptr<Field>> fields_;
    Database *openedOn_ = nullptr;
};

// The statements run while it lives see one state of the database (a report's figures agree with one
// another), where the connection's storage gives one and no transaction is open on it yet; otherwise it does
// nothing. Ended by commit(), or rolled back when it goes without.
class Snapshot
{
public:
    explicit Snapshot(const QString &databaseName);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;
    void commit();
    bool started() const { return started_; }

private:
    QSqlDatabase connection_;
    TranslatorPtr translator_;
    bool started_ = false;
};

} // namespace db
