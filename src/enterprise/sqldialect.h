#pragma once

// Generators of SQL from an Oracle statement's tree (oracletree.h), after the translator's transformations:
// one class per target dialect over the same tree. SqlDialect walks the tree and writes what every dialect
// writes alike (clause keywords, items, the outer joins as LEFT JOIN ... ON); a dialect writes the
// expressions and what it spells its own way (set operators, a query in parentheses where a query stands,
// FOR UPDATE).

#include "enterprise/oracletree.h"

#include <QString>

namespace enterprise::oracle
{

class SqlDialect
{
public:
    virtual ~SqlDialect() = default;
    // The statement's text in the dialect.
    QString write(const Statement &st);

protected:
    explicit SqlDialect(const Source &src) : src_(src) {}

    // A list of tokens holding expressions (or keywords), each Subquery token through writeSubquery.
    virtual void writeExpressions(const Tokens &ts) = 0;
    // UNION, UNION ALL, INTERSECT, MINUS: the tokens as written by default.
    virtual void writeSetOperator(SetOperator op, const Tokens &asWritten);
    // A term of a query that is a query in parentheses: as written by default.
    virtual void writeQueryTerm(const Query &q);
    // FOR UPDATE ...: as written by default.
    virtual void writeForUpdate(const Query &q);
    // A FROM item: as written by default.
    virtual void writeFromItem(const FromItem &item);
    // Between the FROM items that precede outer joins: a comma by default.
    virtual QLatin1String fromItemsBeforeJoins() const { return QLatin1String(", "); }

    // inExpression: the query is a subquery's, in an expression's parentheses.
    void writeQuery(const Query &q, bool inExpression = false);
    void writeSubquery(const Token &subquery);

    const Source &src_;
    QString out_;

private:
    void writeBlock(const QueryBlock &b);
    void writeList(const std::vector<Tokens> &items, const char *separator);

    const Statement *st_ = nullptr;
};

// SQLite with the connection's functions (Oracle's operators as korva_arith, korva_mul ...;
// oracleexpressions.h).
class SqliteDialect final : public SqlDialect
{
public:
    explicit SqliteDialect(const Source &src) : SqlDialect(src) {}

protected:
    void writeExpressions(const Tokens &ts) override;
    // MINUS is EXCEPT.
    void writeSetOperator(SetOperator op, const Tokens &asWritten) override;
    // SQLite takes no parenthesis around a query where a query stands: SELECT * FROM (...).
    void writeQueryTerm(const Query &q) override;
    // Left out: the database file is locked as a whole while one writes, so a row lock adds nothing, and a
    // read-only connection may still run the query as Oracle would.
    void writeForUpdate(const Query &q) override;
};

// PostgreSQL 15 with orafce's DUAL: Oracle's operators written with the server's exact numeric
// (oracleexpressions.h).
class PostgresDialect final : public SqlDialect
{
public:
    explicit PostgresDialect(const Source &src) : SqlDialect(src) {}

protected:
    void writeExpressions(const Tokens &ts) override;
    // MINUS is EXCEPT.
    void writeSetOperator(SetOperator op, const Tokens &asWritten) override;
    // A query in FROM without an alias gets one: PostgreSQL 15 requires it.
    void writeFromItem(const FromItem &item) override;
    // CROSS JOIN: a LEFT JOIN's condition may name any item before it (a comma would end its scope).
    QLatin1String fromItemsBeforeJoins() const override { return QLatin1String(" CROSS JOIN "); }
    // OF names tables there: OF t.column locks the rows of t, an unqualified column the rows of every table;
    // WAIT n, which the server does not have, waits as long as it takes.
    void writeForUpdate(const Query &q) override;

private:
    int aliases_ = 0;
};

} // namespace enterprise::oracle
