#include "enterprise/oracletranslator.h"

#include "enterprise/keepaggregate.h"
#include "enterprise/oraclearithmetic.h"
#include "enterprise/oracletokens.h"

#include "text/dateformat.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace enterprise
{

TranslateError::TranslateError(const QString &c, int l, int col)
    : std::runtime_error(
          QStringLiteral("Cannot translate %1 at line %2, column %3").arg(c).arg(l).arg(col).toStdString()),
      construct(c), line(l), column(col)
{
}

namespace
{

using namespace oracle;

// ---------------------------------------------------------------------------------------------------------
// Names: schema-qualified tables, package routines, USER, SYSDATE, '' as NULL, MINUS.

const QSet<QString> &routines()
{
    static const QSet<QString> set = {
        QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"),
        QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"),
        QStringLiteral("KORVA.PERMISSAO_EMPRESA"),
        QStringLiteral("KORVA.SET_NLS_PARAMETERS"),
        QStringLiteral("KORVA.PKG_ERRO.MENSAGEM_ERRO"),
        QStringLiteral("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"),
        QStringLiteral("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"),
        QStringLiteral("KORVA_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE"),
    };
    return set;
}

// Where a list of items stands: in a select list (after SELECT, up to the next clause), or elsewhere.
bool endsSelectList(const Token &t)
{
    return isClauseWord(t) || isWord(t, "BY") || isWord(t, "SET") || isWord(t, "VALUES") || isWord(t, "INTO");
}

// Names the embedded database spells differently: package routines, schema-qualified tables, USER and
// SYSDATE (a select-list item alone keeps Oracle's column name), DATE literals, MINUS, ''. Built into a new
// list in one pass (each token moved once), so that long statements translate in linear time.
void translateNames(Tokens &ts)
{
    Tokens out;
    out.reserve(ts.size() + 8);
    const int n = static_cast<int>(ts.size());
    bool inSelectList = false;
    for (int i = 0; i < n; ++i) {
        Token t = std::move(ts[i]);
        if (isWord(t, "SELECT"))
            inSelectList = true;
        else if (endsSelectList(t))
            inSelectList = false;
        if (t.kind == Kind::Group) {
            translateNames(t.sub);
        } else if (t.kind == Kind::Name) {
            const QString routine = OracleTranslator::routineName(t.text);
            if (!routine.isEmpty()) {
                const int pos = t.pos;
                out.push_back(Token{Kind::Word, routine, pos, {}});
                const int next = nextSignificant(ts, i + 1);
                if (next >= n || ts[next].kind != Kind::Group)
                    out.push_back(Token{Kind::Group, QString(), pos, {}});
                continue;
            }
            const QStringList parts = t.text.split(QLatin1Char('.'));
            if (parts.size() == 2 && OracleTranslator::schemas().contains(parts[0].toUpper()))
                t = Token{Kind::QuotedId, QLatin1Char('"') + t.text.toLower() + QLatin1Char('"'), t.pos, {}};
        } else if (isWord(t, "USER") || isWord(t, "SYSDATE")) {
            const bool sysdate = isWord(t, "SYSDATE");
            const QString oracleName = t.text.toUpper();
            // A whole item of a select list, without an alias: select SYSDATE from ..., select a, USER.
            const int prev = prevSignificant(out, static_cast<int>(out.size()) - 1);
            const int next = nextSignificant(ts, i + 1);
            const bool endsItem = next >= n || isOp(ts[next], ",") || isWord(ts[next], "FROM");
            const bool alone = endsItem && prev >= 0 &&
                               (isWord(out[prev], "SELECT") || isWord(out[prev], "DISTINCT") ||
                                (isOp(out[prev], ",") && inSelectList));
            const int pos = t.pos;
            out.push_back(Token{Kind::Word,
                                sysdate ? QStringLiteral("korva_sysdate") : QStringLiteral("korva_user"),
                                pos,
                                {}});
            out.push_back(Token{Kind::Group, QString(), pos, {}});
            // The column keeps Oracle's name (SYSDATE, USER), not the function's.
            if (alone) out.push_back(word(QStringLiteral(" AS \"%1\"").arg(oracleName)));
            continue;
        } else if (isWord(t, "DATE") && nextSignificant(ts, i + 1) < n &&
                   ts[nextSignificant(ts, i + 1)].kind == Kind::String) {
            // DATE 'YYYY-MM-DD' (checked before): the stored form of that day.
            const int literal = nextSignificant(ts, i + 1);
            const QString day = ts[literal].text.mid(1, ts[literal].text.size() - 2);
            out.push_back(
                Token{Kind::String, QLatin1Char('\'') + day + QStringLiteral(" 00:00:00'"), t.pos, {}});
            i = literal;
            continue;
        } else if (isWord(t, "MINUS")) {
            t.text = QStringLiteral("EXCEPT");
        } else if (t.kind == Kind::String && t.text == QLatin1String("''")) {
            t = Token{Kind::Word, QStringLiteral("NULL"), t.pos, {}};
        }
        out.push_back(std::move(t));
    }
    ts = std::move(out);
}

// ---------------------------------------------------------------------------------------------------------
// What the embedded database supports: the functions below, each with Oracle's result (the ones SQLite
// has with another meaning are registered per connection), and DATE 'YYYY-MM-DD' literals. Any other
// call, and the constructs whose meaning would differ (CAST, TIMESTAMP and INTERVAL literals), are refused
// here by name and position rather than left to SQLite.

std::vector<Tokens> splitTop(const Tokens &ts, const std::function<bool(const Tokens &, int)> &isSeparator);

struct Arity {
    int min, max; // max < 0: no upper bound
};

const QHash<QString, Arity> &supportedFunctions()
{
    static const QHash<QString, Arity> map = {
        // Aggregates and analytic functions (SQLite's own, with Oracle's meaning for one argument).
        {QStringLiteral("COUNT"), {1, 1}},
        {QStringLiteral("SUM"), {1, 1}},
        {QStringLiteral("AVG"), {1, 1}},
        {QStringLiteral("MIN"), {1, 1}},
        {QStringLiteral("MAX"), {1, 1}},
        {QStringLiteral("ROW_NUMBER"), {0, 0}},
        {QStringLiteral("RANK"), {0, 0}},
        {QStringLiteral("DENSE_RANK"), {0, 0}},
        // Nulls and choices.
        {QStringLiteral("NVL"), {2, 2}},
        {QStringLiteral("NVL2"), {3, 3}},
        {QStringLiteral("DECODE"), {3, -1}},
        {QStringLiteral("NULLIF"), {2, 2}},
        {QStringLiteral("COALESCE"), {2, -1}},
        // Text.
        {QStringLiteral("UPPER"), {1, 1}},
        {QStringLiteral("LOWER"), {1, 1}},
        {QStringLiteral("TRIM"), {1, 1}},
        {QStringLiteral("LTRIM"), {1, 2}},
        {QStringLiteral("RTRIM"), {1, 2}},
        {QStringLiteral("SUBSTR"), {2, 3}},
        {QStringLiteral("LENGTH"), {1, 1}},
        {QStringLiteral("REPLACE"), {2, 3}},
        {QStringLiteral("INSTR"), {2, 4}},
        // Numbers (ROUND and TRUNC also of dates).
        {QStringLiteral("ROUND"), {1, 2}},
        {QStringLiteral("TRUNC"), {1, 2}},
        {QStringLiteral("ABS"), {1, 1}},
        {QStringLiteral("MOD"), {2, 2}},
        {QStringLiteral("FLOOR"), {1, 1}},
        {QStringLiteral("CEIL"), {1, 1}},
        {QStringLiteral("SIGN"), {1, 1}},
    };
    return map;
}

// Words after which a parenthesis is no call.
bool opensNonCall(const Token &t)
{
    static const QSet<QString> words = {
        QStringLiteral("IN"),      QStringLiteral("EXISTS"),   QStringLiteral("AS"),
        QStringLiteral("VALUES"),  QStringLiteral("FROM"),     QStringLiteral("JOIN"),
        QStringLiteral("ON"),      QStringLiteral("AND"),      QStringLiteral("OR"),
        QStringLiteral("NOT"),     QStringLiteral("WHEN"),     QStringLiteral("THEN"),
        QStringLiteral("ELSE"),    QStringLiteral("SELECT"),   QStringLiteral("WHERE"),
        QStringLiteral("BY"),      QStringLiteral("OVER"),     QStringLiteral("USING"),
        QStringLiteral("ALL"),     QStringLiteral("ANY"),      QStringLiteral("SOME"),
        QStringLiteral("UNION"),   QStringLiteral("DISTINCT"), QStringLiteral("HAVING"),
        QStringLiteral("CASE"),    QStringLiteral("IS"),       QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("SET"),      QStringLiteral("INTO"),
        QStringLiteral("MINUS"),   QStringLiteral("EXCEPT"),   QStringLiteral("INTERSECT"),
        QStringLiteral("WITH"),    QStringLiteral("PRIOR"),    QStringLiteral("ESCAPE"),
        QStringLiteral("RETURN"),  QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("END"),
    };
    return t.kind == Kind::Word && words.contains(t.text.toUpper());
}

int argumentCount(const Tokens &args)
{
    const Tokens inner = trimmed(args);
    if (nextSignificant(inner, 0) >= static_cast<int>(inner.size())) return 0;
    return static_cast<int>(splitTop(inner, [](const Tokens &t, int i) { return isOp(t[i], ","); }).size());
}

// MIN(x) / MAX(x) KEEP (DENSE_RANK FIRST | LAST ORDER BY key [ASC | DESC] [NULLS FIRST | LAST]): one key,
// no OVER after it. Refused by position when it takes another form.
struct KeepClause {
    Tokens key;
    int mode = 0; // kKeep* flags
};

KeepClause parseKeep(const Source &src, const Tokens &ts, int keepAt)
{
    const int n = static_cast<int>(ts.size());
    const int rankingAt = nextSignificant(ts, keepAt + 1);
    const int argsAt = prevSignificant(ts, keepAt - 1);
    const int fnAt = argsAt >= 0 ? prevSignificant(ts, argsAt - 1) : -1;
    if (rankingAt >= n || ts[rankingAt].kind != Kind::Group || argsAt < 0 || ts[argsAt].kind != Kind::Group ||
        fnAt < 0 || !(isWord(ts[fnAt], "MIN") || isWord(ts[fnAt], "MAX")))
        src.fail(QStringLiteral("KEEP other than after MIN(...) or MAX(...)"), ts[keepAt].pos);
    const int after = nextSignificant(ts, rankingAt + 1);
    if (after < n && isWord(ts[after], "OVER"))
        src.fail(QStringLiteral("KEEP ... OVER, which the embedded database does not support"),
                 ts[after].pos);
    const Tokens &ranking = ts[rankingAt].sub;
    std::vector<int> sig;
    for (int i = 0; i < static_cast<int>(ranking.size()); ++i)
        if (!insignificant(ranking[i])) sig.push_back(i);
    KeepClause clause;
    clause.mode = isWord(ts[fnAt], "MAX") ? kKeepMax : 0;
    if (sig.size() < 4 || !isWord(ranking[sig[0]], "DENSE_RANK") ||
        !(isWord(ranking[sig[1]], "FIRST") || isWord(ranking[sig[1]], "LAST")) ||
        !isWord(ranking[sig[2]], "ORDER") || !isWord(ranking[sig[3]], "BY"))
        src.fail(QStringLiteral("this KEEP clause (DENSE_RANK FIRST or LAST ORDER BY a key is expected)"),
                 ts[rankingAt].pos);
    if (isWord(ranking[sig[1]], "LAST")) clause.mode |= kKeepLast;
    size_t end = sig.size();
    bool nullsGiven = false, nullsFirst = false;
    if (end >= 7 && isWord(ranking[sig[end - 2]], "NULLS") &&
        (isWord(ranking[sig[end - 1]], "FIRST") || isWord(ranking[sig[end - 1]], "LAST"))) {
        nullsGiven = true;
        nullsFirst = isWord(ranking[sig[end - 1]], "FIRST");
        end -= 2;
    }
    if (end >= 6 && (isWord(ranking[sig[end - 1]], "ASC") || isWord(ranking[sig[end - 1]], "DESC"))) {
        if (isWord(ranking[sig[end - 1]], "DESC")) clause.mode |= kKeepDescending;
        --end;
    }
    // Oracle's default: nulls last ascending, first descending.
    if (nullsGiven ? nullsFirst : (clause.mode & kKeepDescending) != 0) clause.mode |= kKeepNullsFirst;
    if (end <= 4) src.fail(QStringLiteral("a KEEP clause without an ORDER BY key"), ts[rankingAt].pos);
    for (size_t k = 4; k < end; ++k)
        if (isOp(ranking[sig[k]], ","))
            src.fail(QStringLiteral("KEEP with more than one ORDER BY key, which the embedded database does "
                                    "not support"),
                     ranking[sig[k]].pos);
    clause.key = trimmed(slice(ranking, sig[4], sig[end - 1] + 1));
    return clause;
}

void checkSupported(const Source &src, Tokens &ts)
{
    for (int i = 0; i < static_cast<int>(ts.size()); ++i) {
        Token &t = ts[i];
        if (t.kind == Kind::Group) {
            checkSupported(src, t.sub);
            continue;
        }
        // A number literal beyond a double reads as infinity; Oracle refuses it.
        if (t.kind == Kind::Number) {
            bool ok = false;
            const double value = t.text.toDouble(&ok);
            if (!ok && !std::isfinite(value))
                src.fail(QStringLiteral("the number %1 (ORA-01426: numeric overflow)").arg(t.text), t.pos);
            continue;
        }
        if (t.kind != Kind::Word && t.kind != Kind::Name) continue;
        const int next = nextSignificant(ts, i + 1);
        const bool literal = next < static_cast<int>(ts.size()) && ts[next].kind == Kind::String;
        if (literal && isWord(t, "DATE")) {
            const QString text = ts[next].text.mid(1, ts[next].text.size() - 2);
            if (!QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
                src.fail(
                    QStringLiteral("the DATE literal '%1' (ORA-01861: literal does not match format string)")
                        .arg(text),
                    ts[next].pos);
            continue;
        }
        if (literal && (isWord(t, "TIMESTAMP") || isWord(t, "INTERVAL")))
            src.fail(QStringLiteral("a %1 literal, which the embedded database does not support")
                         .arg(t.text.toUpper()),
                     t.pos);
        // Oracle's pseudo-columns and hierarchical queries: SQLite would say "no such column", or give
        // CURRENT_DATE and CURRENT_TIMESTAMP its own meaning (UTC, no time of day).
        static const char *const unsupportedWords[] = {
            "ROWNUM", "LEVEL", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP", "CONNECT"};
        if (t.kind == Kind::Word)
            for (const char *w : unsupportedWords)
                if (isWord(t, w))
                    src.fail(QStringLiteral("%1, which the embedded database does not support")
                                 .arg(isWord(t, "CONNECT") ? QStringLiteral("CONNECT BY") : t.text.toUpper()),
                             t.pos);
        if (next >= static_cast<int>(ts.size()) || ts[next].kind != Kind::Group) continue;
        if (opensNonCall(t) || isPlusMarker(ts[next])) continue;
        if (isWord(t, "KEEP")) {
            parseKeep(src, ts, i);
            continue;
        }
        // INSERT INTO table (columns), and WITH name (columns) AS.
        const int prev = prevSignificant(ts, i - 1);
        if (prev >= 0 && isWord(ts[prev], "INTO")) continue;
        const int after = nextSignificant(ts, next + 1);
        if (after < static_cast<int>(ts.size()) && isWord(ts[after], "AS")) continue;
        const QString name = t.text.toUpper();
        if (t.kind == Kind::Name) {
            if (!OracleTranslator::routineName(t.text).isEmpty()) continue;
        } else if (name == QLatin1String("CAST")) {
            src.fail(QStringLiteral("CAST, which the embedded database does not support"), t.pos);
        } else if (const auto f = supportedFunctions().constFind(name);
                   f != supportedFunctions().constEnd()) {
            const int n = argumentCount(ts[next].sub);
            if (n < f->min || (f->max >= 0 && n > f->max))
                src.fail(QStringLiteral("%1 with %2 argument(s) (ORA-00909: invalid number of arguments)")
                             .arg(name)
                             .arg(n),
                         t.pos);
            if (name == QLatin1String("TRIM") &&
                std::any_of(ts[next].sub.begin(), ts[next].sub.end(),
                            [](const Token &a) { return isWord(a, "FROM"); }))
                src.fail(QStringLiteral("TRIM ... FROM, which the embedded database does not support"),
                         t.pos);
            continue;
        }
        src.fail(QStringLiteral("the unknown function %1 (ORA-00904: \"%1\": invalid identifier)").arg(name),
                 t.pos);
    }
}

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

std::vector<Tokens> splitTop(const Tokens &ts, const std::function<bool(const Tokens &, int)> &isSeparator)
{
    std::vector<Tokens> parts(1);
    for (int i = 0; i < static_cast<int>(ts.size()); ++i) {
        if (isSeparator(ts, i)) {
            parts.emplace_back();
            continue;
        }
        parts.back().push_back(ts[i]);
    }
    return parts;
}

void appendJoined(Tokens &out, const std::vector<Tokens> &items, const char *separator)
{
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out.push_back(Token{Kind::Op, QString::fromLatin1(separator), 0, {}});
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
        else if (whereAt >= 0 && i > whereAt && isClauseWord(block[i])) {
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
            newFrom.push_back(word(QStringLiteral(" LEFT JOIN ")));
            const Tokens t = trimmed(item->tokens);
            newFrom.insert(newFrom.end(), t.begin(), t.end());
            newFrom.push_back(word(QStringLiteral(" ON ")));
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
        } else if (isWord(t, "UNION") || isWord(t, "EXCEPT") || isWord(t, "INTERSECT") ||
                   isWord(t, "MINUS")) {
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

// ORDER BY items get Oracle's null placement: last ascending, first descending.
void translateOrderBy(Tokens &ts)
{
    for (Token &t : ts)
        if (t.kind == Kind::Group) translateOrderBy(t.sub);
    if (std::none_of(ts.begin(), ts.end(), [](const Token &t) { return isWord(t, "ORDER"); })) return;
    Tokens out;
    out.reserve(ts.size());
    const int n = static_cast<int>(ts.size());
    for (int i = 0; i < n;) {
        const int by = isWord(ts[i], "ORDER") ? nextSignificant(ts, i + 1) : n;
        if (by >= n || !isWord(ts[by], "BY")) {
            out.push_back(std::move(ts[i]));
            ++i;
            continue;
        }
        int end = by + 1;
        while (end < n && !isWord(ts[end], "LIMIT") && !isWord(ts[end], "ROWS") &&
               !isWord(ts[end], "RANGE") && !isWord(ts[end], "FOR") && !isWord(ts[end], "UNION") &&
               !isOp(ts[end], ";"))
            ++end;
        for (int k = i; k <= by; ++k)
            out.push_back(std::move(ts[k]));
        // Each item, up to its comma: NULLS LAST / FIRST after its last word unless it says where nulls go.
        int itemStart = by + 1;
        while (itemStart <= end) {
            int itemEnd = itemStart;
            while (itemEnd < end && !isOp(ts[itemEnd], ","))
                ++itemEnd;
            bool hasNulls = false;
            int lastSig = -1;
            for (int m = itemStart; m < itemEnd; ++m) {
                if (isWord(ts[m], "NULLS")) hasNulls = true;
                if (!insignificant(ts[m])) lastSig = m;
            }
            const bool desc = lastSig >= 0 && isWord(ts[lastSig], "DESC");
            for (int m = itemStart; m < itemEnd; ++m) {
                out.push_back(std::move(ts[m]));
                if (m == lastSig && !hasNulls)
                    out.push_back(
                        word(desc ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST")));
            }
            if (itemEnd < end) out.push_back(std::move(ts[itemEnd])); // the comma
            itemStart = itemEnd + 1;
        }
        i = end;
    }
    ts = std::move(out);
}

bool containsPlusMarkerDeep(const Tokens &ts)
{
    for (const Token &t : ts)
        if (isPlusMarker(t) || (t.kind == Kind::Group && containsPlusMarkerDeep(t.sub))) return true;
    return false;
}

// MIN(x) / MAX(x) KEEP (...) -> korva_keep(x, key, mode), an aggregate of the connection.
void translateKeep(const Source &src, Tokens &ts)
{
    for (Token &t : ts)
        if (t.kind == Kind::Group) translateKeep(src, t.sub);
    for (int i = 0; i < static_cast<int>(ts.size()); ++i) {
        if (!isWord(ts[i], "KEEP")) continue;
        const int rankingAt = nextSignificant(ts, i + 1);
        if (rankingAt >= static_cast<int>(ts.size()) || ts[rankingAt].kind != Kind::Group) continue;
        const KeepClause clause = parseKeep(src, ts, i);
        const int argsAt = prevSignificant(ts, i - 1);
        const int fnAt = prevSignificant(ts, argsAt - 1);
        Token call = ts[argsAt];
        call.sub.push_back(Token{Kind::Op, QStringLiteral(","), ts[i].pos, {}});
        call.sub.push_back(space());
        call.sub.insert(call.sub.end(), clause.key.begin(), clause.key.end());
        call.sub.push_back(Token{Kind::Op, QStringLiteral(","), ts[i].pos, {}});
        call.sub.push_back(word(QStringLiteral(" %1").arg(clause.mode)));
        ts[fnAt] = word(QStringLiteral("korva_keep"));
        ts.erase(ts.begin() + fnAt + 1, ts.begin() + rankingAt + 1);
        ts.insert(ts.begin() + fnAt + 1, std::move(call));
        i = fnAt + 1;
    }
}

QString translateQuery(const Source &src, Tokens ts)
{
    translateKeep(src, ts);
    translateNames(ts);
    if (containsPlusMarkerDeep(ts)) translateOuterJoins(src, ts);
    translateArithmetic(src, ts);
    translateProducts(src, ts);
    translateOrderBy(ts);
    // Oracle's DELETE may leave out FROM.
    const int first = nextSignificant(ts, 0);
    if (first < static_cast<int>(ts.size()) && isWord(ts[first], "DELETE")) {
        const int next = nextSignificant(ts, first + 1);
        if (next < static_cast<int>(ts.size()) && !isWord(ts[next], "FROM"))
            ts.insert(ts.begin() + first + 1, word(QStringLiteral(" FROM")));
    }
    return serialize(trimmed(std::move(ts))).trimmed();
}

Tokens withoutTrailingSemicolons(Tokens ts)
{
    while (true) {
        const int last = prevSignificant(ts, static_cast<int>(ts.size()) - 1);
        if (last >= 0 && isOp(ts[last], ";"))
            ts.erase(ts.begin() + last, ts.end());
        else
            return ts;
    }
}

QStringList translateBlock(const Source &src, const Tokens &ts, int beginAt)
{
    int endAt = -1;
    for (int i = static_cast<int>(ts.size()) - 1; i > beginAt; --i)
        if (isWord(ts[i], "END")) {
            endAt = i;
            break;
        }
    if (endAt < 0) src.fail(QStringLiteral("a BEGIN without END"), ts[beginAt].pos);
    for (int i = endAt + 1; i < static_cast<int>(ts.size()); ++i)
        if (!insignificant(ts[i]) && !isOp(ts[i], ";")) src.fail(QStringLiteral("text after END"), ts[i].pos);
    const Tokens body(ts.begin() + beginAt + 1, ts.begin() + endAt);
    QStringList out;
    for (const Tokens &stmt : splitTop(body, [](const Tokens &t, int i) { return isOp(t[i], ";"); })) {
        const int f = nextSignificant(stmt, 0);
        if (f >= static_cast<int>(stmt.size())) continue;
        const Token &head = stmt[f];
        if (isWord(head, "NULL")) continue;
        if (isWord(head, "DELETE") || isWord(head, "INSERT") || isWord(head, "UPDATE")) {
            out << translateQuery(src, stmt);
            continue;
        }
        if (head.kind == Kind::Name || head.kind == Kind::Word) {
            const QString routine = OracleTranslator::routineName(head.text);
            if (routine.isEmpty())
                src.fail(QStringLiteral("the statement '%1' in a block").arg(head.text), head.pos);
            const int g = nextSignificant(stmt, f + 1);
            Tokens args;
            int after = g;
            if (g < static_cast<int>(stmt.size()) && stmt[g].kind == Kind::Group) {
                args = stmt[g].sub;
                after = g + 1;
            }
            if (nextSignificant(stmt, after) < static_cast<int>(stmt.size()))
                src.fail(QStringLiteral("the call of %1").arg(head.text), head.pos);
            translateNames(args);
            Tokens call{word(QStringLiteral("SELECT ") + routine), Token{Kind::Group, QString(), 0, args}};
            out << translateQuery(src, call);
            continue;
        }
        src.fail(QStringLiteral("'%1' in a block").arg(serialize(Tokens{head})), head.pos);
    }
    return out;
}

QString unquoteIdentifier(const Token &t)
{
    if (t.kind == Kind::QuotedId)
        return t.text.mid(1, t.text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return t.text.toUpper();
}

QString sqlString(const QString &s)
{
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// SET ROLE role IDENTIFIED BY password -> a call that checks the password.
QString translateSetRole(const Source &src, const Tokens &ts, int setAt)
{
    std::vector<int> sig;
    for (int i = setAt; i < static_cast<int>(ts.size()); ++i)
        if (!insignificant(ts[i])) sig.push_back(i);
    auto at = [&](size_t k) -> const Token & { return ts[sig[k]]; };
    if (sig.size() == 3 && (at(2).kind == Kind::Word || at(2).kind == Kind::QuotedId))
        return QStringLiteral("SELECT korva_set_role(%1, NULL)").arg(sqlString(unquoteIdentifier(at(2))));
    if (sig.size() != 6 || !isWord(at(1), "ROLE") || !isWord(at(3), "IDENTIFIED") || !isWord(at(4), "BY") ||
        !(at(2).kind == Kind::Word || at(2).kind == Kind::QuotedId) ||
        !(at(5).kind == Kind::Word || at(5).kind == Kind::QuotedId || at(5).kind == Kind::Number))
        src.fail(QStringLiteral("this SET statement"), ts[setAt].pos);
    // Unquoted passwords are taken as written (Oracle compares them case-insensitively before 11g; the
    // stand-in compares exactly).
    const QString password = at(5).kind == Kind::QuotedId ? unquoteIdentifier(at(5)) : at(5).text;
    return QStringLiteral("SELECT korva_set_role(%1, %2)")
        .arg(sqlString(unquoteIdentifier(at(2))), sqlString(password));
}

} // namespace

const QStringList &OracleTranslator::schemas()
{
    static const QStringList list = {QStringLiteral("KORVA"), QStringLiteral("KORVA_PEC"),
                                     QStringLiteral("KORVA_MAT"), QStringLiteral("KORVA_PCP"),
                                     QStringLiteral("KORVA_FIS")};
    return list;
}

QString OracleTranslator::routineName(const QString &qualifiedName)
{
    const QString upper = qualifiedName.toUpper();
    if (!routines().contains(upper)) return QString();
    return qualifiedName.toLower().replace(QLatin1Char('.'), QLatin1Char('_'));
}

QStringList OracleTranslator::translate(const QString &oracleSql) const
{
    const Source src(oracleSql);
    Tokens ts = withoutTrailingSemicolons(tokenize(src));
    checkSupported(src, ts);
    const int first = nextSignificant(ts, 0);
    if (first >= static_cast<int>(ts.size())) return {QString()};
    const Token &head = ts[first];
    if (isWord(head, "BEGIN")) return translateBlock(src, ts, first);
    if (isWord(head, "SET")) return {translateSetRole(src, ts, first)};
    if (isWord(head, "SELECT") || isWord(head, "WITH") || isWord(head, "INSERT") || isWord(head, "UPDATE") ||
        isWord(head, "DELETE") || head.kind == Kind::Group) {
        for (const Token &t : ts)
            if (isOp(t, ";")) src.fail(QStringLiteral("a second statement"), t.pos);
        return {translateQuery(src, std::move(ts))};
    }
    src.fail(QStringLiteral("a statement beginning with '%1'").arg(serialize(Tokens{head})), head.pos);
}

QString dateTimeToStorage(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant OracleTranslator::toStorage(const QVariant &value) const
{
    if (value.isNull()) return value;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : value;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt =
            value.typeId() == QMetaType::QDate ? text::wallClock(value.toDate()) : value.toDateTime();
        // Stored as text, a date must keep four digits of year to compare and read back as a date.
        if (!dt.isValid()) return QVariant(QMetaType(QMetaType::QString));
        if (dt.date().year() < 1 || dt.date().year() > 9999)
            throw std::runtime_error(
                ("the date " + dt.toString(Qt::ISODate).toStdString() + " is outside the years 1 to 9999")
                    .c_str());
        return dateTimeToStorage(dt);
    }
    default:
        return value;
    }
}

QDateTime dateTimeFromStorage(const QString &s)
{
    if (s.size() != 19 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-') || s[10] != QLatin1Char(' ') ||
        s[13] != QLatin1Char(':') || s[16] != QLatin1Char(':'))
        return QDateTime();
    // Read by hand: this runs for every date of every row, and a format-driven parse costs several times
    // more.
    int parts[6];
    const int at[6] = {0, 5, 8, 11, 14, 17};
    const int width[6] = {4, 2, 2, 2, 2, 2};
    for (int k = 0; k < 6; ++k) {
        int v = 0;
        for (int i = at[k]; i < at[k] + width[k]; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9') return QDateTime();
            v = v * 10 + (c - u'0');
        }
        parts[k] = v;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return text::wallClock(date, time);
}

std::vector<db::StatementTranslator::Column> OracleTranslator::resultColumns(const QSqlQuery &query) const
{
    const QVariant v = query.result() ? query.result()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0) return {};
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(v.data());
    if (!statement) return {};
    std::vector<Column> columns(sqlite3_column_count(statement), Column::Expression);
    for (size_t c = 0; c < columns.size(); ++c) {
        // SQLite follows a column through views and subqueries to the table that declares it.
        const char *declared = sqlite3_column_decltype(statement, static_cast<int>(c));
        if (declared) columns[c] = qstricmp(declared, "DATE") == 0 ? Column::Date : Column::Other;
    }
    return columns;
}

db::StatementTranslator::Watch OracleTranslator::watch(const QSqlDatabase &connection,
                                                       const std::function<bool()> &tick) const
{
    const QVariant v = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
    if (!handle) return nullptr;
    auto state = std::make_shared<std::function<bool()>>(tick);
    // Every few thousand steps of the statement's program: a few milliseconds at most.
    constexpr int kSteps = 20000;
    sqlite3_progress_handler(
        handle, kSteps,
        [](void *p) -> int {
            try {
                return (*static_cast<std::function<bool()> *>(p))() ? 0 : 1;
            } catch (...) {
                return 1; // nothing may cross into SQLite
            }
        },
        state.get());
    // The handler goes with the watch: no pointer into this library stays on the connection.
    return Watch(state.get(),
                 [handle, state](void *) { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
}

QVariant OracleTranslator::fromStorage(const QVariant &value, Column column) const
{
    // A text column gives back the text it holds, whatever it looks like.
    if (value.typeId() != QMetaType::QString || column == Column::Other) return value;
    const QDateTime dt = dateTimeFromStorage(value.toString());
    return dt.isValid() ? QVariant(dt) : value;
}

} // namespace enterprise
