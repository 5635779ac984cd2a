#pragma once

// An Oracle statement read once into a tree of query blocks. Each query is a list of terms (a query block,
// or a query in parentheses) joined by set operators, with its ORDER BY and FOR UPDATE; each block has its
// select list, its FROM items (and the outer joins made of them), and its other clauses. What a clause
// holds is kept as the tokens it was written with (blanks and comments included), so that a generator
// writes the statement back as written where nothing changed; the expressions among them are read by the
// expression parser as they are written (oracleexpressions.h). A query in parentheses anywhere is a node
// of its own: the tokens hold a Subquery token that names it. Every token keeps its position in the
// statement, for the messages.

#include "enterprise/oraclekeywords.h"
#include "enterprise/oracletokens.h"

#include <memory>
#include <vector>

namespace enterprise::oracle
{

enum class SetOperator : std::uint8_t { Union, UnionAll, Intersect, Minus };

// A clause as written: its keywords (WHERE, GROUP BY ...) and what follows them up to the next clause.
struct Clause {
    Kw kind = Kw::None; // its first keyword
    int pos = 0;
    Tokens keywords;
    Tokens body;
};

// A FROM item (a table, a view or a query in parentheses, with its alias and any ANSI joins written with it).
struct FromItem {
    Tokens tokens;
    QString alias; // upper case; empty when it has none
};

// A LEFT JOIN made of a (+) condition: the optional item and the conditions that name it.
struct OuterJoin {
    FromItem item;
    std::vector<Tokens> conditions;
};

struct QueryBlock {
    int pos = 0;
    Tokens head; // SELECT [DISTINCT | ALL], as written
    bool distinct = false;
    std::vector<Tokens> selectList; // the items, between their commas
    bool hasFrom = false;
    Tokens fromKeyword;
    std::vector<FromItem> from;   // between their commas
    std::vector<OuterJoin> joins; // after the FROM items, in order
    std::vector<Clause> clauses;  // WHERE, GROUP BY, HAVING ... in the order written

    Clause *clause(Kw kind);
    const Clause *clause(Kw kind) const;
};

struct Query;

// A term of a query: a block, or a query in parentheses (nested).
struct QueryTerm {
    Tokens lead; // blanks and comments before it
    std::unique_ptr<QueryBlock> block;
    int nested = -1; // the statement's query, for a query in parentheses
    int pos = 0;
};

struct Query {
    int pos = 0;
    bool isSubquery = false;
    Tokens with; // WITH ... up to the first block, as written (its queries are Subquery tokens)
    std::vector<QueryTerm> terms;
    std::vector<SetOperator> setOperators; // setOperators[k] joins terms[k] and terms[k + 1]
    std::vector<Tokens> setOperatorTokens; // as written: UNION [ALL], MINUS ...
    bool hasOrderBy = false;
    Tokens orderByKeywords;      // ORDER BY
    std::vector<Tokens> orderBy; // the items, between their commas
    Tokens forUpdate;            // FOR UPDATE ..., as written (checked)
    Tokens tail;                 // anything after, as written
};

// A statement: a query, or a DELETE, INSERT or UPDATE whose tokens are kept as written (with any query of an
// INSERT ... SELECT read as a query).
struct Statement {
    std::vector<std::unique_ptr<Query>> queries; // every query of the statement; Subquery tokens name them
    int root = -1;                               // the statement's query, if it is one
    Tokens dml;                                  // the DML statement's tokens (up to its query)
    int dmlQuery = -1;                           // INSERT ... SELECT: its query

    Query &query(int index) { return *queries[static_cast<size_t>(index)]; }
    const Query &query(int index) const { return *queries[static_cast<size_t>(index)]; }
    // The query a Subquery token names.
    const Query &query(const Token &subquery) const { return query(subquery.text.toInt()); }
};

// Reads a statement's tokens (the statement without its trailing semicolons) into its tree. FOR UPDATE is
// checked where it stands: refused in a subquery (ORA-00907) and after DISTINCT, GROUP BY or a set operator
// (ORA-01786).
Statement parseStatement(const Source &src, Tokens ts);

// Every list of tokens of the statement that holds expressions (select items, FROM items, clause bodies,
// ORDER BY items, the DML's tokens, WITH), each once; a pass recurses into their Group tokens itself.
void forEachTokens(Statement &st, const std::function<void(Tokens &)> &visit);
// Every query block.
void forEachBlock(Statement &st, const std::function<void(QueryBlock &)> &visit);

} // namespace enterprise::oracle
