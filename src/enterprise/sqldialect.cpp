/*
 * Turns a parsed statement back into SQL text. write() empties the buffer out_, and writeQuery()
 * and writeBlock() walk the tree and append each piece to that buffer in order. Tokens go through
 * the dialect's own writeExpressions(), which hands subqueries back to writeSubquery(), so nested
 * queries are written by the same walk. st_ points at the statement while write() runs, because
 * nested queries are looked up through it.
 */
#include "enterprise/sqldialect.h"

#include "enterprise/oracleexpressions.h"
#include "enterprise/oraclekeywords.h"

namespace enterprise::oracle
{

QString SqlDialect::write(const Statement &st)
{
    st_ = &st;
    out_.clear();
    // Rewriting can lengthen the text, so half as much again is reserved: 1500 characters for a
    // source of 1000.
    out_.reserve(src_.text().size() + src_.text().size() / 2);
    // A negative root means the statement is not itself a query: its own tokens come first, then
    // the query it contains, if it has one.
    if (st.root >= 0) {
        writeQuery(st.query(st.root));
    } else {
        writeExpressions(st.dml);
        if (st.dmlQuery >= 0) writeQuery(st.query(st.dmlQuery));
    }
    st_ = nullptr;
    // A member is not moved from implicitly, hence std::move; the clear() above makes out_ usable
    // again for the next call.
    return std::move(out_);
}

void SqlDialect::writeSetOperator(SetOperator, const Tokens &asWritten)
{
    writeExpressions(asWritten);
}

void SqlDialect::writeQueryTerm(const Query &q)
{
    out_ += QLatin1Char('(');
    writeQuery(q);
    out_ += QLatin1Char(')');
}

void SqlDialect::writeForUpdate(const Query &q)
{
    writeExpressions(q.forUpdate);
}

void SqlDialect::writeFromItem(const FromItem &item)
{
    writeExpressions(item.tokens);
}

void SqlDialect::writeSubquery(const Token &subquery)
{
    out_ += QLatin1Char('(');
    // The parentheses are already written here, and true tells writeQuery() so.
    writeQuery(st_->query(subquery), true);
    out_ += QLatin1Char(')');
}

void SqlDialect::writeQuery(const Query &q, bool inExpression)
{
    // A query in parentheses alone in an expression's parentheses: written as it stands, ((select ...)).
    if (inExpression && q.terms.size() == 1 && !q.terms[0].block && q.with.empty() && !q.hasOrderBy &&
        q.forUpdate.empty() && nextSignificant(q.tail, 0) >= static_cast<int>(q.tail.size())) {
        // This path avoids writeQueryTerm(), which a dialect may spell as a query of its own. The
        // caller wrote the outer pair of parentheses and this writes the inner one.
        writeExpressions(q.terms[0].lead);
        out_ += QLatin1Char('(');
        writeQuery(st_->query(q.terms[0].nested), true);
        out_ += QLatin1Char(')');
        writeExpressions(q.tail);
        return;
    }
    writeExpressions(q.with);
    for (size_t k = 0; k < q.terms.size(); ++k) {
        const QueryTerm &term = q.terms[k];
        writeExpressions(term.lead);
        if (term.block)
            writeBlock(*term.block);
        else
            writeQueryTerm(st_->query(term.nested));
        // Operator k stands between terms k and k + 1, so three terms have two operators and the
        // last term writes none.
        if (k < q.setOperators.size()) writeSetOperator(q.setOperators[k], q.setOperatorTokens[k]);
    }
    if (q.hasOrderBy) {
        writeExpressions(q.orderByKeywords);
        writeList(q.orderBy, ",");
    }
    writeExpressions(q.tail);
    // The test matters: the PostgreSQL version reads the first two words of the clause without
    // checking for an empty list.
    if (!q.forUpdate.empty()) writeForUpdate(q);
}

void SqlDialect::writeList(const std::vector<Tokens> &items, const char *separator)
{
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out_ += QLatin1String(separator);
        writeExpressions(items[k]);
    }
}

void SqlDialect::writeBlock(const QueryBlock &b)
{
    writeExpressions(b.head);
    writeList(b.selectList, ",");
    if (b.hasFrom) {
        writeExpressions(b.fromKeyword);
        if (b.joins.empty()) {
            for (size_t k = 0; k < b.from.size(); ++k) {
                if (k > 0) out_ += QLatin1Char(',');
                writeFromItem(b.from[k]);
            }
        } else {
            // The FROM items left after the outer joins took theirs, then each outer join.
            out_ += QLatin1Char(' ');
            for (size_t k = 0; k < b.from.size(); ++k) {
                if (k > 0) out_ += fromItemsBeforeJoins();
                writeFromItem(b.from[k]);
            }
            for (const OuterJoin &join : b.joins) {
                out_ += QLatin1String(" LEFT JOIN ");
                writeFromItem(join.item);
                out_ += QLatin1String(" ON ");
                // Conditions gathered for one join are combined, so two of them give ON a AND b.
                writeList(join.conditions, " AND ");
            }
            out_ += QLatin1Char(' ');
        }
    }
    for (const Clause &c : b.clauses) {
        writeExpressions(c.keywords);
        writeExpressions(c.body);
    }
}

void SqliteDialect::writeExpressions(const Tokens &ts)
{
    oracle::writeExpressions(src_, out_, ts, [this](const Token &t) { writeSubquery(t); });
}

namespace
{

// Takes its own copy, so the tree keeps MINUS. Only tokens with the set operator role change; the
// others in the list stay as written.
Tokens minusAsExcept(Tokens ts)
{
    for (Token &t : ts)
        if (hasRole(t, kSetOperator)) t.text = QStringLiteral("EXCEPT");
    return ts;
}

} // namespace

void SqliteDialect::writeSetOperator(SetOperator op, const Tokens &asWritten)
{
    writeExpressions(op == SetOperator::Minus ? minusAsExcept(asWritten) : asWritten);
}

void SqliteDialect::writeQueryTerm(const Query &q)
{
    out_ += QLatin1String("SELECT * FROM (");
    writeQuery(q);
    out_ += QLatin1Char(')');
}

void SqliteDialect::writeForUpdate(const Query &) {}

void PostgresDialect::writeExpressions(const Tokens &ts)
{
    oracle::writePostgresExpressions(src_, out_, ts, [this](const Token &t) { writeSubquery(t); });
}

void PostgresDialect::writeSetOperator(SetOperator op, const Tokens &asWritten)
{
    writeExpressions(op == SetOperator::Minus ? minusAsExcept(asWritten) : asWritten);
}

} // namespace enterprise::oracle

namespace enterprise::oracle
{

// Adds an alias only when the item is a lone subquery. An inner query is written before its outer
// one gets a name, so in a FROM nested two deep the inner is korva_from_1 and the outer
// korva_from_2. The counter is not reset by write(), so numbers go on rising within one generator.
void PostgresDialect::writeFromItem(const FromItem &item)
{
    writeExpressions(item.tokens);
    const int first = nextSignificant(item.tokens, 0);
    if (item.alias.isEmpty() && first < static_cast<int>(item.tokens.size()) &&
        item.tokens[first].kind == Kind::Subquery &&
        nextSignificant(item.tokens, first + 1) >= static_cast<int>(item.tokens.size()))
        out_ += QStringLiteral(" korva_from_%1 ").arg(++aliases_);
}

void PostgresDialect::writeForUpdate(const Query &q)
{
    const Tokens &ts = q.forUpdate;
    const int n = static_cast<int>(ts.size());
    // Positions of the tokens that count, so that the steps below can go by word order whatever
    // insignificant tokens lie between.
    std::vector<int> sig;
    for (int i = 0; i < n; ++i)
        if (!insignificant(ts[i])) sig.push_back(i);
    // FOR UPDATE, as written.
    out_ += QLatin1Char(' ');
    writeExpressions(Tokens{ts[sig[0]]});
    out_ += QLatin1Char(' ');
    writeExpressions(Tokens{ts[sig[1]]});
    size_t k = 2;
    if (k < sig.size() && is(ts[sig[k]], Kw::Of)) {
        QStringList tables;
        bool every = false;
        for (++k; k < sig.size() && !is(ts[sig[k]], Kw::Nowait) && !is(ts[sig[k]], Kw::Wait) &&
                  !is(ts[sig[k]], Kw::Skip);
             ++k) {
            const Token &t = ts[sig[k]];
            if (isOp(t, ",")) continue;
            // The part before the last dot names the table: e.sal gives e. Thus OF e.sal, e.comm,
            // d.name becomes OF e, d, while a single name without a dot sets every and drops the
            // OF list, which in PostgreSQL locks the rows of all the tables.
            const qsizetype dot = t.text.lastIndexOf(QLatin1Char('.'));
            if (t.kind == Kind::Name && dot > 0)
                tables << t.text.left(dot);
            else
                every = true;
        }
        if (!every && !tables.isEmpty()) {
            tables.removeDuplicates();
            out_ += QLatin1String(" OF ") + tables.join(QLatin1String(", "));
        }
    }
    // k is now at the word that ended the OF list, or at the third word if there was no OF. WAIT
    // matches neither test, so nothing is written for it.
    if (k < sig.size() && is(ts[sig[k]], Kw::Nowait)) out_ += QLatin1String(" NOWAIT");
    if (k + 1 < sig.size() && is(ts[sig[k]], Kw::Skip)) out_ += QLatin1String(" SKIP LOCKED");
}

} // namespace enterprise::oracle
