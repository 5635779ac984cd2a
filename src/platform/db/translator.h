#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace db
{

// Turns the library's Oracle statements into a connection's own dialect, and values to and from its storage.
class StatementTranslator
{
public:
    virtual ~StatementTranslator() = default;
    // One or more statements to run in order; the last one gives the rows. Throws on what it cannot
    // translate.
    virtual QStringList translate(const QString &oracleSql) const = 0;
    // The same for a statement whose parameters of these names (upper case, without the colon) hold dates:
    // a storage that types each parameter when it prepares the statement takes them as dates there.
    virtual QStringList translate(const QString &oracleSql, const QStringList &dateParams) const
    {
        Q_UNUSED(dateParams);
        return translate(oracleSql);
    }
    virtual QVariant toStorage(const QVariant &value) const { return value; }

    // What the storage says of a result column: a table column declared as a date, a table column of another
    // type (its values come back as stored), an expression (no declared type), or a number of any origin
    // (which a storage may give back as its exact decimal's text).
    enum class Column { Expression, Date, Other, Number };
    // One entry per result column of the executed query; empty when the storage tells nothing.
    virtual std::vector<Column> resultColumns(const QSqlQuery &) const { return {}; }
    virtual QVariant fromStorage(const QVariant &value, Column = Column::Expression) const { return value; }
    // The value of a result column in the row the query is on: by default fromStorage of what Qt's driver
    // gives; a storage whose driver loses some values' exact form reads those itself.
    virtual QVariant value(const QSqlQuery &query, int column, Column kind) const;

    // While a statement runs on the connection, `tick` is called now and then; false from it stops the
    // statement (it fails). The watch lasts as long as the returned handle. A storage that cannot call back
    // never calls.
    using Watch = std::shared_ptr<void>;
    virtual Watch watch(const QSqlDatabase &, const std::function<bool()> &) const { return nullptr; }

    // A failure of the connection rather than of the statement (the connection lost, the session's time
    // limit reached): its one line, which the statement's error then carries alone. Empty: the statement's
    // own error.
    virtual QString connectionFault(const QSqlDatabase &, const QSqlError &) const { return {}; }
    // Whether the connection is gone for good (the server stopped, the session ended): a component reopens a
    // connection of its own before its next statement.
    virtual bool connectionLost(const QSqlDatabase &) const { return false; }
    // One snapshot for several statements (a report's): starts a read-only transaction that sees one state
    // of the database where the storage gives one and the connection is in no transaction yet; true when it
    // started one, which endSnapshot ends.
    virtual bool beginSnapshot(const QSqlDatabase &) const { return false; }
    virtual void endSnapshot(const QSqlDatabase &, bool /*commit*/) const {}
};

using TranslatorPtr = std::shared_ptr<const StatementTranslator>;

// A translator for every connection of a Qt driver ("QSQLITE"), or for one connection by its name; the
// connection's own one wins. Connections without one (Oracle, ODBC) get the statements unchanged.
void setDriverTranslator(const QString &qtDriverName, TranslatorPtr translator);
void setConnectionTranslator(const QString &connectionName, TranslatorPtr translator);
TranslatorPtr translatorFor(const QSqlDatabase &connection);

} // namespace db
