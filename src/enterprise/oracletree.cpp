/*
 * Reads a statement's tokens into queries, blocks and clauses, and walks the result.
 * parseStatement hands a query whole to Parser::query; of a DML statement it splits off a trailing
 * query and keeps the rest as tokens. query and block move tokens out of the list they read, while
 * extract puts a numbered Subquery token in place of each query in parentheses. All queries lie in
 * one list of the Statement and refer to each other by index, which is why the walks at the end
 * need no recursion.
 */
#include "enterprise/oracletree.h"

namespace enterprise::oracle
{

// Gives the first clause of that kind, or null. The FROM that block reads into its own fields is
// not among them.
Clause *QueryBlock::clause(Kw kind)
{
    for (Clause &c : clauses)
        if (c.kind == kind) return &c;
    return nullptr;
}

const Clause *QueryBlock::clause(Kw kind) const
{
    // The search changes nothing, so the const version can borrow it; the result is const again.
    return const_cast<QueryBlock *>(this)->clause(kind);
}

namespace
{

int size(const Tokens &ts)
{
    return static_cast<int>(ts.size());
}

// Whether the tokens are a query: SELECT or WITH first, or a query in parentheses followed by nothing, a set
// operator or ORDER BY: (select ...) union (select ...) order by 1.
bool holdsQuery(const Tokens &ts)
{
    const int first = nextSignificant(ts, 0);
    if (first >= size(ts)) return false;
    if (hasRole(ts[first], kBeginsQuery)) return true;
    // What follows the parenthesis decides: "(select 1 from dual) + 2" begins with a query but is
    // an expression, so it is not taken for one.
    if (ts[first].kind != Kind::Group || !holdsQuery(ts[first].sub)) return false;
    const int after = nextSignificant(ts, first + 1);
    return after >= size(ts) || hasRole(ts[after], kSetOperator) || is(ts[after], Kw::Order);
}

// FOR UPDATE, not FOR alone.
bool isForUpdate(const Tokens &ts, int i)
{
    if (!hasRole(ts[i], kLocking)) return false;
    const int next = nextSignificant(ts, i + 1);
    return next < size(ts) && is(ts[next], Kw::Update);
}

// Moves the tokens out but leaves their places in ts, so indexes stay good. A token that was taken
// keeps its kind and pos, which later error messages read; its text and content must not be used
// again.
Tokens take(Tokens &ts, int from, int to)
{
    return Tokens(std::make_move_iterator(ts.begin() + from), std::make_move_iterator(ts.begin() + to));
}

// The parts of ts[from, to) between the commas of its level.
std::vector<Tokens> splitAtCommas(Tokens &ts, int from, int to)
{
    // Starting with one part means that an empty range gives one empty part, and a closing comma
    // an empty last one. The commas are dropped; those in "f(b, c)" lie inside the group and do
    // not split.
    std::vector<Tokens> parts(1);
    for (int i = from; i < to; ++i) {
        if (isOp(ts[i], ",")) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(std::move(ts[i]));
    }
    return parts;
}

// The last significant token decides: "KORVA.CLIENTE C" gives C and "KORVA.CLIENTE" gives CLIENTE.
// Quoted names are upper-cased as well. An item ending in a parenthesis or a Subquery token gives
// an empty name.
QString aliasOf(const Tokens &item)
{
    const int last = prevSignificant(item, size(item) - 1);
    if (last < 0) return QString();
    const Token &t = item[last];
    if (t.kind == Kind::Word || t.kind == Kind::Name) return t.text.section(QLatin1Char('.'), -1).toUpper();
    if (t.kind == Kind::QuotedId)
        return t.text.mid(1, t.text.size() - 2).section(QLatin1Char('.'), -1).toUpper();
    return QString();
}

// Appends each query it meets to the Statement. It holds only references, so the Source and the
// Statement must outlive it.
class Parser
{
public:
    Parser(const Source &src, Statement &st) : src_(src), st_(st) {}

    // Each parenthesis that holds a query, at any depth, becomes a Subquery token naming its query.
    void extract(Tokens &ts)
    {
        // Points into ts, which works because the loop replaces tokens in place and never resizes
        // the list.
        const Token *before = nullptr; // the significant token before t
        for (Token &t : ts) {
            const Token *prev = before;
            if (!insignificant(t)) before = &t;
            if (t.kind != Kind::Group) continue;
            // A call's parentheses around a query in parentheses, f((select ...)), stay the call's.
            const bool callArguments =
                prev && (prev->kind == Kind::Word || prev->kind == Kind::Name) && !hasRole(*prev, kNoCall);
            const int first = nextSignificant(t.sub, 0);
            // In f((select 1 from dual)) the outer group stays and the recursion below turns the
            // inner one into the Subquery. holdsQuery comes first because it is false for an empty
            // group, where first would be out of range.
            if (holdsQuery(t.sub) && !(callArguments && t.sub[first].kind == Kind::Group)) {
                const int pos = t.pos;
                const int index = query(std::move(t.sub), pos, true);
                t = Token{Kind::Subquery, QString::number(index), pos, {}};
            } else {
                extract(t.sub);
            }
        }
    }

    int query(Tokens ts, int pos, bool isSubquery)
    {
        // The place is taken before anything inside is read, so an outer query has a lower number
        // than its subqueries: in "select (select 1 from dual) from t" the outer one is 0 and the
        // inner one 1.
        const int index = static_cast<int>(st_.queries.size());
        st_.queries.push_back(std::make_unique<Query>());
        // Stays valid while nested calls append to the list, since the list holds pointers and
        // growing it does not move the Query itself.
        Query &q = *st_.queries.back();
        q.pos = pos;
        q.isSubquery = isSubquery;
        const int n = size(ts);
        int i = 0;
        const int first = nextSignificant(ts, 0);
        if (first < n && is(ts[first], Kw::With)) {
            // The queries that WITH defines are in parentheses, hence inside groups, so the first
            // SELECT of this level begins the main query.
            int select = first + 1;
            while (select < n && !is(ts[select], Kw::Select))
                ++select;
            if (select >= n) src_.fail(QStringLiteral("a WITH clause without its query"), ts[first].pos);
            q.with = take(ts, 0, select);
            extract(q.with);
            i = select;
        }
        // Each pass reads one term and, if a set operator follows, that operator. At the end there
        // is one operator fewer than there are terms.
        while (true) {
            QueryTerm term;
            const int at = nextSignificant(ts, i);
            // After "select 1 from dual union" the error points at UNION: its token was taken, but
            // its pos is still there.
            if (at >= n) src_.fail(QStringLiteral("a query expected"), i > 0 && i <= n ? ts[i - 1].pos : pos);
            term.lead = take(ts, i, at);
            term.pos = ts[at].pos;
            if (is(ts[at], Kw::Select)) {
                term.block = block(ts, at, i);
            } else if (ts[at].kind == Kind::Group && holdsQuery(ts[at].sub)) {
                // Read as a subquery, so FOR UPDATE inside these parentheses is refused.
                term.nested = query(std::move(ts[at].sub), ts[at].pos, true);
                i = at + 1;
            } else {
                src_.fail(QStringLiteral("this query"), ts[at].pos);
            }
            q.terms.push_back(std::move(term));
            const int next = nextSignificant(ts, i);
            if (next >= n || !hasRole(ts[next], kSetOperator)) break;
            int end = next + 1;
            // Whatever has the set operator role and is neither INTERSECT nor UNION counts as
            // MINUS.
            SetOperator op = is(ts[next], Kw::Intersect) ? SetOperator::Intersect
                             : is(ts[next], Kw::Union)   ? SetOperator::Union
                                                         : SetOperator::Minus;
            const int all = nextSignificant(ts, end);
            // ALL is taken only after UNION. After another operator it stays in the list, and the
            // next pass refuses it as the start of a query.
            if (op == SetOperator::Union && all < n && is(ts[all], Kw::All)) {
                op = SetOperator::UnionAll;
                end = all + 1;
            }
            q.setOperators.push_back(op);
            q.setOperatorTokens.push_back(take(ts, i, end));
            i = end;
        }
        const int order = nextSignificant(ts, i);
        // block stops before ORDER, so the ordering belongs to the whole chain of terms and not to
        // the last one.
        if (order < n && is(ts[order], Kw::Order)) {
            const int by = nextSignificant(ts, order + 1);
            if (by >= n || !is(ts[by], Kw::By)) src_.fail(QStringLiteral("ORDER without BY"), ts[order].pos);
            q.hasOrderBy = true;
            q.orderByKeywords = take(ts, i, by + 1);
            int end = by + 1;
            while (end < n && !hasRole(ts[end], kEndsOrderBy))
                ++end;
            q.orderBy = splitAtCommas(ts, by + 1, end);
            for (Tokens &item : q.orderBy)
                extract(item);
            i = end;
        }
        const int forAt = nextSignificant(ts, i);
        if (forAt < n && isForUpdate(ts, forAt)) {
            // Taken up to the end of the list, so checkForUpdate has to account for everything
            // behind FOR UPDATE.
            q.forUpdate = take(ts, forAt, n);
            checkForUpdate(q);
            q.tail = take(ts, i, forAt);
        } else {
            q.tail = take(ts, i, n);
        }
        // Only blanks and comments may be left over: "(select 1 from dual) x" fails here at x.
        const int rest = nextSignificant(q.tail, 0);
        if (rest < size(q.tail))
            src_.fail(QStringLiteral("'%1' after the query (ORA-00933: SQL command not properly ended)")
                          .arg(serialize(Tokens{q.tail[rest]})),
                      q.tail[rest].pos);
        return index;
    }

private:
    // Where a clause of a block, or the block, ends.
    static bool endsClause(const Tokens &ts, int i) { return hasRole(ts[i], kClause) || isForUpdate(ts, i); }

    // Reads one SELECT from at and sets end to the first token it did not use, where query goes
    // on.
    std::unique_ptr<QueryBlock> block(Tokens &ts, int at, int &end)
    {
        auto b = std::make_unique<QueryBlock>();
        b->pos = ts[at].pos;
        const int n = size(ts);
        int headEnd = at + 1;
        const int quantifier = nextSignificant(ts, headEnd);
        // DISTINCT and ALL both go into the head, so that they do not become part of the first
        // column; only DISTINCT sets the flag.
        if (quantifier < n && (is(ts[quantifier], Kw::Distinct) || is(ts[quantifier], Kw::All))) {
            b->distinct = is(ts[quantifier], Kw::Distinct);
            headEnd = quantifier + 1;
        }
        b->head = take(ts, at, headEnd);
        int i = headEnd;
        while (i < n && !endsClause(ts, i))
            ++i;
        b->selectList = splitAtCommas(ts, headEnd, i);
        for (Tokens &item : b->selectList)
            extract(item);
        // Set operators, ORDER and FOR UPDATE end the block and are left for query.
        while (i < n && hasRole(ts[i], kClause) && !hasRole(ts[i], kSetOperator) && !is(ts[i], Kw::Order)) {
            Clause c;
            // Kind and position are read before take moves the keyword out.
            c.kind = keyword(ts[i]);
            c.pos = ts[i].pos;
            int bodyAt = i + 1;
            const int by = nextSignificant(ts, bodyAt);
            // BY goes with the keywords, leaving only the grouping expressions in the body.
            if (c.kind == Kw::Group && by < n && is(ts[by], Kw::By)) bodyAt = by + 1;
            c.keywords = take(ts, i, bodyAt);
            int bodyEnd = bodyAt;
            while (bodyEnd < n && !endsClause(ts, bodyEnd))
                ++bodyEnd;
            // Only a FROM that comes before all other clauses is split into items; one found later
            // is kept as a plain clause.
            if (c.kind == Kw::From && !b->hasFrom && b->clauses.empty()) {
                b->hasFrom = true;
                b->fromKeyword = std::move(c.keywords);
                for (Tokens &item : splitAtCommas(ts, bodyAt, bodyEnd)) {
                    extract(item);
                    // Worked out before the item is moved on the next line, and after extract, so
                    // a subquery without a name gives an empty alias.
                    QString alias = aliasOf(item);
                    b->from.push_back(FromItem{std::move(item), std::move(alias)});
                }
            } else {
                c.body = take(ts, bodyAt, bodyEnd);
                extract(c.body);
                b->clauses.push_back(std::move(c));
            }
            i = bodyEnd;
        }
        end = i;
        return b;
    }

    // FOR UPDATE [OF columns] [NOWAIT | WAIT n | SKIP LOCKED], which only a query of one block that neither
    // groups nor drops duplicates may have, and not as a subquery.
    void checkForUpdate(const Query &q) const
    {
        const Tokens &ts = q.forUpdate;
        const int forPos = ts.front().pos;
        if (q.isSubquery)
            src_.fail(QStringLiteral("FOR UPDATE in a subquery (ORA-00907: missing right parenthesis)"),
                      forPos);
        // More than one term fails on the first round. A single term in parentheses has no block
        // and passes this test.
        for (const QueryTerm &term : q.terms)
            if (q.terms.size() > 1 ||
                (term.block && (term.block->distinct || term.block->clause(Kw::Group) != nullptr)))
                src_.fail(
                    QStringLiteral("FOR UPDATE of this query (ORA-01786: FOR UPDATE of this query expression "
                                   "is not allowed)"),
                    forPos);
        std::vector<const Token *> sig;
        // Skips FOR at index 0 and the UPDATE found after it, so sig holds only the options.
        for (int i = nextSignificant(ts, 1) + 1; i < size(ts); ++i)
            if (!insignificant(ts[i])) sig.push_back(&ts[i]);
        size_t k = 0;
        const auto isColumn = [](const Token &t) {
            return t.kind == Kind::Name || t.kind == Kind::QuotedId ||
                   (t.kind == Kind::Word && !keywordRoles(t));
        };
        // Points at the token that does not fit, or at FOR when the clause ends too early; fail
        // throws, so nothing after a call of it runs.
        const auto refuse = [&] {
            src_.fail(QStringLiteral("this FOR UPDATE clause"), k < sig.size() ? sig[k]->pos : forPos);
        };
        // With "OF a, b NOWAIT", k goes from OF to a, the comma, b and then NOWAIT, where the loop
        // ends as no comma follows. A comma without a column after it is refused.
        if (k < sig.size() && is(*sig[k], Kw::Of)) {
            do {
                if (++k >= sig.size() || !isColumn(*sig[k])) refuse();
            } while (++k < sig.size() && isOp(*sig[k], ","));
        }
        // At most one of these options is accepted, and k then has to be at the end of sig.
        if (k < sig.size() && is(*sig[k], Kw::Nowait))
            ++k;
        else if (k + 1 < sig.size() && is(*sig[k], Kw::Wait) && sig[k + 1]->kind == Kind::Number)
            k += 2;
        else if (k + 1 < sig.size() && is(*sig[k], Kw::Skip) && is(*sig[k + 1], Kw::Locked))
            k += 2;
        if (k < sig.size()) refuse();
    }

    const Source &src_;
    Statement &st_;
};

} // namespace

Statement parseStatement(const Source &src, Tokens ts)
{
    Statement st;
    Parser parser(src, st);
    const int first = nextSignificant(ts, 0);
    if (first < size(ts) && (hasRole(ts[first], kBeginsQuery) || ts[first].kind == Kind::Group)) {
        const int pos = ts[first].pos;
        st.root = parser.query(std::move(ts), pos, false);
        return st;
    }
    // DELETE, INSERT or UPDATE: the query of an INSERT ... SELECT is read as a subquery (no FOR UPDATE).
    int queryAt = first + 1;
    // Only this level is searched. "insert into t (a) select b from s" is cut before SELECT, while
    // queries in parentheses are left to extract.
    while (queryAt < size(ts) && !hasRole(ts[queryAt], kBeginsQuery))
        ++queryAt;
    if (queryAt < size(ts)) {
        const int pos = ts[queryAt].pos;
        st.dmlQuery = parser.query(take(ts, queryAt, size(ts)), pos, true);
        // The tokens of the query have been moved out, so their emptied places must go before the
        // rest is kept as the DML part.
        ts.erase(ts.begin() + queryAt, ts.end());
    }
    st.dml = std::move(ts);
    parser.extract(st.dml);
    return st;
}

// Goes by query number. A term in parentheses is skipped, since its blocks are visited under its
// own query. visit must not add queries, as that would upset the loop over the list.
void forEachBlock(Statement &st, const std::function<void(QueryBlock &)> &visit)
{
    for (const auto &q : st.queries)
        for (QueryTerm &term : q->terms)
            if (term.block) visit(*term.block);
}

// Visits the parts that hold expressions and tables, not the keywords, set operators or FOR
// UPDATE. Each call gets one level: visit has to go into groups itself, while the content of a
// Subquery token comes up under its own query.
void forEachTokens(Statement &st, const std::function<void(Tokens &)> &visit)
{
    visit(st.dml);
    for (const auto &q : st.queries) {
        visit(q->with);
        for (QueryTerm &term : q->terms) {
            if (!term.block) continue;
            QueryBlock &b = *term.block;
            for (Tokens &item : b.selectList)
                visit(item);
            for (FromItem &item : b.from)
                visit(item.tokens);
            for (OuterJoin &join : b.joins) {
                visit(join.item.tokens);
                for (Tokens &c : join.conditions)
                    visit(c);
            }
            for (Clause &c : b.clauses)
                visit(c.body);
        }
        for (Tokens &item : q->orderBy)
            visit(item);
        visit(q->tail);
    }
}

} // namespace enterprise::oracle
