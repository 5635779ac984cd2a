/*
 * Turns Oracle's (+) conditions into outer joins, one query block at a time. translateOuterJoins
 * leaves a statement without markers alone; otherwise rewriteBlock splits each WHERE into
 * conjuncts, gathers the marked ones by the table they make optional, and appends those tables to
 * the block's joins in an order where each follows the tables it refers to. Unmarked conjuncts
 * stay in WHERE. Forms that cannot be expressed this way end in src.fail, and the code after such
 * a call relies on it not returning.
 */
#include "enterprise/oraclepasses.h"

#include "enterprise/oraclekeywords.h"

#include <QSet>

#include <algorithm>

namespace enterprise::oracle
{

namespace
{

// ---------------------------------------------------------------------------------------------------------
// (+) outer joins: per query block, the optional tables move from the FROM list to LEFT JOINs.

bool containsPlusMarkerDeep(const Tokens &ts)
{
    for (const Token &t : ts)
        if (isPlusMarker(t) || (t.kind == Kind::Group && containsPlusMarkerDeep(t.sub))) return true;
    return false;
}

// Looks at one level only, unlike the deep form: a marker inside a call, as in NVL(b.x(+), 0),
// does not count here and is left for refuseMarkersDeep.
bool containsPlusMarker(const Tokens &ts)
{
    for (const Token &t : ts)
        if (isPlusMarker(t)) return true;
    return false;
}

// Gathers the first part of each dotted name in upper case, also inside parentheses. Words without
// a dot are passed over, as they name no table. The set may hold names that are no table of the
// block, so rewriteBlock checks them against the FROM list.
void collectAliases(const Tokens &ts, QSet<QString> &aliases)
{
    for (const Token &t : ts) {
        if (t.kind == Kind::Group)
            collectAliases(t.sub, aliases);
        else if (t.kind == Kind::Name)
            aliases.insert(t.text.section(QLatin1Char('.'), 0, 0).toUpper());
    }
}

// The separator goes between items only, and each item loses its outer blanks, so the separator
// has to bring its own.
void appendJoined(Tokens &out, const std::vector<Tokens> &items, const char *separator)
{
    const Tokens between = sqlTokens(QString::fromLatin1(separator));
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out.insert(out.end(), between.begin(), between.end());
        const Tokens t = trimmed(items[k]);
        out.insert(out.end(), t.begin(), t.end());
    }
}

// Whether a FROM item is an inline view that groups its rows (its columns may be aggregates, which carry no
// type affinity in SQLite).
bool isGroupedView(const Statement &st, const Tokens &item)
{
    const int first = nextSignificant(item, 0);
    if (first >= static_cast<int>(item.size()) || item[first].kind != Kind::Subquery) return false;
    // One grouped term is enough when the view is a set operation of several.
    for (const QueryTerm &term : st.query(item[first]).terms)
        if (term.block && term.block->clause(Kw::Group)) return true;
    return false;
}

// In `t.a = v.b`, where v is a grouped view joined by (+): an aggregate column of v has no affinity, so the
// comparison takes t.a's affinity and SQLite cannot search v through an automatic index; it scans v once per
// row of t. A unary plus takes the affinity off t.a: both sides then compare as stored, which for a key of
// v that holds the values of a column like t.a gives the same rows, through the index.
void unaffinedKeyJoin(Tokens &condition, const QString &viewAlias)
{
    std::vector<int> at;
    for (int i = 0; i < static_cast<int>(condition.size()); ++i)
        if (!insignificant(condition[i])) at.push_back(i);
    // Only a bare comparison of two columns qualifies: exactly three significant tokens, name =
    // name. An expression on either side leaves the condition unchanged.
    if (at.size() != 3 || !isOp(condition[at[1]], "=")) return;
    const Token &left = condition[at[0]], &right = condition[at[2]];
    if (left.kind != Kind::Name || right.kind != Kind::Name) return;
    const auto aliasOfName = [](const Token &t) { return t.text.section(QLatin1Char('.'), 0, 0).toUpper(); };
    const bool leftIsView = aliasOfName(left) == viewAlias, rightIsView = aliasOfName(right) == viewAlias;
    // Equal flags mean that both sides or neither belong to the view, so there is no single outer
    // column to mark.
    if (leftIsView == rightIsView) return;
    Token plus;
    plus.kind = Kind::Op;
    plus.text = QStringLiteral("+");
    plus.pos = condition[at[leftIsView ? 2 : 0]].pos;
    // The sign goes before the side that is not the view's: t.a = v.b becomes +t.a = v.b, and v.b
    // = t.a becomes v.b = +t.a.
    condition.insert(condition.begin() + at[leftIsView ? 2 : 0], plus);
}

// A (+) marker at the top of the tokens: in a clause where none may stand.
void refuseMarkers(const Source &src, const Tokens &ts)
{
    for (const Token &t : ts)
        if (isPlusMarker(t)) src.fail(QStringLiteral("(+) outside a WHERE clause"), t.pos);
}

// Markers the block's rewrite left: inside parentheses.
void refuseMarkersDeep(const Source &src, const Tokens &ts)
{
    for (const Token &t : ts) {
        if (isPlusMarker(t))
            src.fail(QStringLiteral("(+) inside parentheses or outside a query block"), t.pos);
        if (t.kind == Kind::Group) refuseMarkersDeep(src, t.sub);
    }
}

void rewriteBlock(const Source &src, const Statement &st, QueryBlock &block)
{
    for (const Tokens &item : block.selectList)
        refuseMarkers(src, item);
    for (const FromItem &item : block.from)
        refuseMarkers(src, item.tokens);
    // The first WHERE is the one rewritten; a marker at the top of another clause is refused.
    Clause *whereClause = nullptr;
    for (Clause &c : block.clauses) {
        if (c.kind == Kw::Where && !whereClause)
            whereClause = &c;
        else
            refuseMarkers(src, c.body);
    }
    // Up to here nothing has been changed, so a block without top-level markers keeps its tokens
    // exactly.
    if (!whereClause || !containsPlusMarker(whereClause->body)) return;
    const Tokens &where = whereClause->body;
    // Only an OR at the top level is refused, since the clause is then no plain list of conjuncts.
    // An OR in parentheses lies within one conjunct and does no harm to the split.
    for (const Token &t : where)
        if (is(t, Kw::Or)) src.fail(QStringLiteral("(+) in a WHERE clause with OR"), t.pos);

    // Conjuncts: split on AND, but not on the AND of BETWEEN.
    bool inBetween = false;
    // For a.n BETWEEN 1 AND 5 AND a.k = 2 the first AND only clears the flag and the second one
    // splits, which gives two conjuncts. The flag works because splitTop asks about the tokens
    // once each, from left to right.
    std::vector<Tokens> conjuncts = splitTop(where, [&](const Tokens &ts, int i) {
        if (is(ts[i], Kw::Between)) inBetween = true;
        if (is(ts[i], Kw::And)) {
            if (inBetween) {
                inBetween = false;
                return false;
            }
            return true;
        }
        return false;
    });

    const int fromPos = block.fromKeyword.empty() ? whereClause->pos : block.fromKeyword.front().pos;
    for (const FromItem &item : block.from)
        for (const Token &t : item.tokens)
            if (is(t, Kw::Join)) src.fail(QStringLiteral("(+) together with JOIN"), t.pos);

    // One optional table: the conditions that form its join, and the other aliases they name,
    // which must be placed before it.
    struct Outer {
        QString alias;
        std::vector<Tokens> conditions;
        QSet<QString> dependsOn;
    };
    std::vector<Outer> outers;
    std::vector<Tokens> remaining;
    // Example: a.id = b.id(+) AND b.kind(+) = 'X' AND a.n > 1 gives one Outer for B with two
    // conditions and a dependency on A, while a.n > 1 goes to remaining. The test on b.kind has to
    // move into the join too: in WHERE it would drop the rows of A that have no match.
    for (Tokens &c : conjuncts) {
        if (!containsPlusMarker(c)) {
            remaining.push_back(c);
            continue;
        }
        QString optional;
        Tokens cleaned;
        for (int i = 0; i < static_cast<int>(c.size()); ++i) {
            if (!isPlusMarker(c[i])) {
                cleaned.push_back(c[i]);
                continue;
            }
            // The marker belongs to the column just before it, and that column must be dotted, as
            // its first part is what tells which table is optional.
            const int prev = prevSignificant(c, i - 1);
            if (prev < 0 || c[prev].kind != Kind::Name)
                src.fail(QStringLiteral("(+) after something that is no qualified column"), c[i].pos);
            const QString alias = c[prev].text.section(QLatin1Char('.'), 0, 0).toUpper();
            if (!optional.isEmpty() && optional != alias)
                src.fail(QStringLiteral("(+) on two tables in one condition"), c[i].pos);
            optional = alias;
            // Blanks between the column and its marker go with the marker.
            while (!cleaned.empty() && cleaned.back().kind == Kind::Space)
                cleaned.pop_back();
        }
        QSet<QString> refs;
        collectAliases(cleaned, refs);
        // A table does not wait for itself; a condition that names no other table adds no
        // dependency.
        refs.remove(optional);
        auto it =
            std::find_if(outers.begin(), outers.end(), [&](const Outer &o) { return o.alias == optional; });
        if (it == outers.end()) {
            outers.push_back({optional, {}, {}});
            // Taken anew because push_back may have moved the vector's elements.
            it = outers.end() - 1;
        }
        it->conditions.push_back(cleaned);
        it->dependsOn.unite(refs);
    }

    QSet<QString> known;
    for (const FromItem &item : block.from)
        known.insert(item.alias);
    QSet<QString> optionalAliases;
    for (const Outer &o : outers) {
        if (!known.contains(o.alias))
            src.fail(QStringLiteral("(+) on %1, which is no table of the FROM list").arg(o.alias),
                     whereClause->pos);
        optionalAliases.insert(o.alias);
    }

    // The items are moved out of block.from, whose entries are hollow until required replaces them
    // below.
    std::vector<FromItem> required, optional;
    QSet<QString> placed;
    for (FromItem &item : block.from) {
        item.tokens = trimmed(std::move(item.tokens));
        if (optionalAliases.contains(item.alias)) {
            optional.push_back(std::move(item));
        } else {
            placed.insert(item.alias);
            required.push_back(std::move(item));
        }
    }
    if (required.empty()) src.fail(QStringLiteral("(+) on every table of the FROM list"), fromPos);
    block.from = std::move(required);
    std::vector<bool> done(outers.size(), false);
    // Passes repeat until all are placed. With a.x = b.x(+) and b.y = c.y(+), C waits until B is
    // placed; if C stands first in outers, it is skipped in the first pass and joined in the
    // second. A table placed in a pass counts at once for the ones after it.
    for (size_t placedCount = 0; placedCount < outers.size();) {
        bool progressed = false;
        for (size_t k = 0; k < outers.size(); ++k) {
            if (done[k]) continue;
            bool ready = true;
            // Aliases not in this FROM list, such as those of an enclosing query, are not waited
            // for.
            for (const QString &dep : outers[k].dependsOn)
                if (known.contains(dep) && !placed.contains(dep)) ready = false;
            if (!ready) continue;
            // The search finds an item: the alias was checked against known, and its item went to
            // optional.
            const auto item = std::find_if(optional.begin(), optional.end(),
                                           [&](const FromItem &f) { return f.alias == outers[k].alias; });
            if (isGroupedView(st, item->tokens))
                for (Tokens &c : outers[k].conditions)
                    unaffinedKeyJoin(c, outers[k].alias);
            OuterJoin join;
            join.item = *item;
            for (Tokens &c : outers[k].conditions)
                join.conditions.push_back(trimmed(std::move(c)));
            block.joins.push_back(std::move(join));
            placed.insert(outers[k].alias);
            done[k] = progressed = true;
            ++placedCount;
        }
        // A whole pass without progress means that the tables left wait for each other; without
        // this test the loop would not end.
        if (!progressed) src.fail(QStringLiteral("circular (+) joins"), whereClause->pos);
    }

    if (remaining.empty()) {
        // All conditions went to joins, and a WHERE with an empty body would not be valid SQL. The
        // pointer still gives the index, as clauses has not changed since it was taken.
        block.clauses.erase(block.clauses.begin() + (whereClause - block.clauses.data()));
        return;
    }
    // The blanks at both ends keep the body apart from the words around it.
    Tokens body{space()};
    appendJoined(body, remaining, " AND ");
    body.push_back(space());
    whereClause->body = std::move(body);
}

} // namespace

void translateOuterJoins(const Source &src, Statement &st)
{
    bool any = false;
    forEachTokens(st, [&](Tokens &ts) { any = any || containsPlusMarkerDeep(ts); });
    if (!any) return;
    forEachBlock(st, [&](QueryBlock &b) { rewriteBlock(src, st, b); });
    // Has to come last: by now rewriteBlock has taken out the markers it understands, so one that
    // is still there stands where it cannot be translated.
    forEachTokens(st, [&](Tokens &ts) { refuseMarkersDeep(src, ts); });
}

} // namespace enterprise::oracle
