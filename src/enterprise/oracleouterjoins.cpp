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

bool containsPlusMarker(const Tokens &ts)
{
    for (const Token &t : ts)
        if (isPlusMarker(t)) return true;
    return false;
}

void collectAliases(const Tokens &ts, QSet<QString> &aliases)
{
    for (const Token &t : ts) {
        if (t.kind == Kind::Group)
            collectAliases(t.sub, aliases);
        else if (t.kind == Kind::Name)
            aliases.insert(t.text.section(QLatin1Char('.'), 0, 0).toUpper());
    }
}

struct FromItem {
    Tokens tokens;
    QString alias;
};

QString aliasOf(const Tokens &item)
{
    const Tokens t = trimmed(item);
    for (int i = static_cast<int>(t.size()) - 1; i >= 0; --i) {
        if (insignificant(t[i])) continue;
        if (t[i].kind == Kind::Word || t[i].kind == Kind::Name)
            return t[i].text.section(QLatin1Char('.'), -1).toUpper();
        if (t[i].kind == Kind::QuotedId) {
            QString name = t[i].text.mid(1, t[i].text.size() - 2);
            return name.section(QLatin1Char('.'), -1).toUpper();
        }
        break;
    }
    return QString();
}

void appendTokens(Tokens &out, Tokens more)
{
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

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
bool isGroupedView(const Tokens &item)
{
    const int first = nextSignificant(item, 0);
    if (first >= static_cast<int>(item.size()) || item[first].kind != Kind::Group) return false;
    const Tokens &sub = item[first].sub;
    for (int i = 0; i + 1 < static_cast<int>(sub.size()); ++i) {
        const int next = nextSignificant(sub, i + 1); // blanks alone may follow GROUP
        if (isWord(sub[i], "GROUP") && next < static_cast<int>(sub.size()) && isWord(sub[next], "BY"))
            return true;
    }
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
    if (at.size() != 3 || !isOp(condition[at[1]], "=")) return;
    const Token &left = condition[at[0]], &right = condition[at[2]];
    if (left.kind != Kind::Name || right.kind != Kind::Name) return;
    const auto aliasOfName = [](const Token &t) { return t.text.section(QLatin1Char('.'), 0, 0).toUpper(); };
    const bool leftIsView = aliasOfName(left) == viewAlias, rightIsView = aliasOfName(right) == viewAlias;
    if (leftIsView == rightIsView) return;
    Token plus;
    plus.kind = Kind::Op;
    plus.text = QStringLiteral("+");
    plus.pos = condition[at[leftIsView ? 2 : 0]].pos;
    condition.insert(condition.begin() + at[leftIsView ? 2 : 0], plus);
}

void rewriteBlock(const Source &src, Tokens &block)
{
    // Clause boundaries at this level.
    int fromAt = -1, whereAt = -1, whereEnd = static_cast<int>(block.size());
    for (int i = 0; i < static_cast<int>(block.size()); ++i) {
        if (isWord(block[i], "FROM") && fromAt < 0)
            fromAt = i;
        else if (isWord(block[i], "WHERE") && whereAt < 0 && fromAt >= 0)
            whereAt = i;
        else if (whereAt >= 0 && i > whereAt && hasRole(block[i], kClause)) {
            whereEnd = i;
            break;
        }
    }
    if (whereAt < 0) {
        for (const Token &t : block)
            if (isPlusMarker(t)) src.fail(QStringLiteral("(+) outside a WHERE clause"), t.pos);
        return;
    }
    Tokens where(block.begin() + whereAt + 1, block.begin() + whereEnd);
    if (!containsPlusMarker(where)) {
        for (int i = 0; i < whereAt; ++i)
            if (isPlusMarker(block[i])) src.fail(QStringLiteral("(+) outside a WHERE clause"), block[i].pos);
        return;
    }
    for (const Token &t : where)
        if (isWord(t, "OR")) src.fail(QStringLiteral("(+) in a WHERE clause with OR"), t.pos);

    // Conjuncts: split on AND, but not on the AND of BETWEEN.
    bool inBetween = false;
    std::vector<Tokens> conjuncts = splitTop(where, [&](const Tokens &ts, int i) {
        if (isWord(ts[i], "BETWEEN")) inBetween = true;
        if (isWord(ts[i], "AND")) {
            if (inBetween) {
                inBetween = false;
                return false;
            }
            return true;
        }
        return false;
    });

    // FROM items.
    Tokens fromList(block.begin() + fromAt + 1, block.begin() + whereAt);
    for (const Token &t : fromList)
        if (isWord(t, "JOIN")) src.fail(QStringLiteral("(+) together with JOIN"), t.pos);
    std::vector<FromItem> items;
    for (Tokens &part : splitTop(fromList, [](const Tokens &ts, int i) { return isOp(ts[i], ","); }))
        items.push_back({part, aliasOf(part)});

    struct Outer {
        QString alias;
        std::vector<Tokens> conditions;
        QSet<QString> dependsOn;
    };
    std::vector<Outer> outers;
    std::vector<Tokens> remaining;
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
            const int prev = prevSignificant(c, i - 1);
            if (prev < 0 || c[prev].kind != Kind::Name)
                src.fail(QStringLiteral("(+) after something that is no qualified column"), c[i].pos);
            const QString alias = c[prev].text.section(QLatin1Char('.'), 0, 0).toUpper();
            if (!optional.isEmpty() && optional != alias)
                src.fail(QStringLiteral("(+) on two tables in one condition"), c[i].pos);
            optional = alias;
            while (!cleaned.empty() && cleaned.back().kind == Kind::Space)
                cleaned.pop_back();
        }
        QSet<QString> refs;
        collectAliases(cleaned, refs);
        refs.remove(optional);
        auto it =
            std::find_if(outers.begin(), outers.end(), [&](const Outer &o) { return o.alias == optional; });
        if (it == outers.end()) {
            outers.push_back({optional, {}, {}});
            it = outers.end() - 1;
        }
        it->conditions.push_back(cleaned);
        it->dependsOn.unite(refs);
    }

    QSet<QString> known;
    for (const FromItem &item : items)
        known.insert(item.alias);
    QSet<QString> optionalAliases;
    for (const Outer &o : outers) {
        if (!known.contains(o.alias))
            src.fail(QStringLiteral("(+) on %1, which is no table of the FROM list").arg(o.alias),
                     block[whereAt].pos);
        optionalAliases.insert(o.alias);
    }

    Tokens newFrom{space()};
    std::vector<Tokens> required;
    QSet<QString> placed;
    for (const FromItem &item : items)
        if (!optionalAliases.contains(item.alias)) {
            required.push_back(item.tokens);
            placed.insert(item.alias);
        }
    if (required.empty()) src.fail(QStringLiteral("(+) on every table of the FROM list"), block[fromAt].pos);
    appendJoined(newFrom, required, ", ");
    std::vector<bool> done(outers.size(), false);
    for (size_t placedCount = 0; placedCount < outers.size();) {
        bool progressed = false;
        for (size_t k = 0; k < outers.size(); ++k) {
            if (done[k]) continue;
            bool ready = true;
            for (const QString &dep : outers[k].dependsOn)
                if (known.contains(dep) && !placed.contains(dep)) ready = false;
            if (!ready) continue;
            const auto item = std::find_if(items.begin(), items.end(),
                                           [&](const FromItem &f) { return f.alias == outers[k].alias; });
            if (isGroupedView(item->tokens))
                for (Tokens &c : outers[k].conditions)
                    unaffinedKeyJoin(c, outers[k].alias);
            appendTokens(newFrom, sqlTokens(QStringLiteral(" LEFT JOIN "), block[fromAt].pos));
            const Tokens t = trimmed(item->tokens);
            newFrom.insert(newFrom.end(), t.begin(), t.end());
            appendTokens(newFrom, sqlTokens(QStringLiteral(" ON "), block[fromAt].pos));
            appendJoined(newFrom, outers[k].conditions, " AND ");
            placed.insert(outers[k].alias);
            done[k] = progressed = true;
            ++placedCount;
        }
        if (!progressed) src.fail(QStringLiteral("circular (+) joins"), block[whereAt].pos);
    }
    newFrom.push_back(space());

    Tokens rebuilt(block.begin(), block.begin() + fromAt + 1);
    rebuilt.insert(rebuilt.end(), newFrom.begin(), newFrom.end());
    if (!remaining.empty()) {
        rebuilt.push_back(block[whereAt]);
        rebuilt.push_back(space());
        appendJoined(rebuilt, remaining, " AND ");
        rebuilt.push_back(space());
    }
    rebuilt.insert(rebuilt.end(), block.begin() + whereEnd, block.end());
    block = std::move(rebuilt);
}

} // namespace

void translateOuterJoins(const Source &src, Tokens &ts)
{
    for (Token &t : ts)
        if (t.kind == Kind::Group) translateOuterJoins(src, t.sub);
    // Query blocks at this level: from each SELECT to the next set operator.
    Tokens out;
    out.reserve(ts.size());
    Tokens block;
    bool inBlock = false;
    auto flush = [&]() {
        if (inBlock) rewriteBlock(src, block);
        out.insert(out.end(), std::make_move_iterator(block.begin()), std::make_move_iterator(block.end()));
        block.clear();
    };
    for (Token &t : ts) {
        if (isWord(t, "SELECT") && !inBlock) {
            flush();
            inBlock = true;
        } else if (hasRole(t, kSetOperator)) {
            flush();
            inBlock = false;
        }
        block.push_back(std::move(t));
    }
    flush();
    ts = std::move(out);
    for (const Token &t : ts)
        if (isPlusMarker(t))
            src.fail(QStringLiteral("(+) inside parentheses or outside a query block"), t.pos);
}

bool containsPlusMarkerDeep(const Tokens &ts)
{
    for (const Token &t : ts)
        if (isPlusMarker(t) || (t.kind == Kind::Group && containsPlusMarkerDeep(t.sub))) return true;
    return false;
}

} // namespace enterprise::oracle
