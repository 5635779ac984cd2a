/*
 * Holds the table of functions the embedded database may be asked for, checks token lists against
 * it, and rewrites KEEP aggregates into calls of korva_keep. checkSupported changes nothing: it
 * walks the tokens with their nested groups and reports through src.fail at a token's position.
 * parseKeep serves both jobs, first as a mere check and later, under translateKeep, to supply the
 * sort key and the mode flags of the new call. Code after src.fail counts on it not returning.
 */
#include "enterprise/oraclepasses.h"

#include "enterprise/keepaggregate.h"
#include "enterprise/oraclekeywords.h"
#include "enterprise/oraclenumber.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace enterprise::oracle
{

namespace
{

// ---------------------------------------------------------------------------------------------------------
// What the embedded database supports: the functions below, each with Oracle's result (the ones SQLite
// has with another meaning are registered per connection), and DATE 'YYYY-MM-DD' literals. Any other
// call, and the constructs whose meaning would differ (CAST, TIMESTAMP and INTERVAL literals), are refused
// here by name and position rather than left to SQLite.

struct Arity {
    int min, max;      // max < 0: no upper bound
    bool text = false; // its result is text, whatever its arguments
};

// Keys are in upper case, so callers convert a name before the lookup. The same table gives
// checkSupported its argument limits and isTextFunction its answer.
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
        {QStringLiteral("UPPER"), {1, 1, true}},
        {QStringLiteral("LOWER"), {1, 1, true}},
        {QStringLiteral("TRIM"), {1, 1, true}},
        {QStringLiteral("LTRIM"), {1, 2, true}},
        {QStringLiteral("RTRIM"), {1, 2, true}},
        {QStringLiteral("SUBSTR"), {2, 3, true}},
        {QStringLiteral("LENGTH"), {1, 1}},
        {QStringLiteral("REPLACE"), {2, 3, true}},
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

// Counts top-level commas plus one; commas of nested calls are hidden in their groups. NVL(a,
// SUBSTR(b, 1, 2)) has 2 arguments, and COUNT(*) has 1.
int argumentCount(const Tokens &args)
{
    const Tokens inner = trimmed(args);
    // Empty parentheses need their own answer, since splitTop returns one empty part for an empty
    // list and would make it 1.
    if (nextSignificant(inner, 0) >= static_cast<int>(inner.size())) return 0;
    return static_cast<int>(splitTop(inner, [](const Tokens &t, int i) { return isOp(t[i], ","); }).size());
}

// MIN(x) / MAX(x) KEEP (DENSE_RANK FIRST | LAST ORDER BY key [ASC | DESC] [NULLS FIRST | LAST]): one key,
// no OVER after it. Refused by position when it takes another form.
struct KeepClause {
    Tokens key;
    int mode = 0; // kKeep* flags
};

// keepAt is the index of KEEP in ts; the function and its arguments are found to the left, the
// ranking group to the right. The ranking is read by its four fixed head words and then from its
// end backwards, so that what remains in between is the key.
KeepClause parseKeep(const Source &src, const Tokens &ts, int keepAt)
{
    const int n = static_cast<int>(ts.size());
    const int rankingAt = nextSignificant(ts, keepAt + 1);
    const int argsAt = prevSignificant(ts, keepAt - 1);
    const int fnAt = argsAt >= 0 ? prevSignificant(ts, argsAt - 1) : -1;
    // The index tests come first in each pair: nextSignificant may return the list's size and
    // prevSignificant -1, neither of which may be used to read a token.
    if (rankingAt >= n || ts[rankingAt].kind != Kind::Group || argsAt < 0 || ts[argsAt].kind != Kind::Group ||
        fnAt < 0 || !(is(ts[fnAt], Kw::Min) || is(ts[fnAt], Kw::Max)))
        src.fail(QStringLiteral("KEEP other than after MIN(...) or MAX(...)"), ts[keepAt].pos);
    const int after = nextSignificant(ts, rankingAt + 1);
    if (after < n && hasRole(ts[after], kWindow))
        src.fail(QStringLiteral("KEEP ... OVER, which the embedded database does not support"),
                 ts[after].pos);
    const Tokens &ranking = ts[rankingAt].sub;
    // Positions of the significant tokens, so that the tests below can count words whatever blanks
    // and comments lie between them.
    std::vector<int> sig;
    for (int i = 0; i < static_cast<int>(ranking.size()); ++i)
        if (!insignificant(ranking[i])) sig.push_back(i);
    KeepClause clause;
    clause.mode = is(ts[fnAt], Kw::Max) ? kKeepMax : 0;
    if (sig.size() < 4 || !is(ranking[sig[0]], Kw::DenseRank) ||
        !(is(ranking[sig[1]], Kw::First) || is(ranking[sig[1]], Kw::Last)) ||
        !is(ranking[sig[2]], Kw::Order) || !is(ranking[sig[3]], Kw::By))
        src.fail(QStringLiteral("this KEEP clause (DENSE_RANK FIRST or LAST ORDER BY a key is expected)"),
                 ts[rankingAt].pos);
    if (is(ranking[sig[1]], Kw::Last)) clause.mode |= kKeepLast;
    size_t end = sig.size();
    bool nullsGiven = false, nullsFirst = false;
    // Seven is four head words, at least one word of key and the two words cut off here. The
    // direction below needs six by the same count. NULLS has to be cut first because it stands
    // behind ASC or DESC.
    if (end >= 7 && is(ranking[sig[end - 2]], Kw::Nulls) &&
        (is(ranking[sig[end - 1]], Kw::First) || is(ranking[sig[end - 1]], Kw::Last))) {
        nullsGiven = true;
        nullsFirst = is(ranking[sig[end - 1]], Kw::First);
        end -= 2;
    }
    if (end >= 6 && (is(ranking[sig[end - 1]], Kw::Asc) || is(ranking[sig[end - 1]], Kw::Desc))) {
        if (is(ranking[sig[end - 1]], Kw::Desc)) clause.mode |= kKeepDescending;
        --end;
    }
    // Oracle's default: nulls last ascending, first descending.
    if (nullsGiven ? nullsFirst : (clause.mode & kKeepDescending) != 0) clause.mode |= kKeepNullsFirst;
    // True when nothing follows BY. For DENSE_RANK LAST ORDER BY d DESC there are six words; DESC
    // is cut, end is 5 and the key is d, with nulls first because the order is descending.
    if (end <= 4) src.fail(QStringLiteral("a KEEP clause without an ORDER BY key"), ts[rankingAt].pos);
    for (size_t k = 4; k < end; ++k)
        if (isOp(ranking[sig[k]], ","))
            src.fail(QStringLiteral("KEEP with more than one ORDER BY key, which the embedded database does "
                                    "not support"),
                     ranking[sig[k]].pos);
    // Cut from the full list rather than from sig, so blanks inside the key survive.
    clause.key = trimmed(slice(ranking, sig[4], sig[end - 1] + 1));
    return clause;
}

} // namespace

// Judges the name alone and not whether parentheses follow; a dotted name is of another kind and
// gives false.
bool isTextFunction(const Token &t)
{
    if (t.kind != Kind::Word) return false;
    const auto f = supportedFunctions().constFind(t.text.toUpper());
    return f != supportedFunctions().constEnd() && f->text;
}

// Goes through one list from left to right and enters a group when the loop reaches it, so a call
// is checked before its arguments. What a word means is decided by the next significant token: a
// string makes it a literal, a parenthesis a call.
void checkSupported(const Source &src, Tokens &ts)
{
    for (int i = 0; i < static_cast<int>(ts.size()); ++i) {
        Token &t = ts[i];
        if (t.kind == Kind::Group) {
            checkSupported(src, t.sub);
            continue;
        }
        // A number literal beyond NUMBER's range (10^126); Oracle refuses it.
        if (t.kind == Kind::Number) {
            // Without an exponent, at most 125 characters stay below 10^125, so ordinary literals
            // are spared the parsing.
            if (t.text.size() > 125 || t.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                const auto n = OracleNumber::fromText(t.text.toStdString());
                bool ok = false;
                const double value = n ? 0 : t.text.toDouble(&ok);
                // If fromText could read the literal, the range decides: 1e125 passes and 1e126 is
                // refused. Otherwise it is refused only when the conversion to double fails with a
                // value that is not finite.
                if (n ? !n->inNumberRange() : !ok && !std::isfinite(value))
                    src.fail(QStringLiteral("the number %1 (ORA-01426: numeric overflow)").arg(t.text),
                             t.pos);
            }
            continue;
        }
        if (t.kind != Kind::Word && t.kind != Kind::Name) continue;
        const int next = nextSignificant(ts, i + 1);
        const bool literal = next < static_cast<int>(ts.size()) && ts[next].kind == Kind::String;
        if (literal && is(t, Kw::Date)) {
            // The token's text still has its quotes. The parse also tests the calendar:
            // '2024-02-30' has the right form but is no date.
            const QString text = ts[next].text.mid(1, ts[next].text.size() - 2);
            if (!QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid())
                src.fail(
                    QStringLiteral("the DATE literal '%1' (ORA-01861: literal does not match format string)")
                        .arg(text),
                    ts[next].pos);
            continue;
        }
        if (literal && (is(t, Kw::Timestamp) || is(t, Kw::Interval)))
            src.fail(QStringLiteral("a %1 literal, which the embedded database does not support")
                         .arg(t.text.toUpper()),
                     t.pos);
        // Oracle's pseudo-columns and hierarchical queries: SQLite would say "no such column", or give
        // CURRENT_DATE and CURRENT_TIMESTAMP its own meaning (UTC, no time of day).
        if (hasRole(t, kUnsupported))
            src.fail(QStringLiteral("%1, which the embedded database does not support")
                         .arg(is(t, Kw::Connect) ? QStringLiteral("CONNECT BY") : t.text.toUpper()),
                     t.pos);
        // Past this point the word or name is directly followed by parentheses.
        if (next >= static_cast<int>(ts.size()) || ts[next].kind != Kind::Group) continue;
        // In a.id(+) the group is a marker; without this test a.id would be reported as an unknown
        // function.
        if (hasRole(t, kNoCall) || isPlusMarker(ts[next])) continue;
        // Called for its refusals only, and the result is dropped. It has to come before the
        // lookup, since KEEP is not in the table and would fail as an unknown function.
        if (is(t, Kw::Keep)) {
            parseKeep(src, ts, i);
            continue;
        }
        // INSERT INTO table (columns), and WITH name (columns) AS.
        const int prev = prevSignificant(ts, i - 1);
        if (prev >= 0 && is(ts[prev], Kw::Into)) continue;
        const int after = nextSignificant(ts, next + 1);
        if (after < static_cast<int>(ts.size()) && is(ts[after], Kw::As)) continue;
        const QString name = t.text.toUpper();
        if (t.kind == Kind::Name) {
            // A dotted name passes only if it is a known package routine; otherwise control falls
            // through to the refusal at the end of the loop.
            if (!OracleTranslator::routineName(t.text).isEmpty()) continue;
        } else if (is(t, Kw::Cast)) {
            src.fail(QStringLiteral("CAST, which the embedded database does not support"), t.pos);
        } else if (const auto f = supportedFunctions().constFind(name);
                   f != supportedFunctions().constEnd()) {
            const int n = argumentCount(ts[next].sub);
            // DECODE has the limits 3 and -1: two arguments are refused, seven are accepted.
            if (n < f->min || (f->max >= 0 && n > f->max))
                src.fail(QStringLiteral("%1 with %2 argument(s) (ORA-00909: invalid number of arguments)")
                             .arg(name)
                             .arg(n),
                         t.pos);
            // TRIM(LEADING '0' FROM x) has no comma and counts as one argument, so the count alone
            // would let it through.
            if (name == QLatin1String("TRIM") && std::any_of(ts[next].sub.begin(), ts[next].sub.end(),
                                                             [](const Token &a) { return is(a, Kw::From); }))
                src.fail(QStringLiteral("TRIM ... FROM, which the embedded database does not support"),
                         t.pos);
            continue;
        }
        src.fail(QStringLiteral("the unknown function %1 (ORA-00904: \"%1\": invalid identifier)").arg(name),
                 t.pos);
    }
}

// MIN(x) / MAX(x) KEEP (...) -> korva_keep(x, key, mode), an aggregate of the connection.
static void keepCalls(const Source &src, Tokens &ts)
{
    // Inner groups first: a KEEP nested in the arguments is already rewritten when they are copied
    // into the outer call.
    for (Token &t : ts)
        if (t.kind == Kind::Group) keepCalls(src, t.sub);
    for (int i = 0; i < static_cast<int>(ts.size()); ++i) {
        if (!is(ts[i], Kw::Keep)) continue;
        const int rankingAt = nextSignificant(ts, i + 1);
        // A KEEP with no parentheses after it is left as an ordinary word.
        if (rankingAt >= static_cast<int>(ts.size()) || ts[rankingAt].kind != Kind::Group) continue;
        // Also guarantees the two indexes below, as it refuses a KEEP without MIN or MAX and an
        // argument group before it.
        const KeepClause clause = parseKeep(src, ts, i);
        const int argsAt = prevSignificant(ts, i - 1);
        const int fnAt = prevSignificant(ts, argsAt - 1);
        // The new call starts as a copy of the argument group, then takes the key and the mode:
        // MAX(x) KEEP (DENSE_RANK LAST ORDER BY d) becomes korva_keep(x, d, mode).
        Token call = ts[argsAt];
        call.sub.push_back(Token{Kind::Op, QStringLiteral(","), ts[i].pos, {}});
        call.sub.push_back(space());
        call.sub.insert(call.sub.end(), clause.key.begin(), clause.key.end());
        call.sub.push_back(Token{Kind::Op, QStringLiteral(","), ts[i].pos, {}});
        call.sub.push_back(space());
        call.sub.push_back(Token{Kind::Number, QString::number(clause.mode), ts[i].pos, {}});
        ts[fnAt] = word(QStringLiteral("korva_keep"));
        // Removes everything after the function's name up to and including the ranking group,
        // which the extended argument group then replaces. The erase shifts later tokens, so the
        // old indexes behind fnAt no longer hold.
        ts.erase(ts.begin() + fnAt + 1, ts.begin() + rankingAt + 1);
        ts.insert(ts.begin() + fnAt + 1, std::move(call));
        // Resumes at the new argument group, so the next turn looks at the token behind it and a
        // further KEEP in the list is found.
        i = fnAt + 1;
    }
}

void translateKeep(const Source &src, Statement &st)
{
    forEachTokens(st, [&](Tokens &ts) { keepCalls(src, ts); });
}

} // namespace enterprise::oracle
