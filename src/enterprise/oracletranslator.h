#pragma once

#include "db/translator.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace enterprise
{

// A construct of an Oracle statement that the embedded database cannot run as Oracle would.
class TranslateError : public std::runtime_error
{
public:
    TranslateError(const QString &construct, int line, int column);
    QString construct;
    int line;
    int column;
};

// Oracle text in, SQLite text out: (+) outer joins, nulls last ascending and first descending, USER, SYSDATE,
// schema-qualified tables, package routines, '' as NULL, null-tolerant ||, real division, DELETE without
// FROM, MINUS, anonymous BEGIN ... END; blocks of calls and DML, SET ROLE ... IDENTIFIED BY.
class OracleTranslator : public db::StatementTranslator
{
public:
    // The engine the statements run on: the embedded database, or a PostgreSQL server (the same passes, the
    // server's generator, and none of the embedded database's conversions of values).
    enum class Target { Embedded, Postgres };
    explicit OracleTranslator(Target target = Target::Embedded) : target_(target) {}

    // A longer statement is refused.
    static constexpr int kMaxStatementLength = 1000000;
    QStringList translate(const QString &oracleSql) const override;
    // On a PostgreSQL server a date parameter in arithmetic is a DATE (elsewhere it is the text it travels
    // as, which the server reads as the timestamp it is compared with).
    QStringList translate(const QString &oracleSql, const QStringList &dateParams) const override;
    // Empty texts become NULL; dates and date-times travel as 'YYYY-MM-DD HH:MM:SS'.
    QVariant toStorage(const QVariant &value) const override;
    // Texts of the form 'YYYY-MM-DD HH:MM:SS' in a DATE column or an expression come back as date-times;
    // other table columns come back as stored.
    std::vector<Column> resultColumns(const QSqlQuery &query) const override;
    QVariant fromStorage(const QVariant &value, Column column = Column::Expression) const override;
    Watch watch(const QSqlDatabase &connection, const std::function<bool()> &tick) const override;

    // The schemas of the enterprise database; their objects are tables named "schema.table".
    static const QStringList &schemas();
    // The routine (package procedure or function) as the embedded database names it, or empty when the
    // qualified name is no routine: KORVA.PKG_KORVA.GET_EMPRESA -> korva_pkg_korva_get_empresa.
    static QString routineName(const QString &qualifiedName);

private:
    Target target_;
};

QString dateTimeToStorage(const QDateTime &dateTime);
// A stored date-time ("YYYY-MM-DD HH:MM:SS"); an invalid one for any other text.
QDateTime dateTimeFromStorage(const QString &text);

} // namespace enterprise
