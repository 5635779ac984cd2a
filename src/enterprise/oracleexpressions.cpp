#include "enterprise/oracleexpressions.h"
#include "enterprise/keepaggregate.h"
#include "enterprise/oracletranslator.h"

#include "enterprise/oraclekeywords.h"
#include "enterprise/oraclenumber.h"
#include "enterprise/oraclepasses.h"

#include <algorithm>
#include <functional>

namespace enterprise::oracle
{

namespace
{

// The binary operators by rank (the signs rank above both).
struct BinaryOperator {
    const char *text;
    int rank;         // 0: + - ||, 1: * /
    const char *code; // the operator's code in the call: 1 + or *, -1 - or /, 0 ||
};
constexpr BinaryOperator kOperators[] = {
    {"+", 0, "1"}, {"-", 0, "-1"}, {"||", 0, "0"}, {"*", 1, "1"}, {"/", 1, "-1"},
};
constexpr int kSums = 0, kProducts = 1;

const BinaryOperator *binaryOperator(const Token &t)
{
    if (t.kind != Kind::Op) return nullptr;
    for (const BinaryOperator &op : kOperators)
        if (t.text == QLatin1String(op.text)) return &op;
    return nullptr;
}

bool isSign(const Token &t)
{
    return isOp(t, "+") || isOp(t, "-");
}

// An operand: signs and a primary (a literal, parameter, name, call, parenthesis or CASE ... END), by the
// places of its tokens in the level's list.
struct Operand {
    int from = 0;    // the first token (a sign or the primary)
    int primary = 0; // the primary's first token
    int to = 0;      // one past the last token
};

// A term: the operands [first, first + count) joined by * and /; an expression: terms joined by +, - and ||.
// Each operand but the first of an expression has the operator token before it; the ranks follow from the
// operators. Kept flat, so that a chain of a million operands takes a few bytes for each.
struct Term {
    int first = 0;
    int count = 0;
};
struct Expression {
    std::vector<Operand> operands;
    std::vector<int> operators; // operators[k]: the operator before operands[k + 1]
    std::vector<Term> terms;
};

// A call's arguments by the places of their tokens, [first, second), split at the commas of the call's own
// level (a parenthesis is one token); a call without arguments has one empty span.
using Span = std::pair<int, int>;
std::vector<Span> argumentSpans(const Tokens &args)
{
    std::vector<Span> spans;
    const int n = static_cast<int>(args.size());
    for (int from = 0; from <= n;) {
        int to = from;
        while (to < n && !isOp(args[to], ","))
            ++to;
        spans.emplace_back(from, to);
        from = to + 1;
    }
    return spans;
}

constexpr int kMaxCaseNesting = 200;
constexpr size_t kPerCall = 120; // arguments of one call (SQLite allows 127)

class Writer
{
public:
    Writer(const Source &src, QString &out, const std::function<void(const Token &)> &subquery,
           bool postgres = false)
        : src_(src), out_(out), subquery_(subquery), postgres_(postgres)
    {
    }

    // The tokens [from, to) of one level: expressions become calls, everything else is written as it stands.
    void sequence(const Tokens &ts, int from, int to)
    {
        for (int i = from; i < to;) {
            const Token &t = ts[i];
            if (isOp(t, "||")) src_.fail(QStringLiteral("the left operand of ||"), t.pos);
            if (!isSign(t) && primaryEnd(ts, i, to) < 0) {
                write(t);
                ++i;
                continue;
            }
            // An operand alone (most are) is written as it stands, with nothing to keep.
            const Operand first = operand(ts, i, to, t, false);
            const int opAt = nextSignificant(ts, first.to);
            if (opAt >= to || !binaryOperator(ts[opAt])) {
                writeOperand(ts, first);
                i = first.to;
                continue;
            }
            Expression e;
            const int next = climb(ts, i, to, kSums, t, false, e);
            writeExpression(ts, e);
            i = next;
        }
    }

private:
    void write(const Token &t)
    {
        if (t.kind == Kind::Comment && t.text.startsWith(QLatin1String("--"))) {
            // A line comment ends its line, even where a pass took the blank after it away.
            out_ += t.text;
            out_ += QLatin1Char('\n');
            return;
        }
        if (postgres_ && writePostgresName(t)) return;
        if (postgres_ && t.kind == Kind::Param && src_.isDateParam(t.text)) {
            // A date parameter is a DATE wherever it stands (it travels as its text).
            out_ += QLatin1String("CAST(");
            out_ += t.text;
            out_ += QLatin1String(" AS timestamp)");
            return;
        }
        if (postgres_ && t.kind == Kind::String && t.pos < src_.text().size() &&
            src_.text().at(t.pos) != QLatin1Char('\'')) {
            // A DATE literal (the names pass left the day's stored text where its DATE keyword stood).
            out_ += QLatin1String("CAST(");
            out_ += t.text;
            out_ += QLatin1String(" AS timestamp(0))");
            return;
        }
        if (postgres_ && t.kind == Kind::Number && t.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            // NUMBER's range: 10^126 and beyond is none (the server's numeric would take it).
            out_ += QLatin1String("CAST(CAST(");
            out_ += t.text;
            out_ += QLatin1String(" AS korva.oracle_number) AS numeric)");
            return;
        }
        if (t.kind == Kind::Number && !postgres_) {
            const QString exact = exactText(t);
            out_ += exact.isEmpty() ? t.text : exact;
            return;
        }
        if (t.kind == Kind::Subquery) {
            subquery_(t);
            return;
        }
        if (t.kind != Kind::Group) {
            out_ += t.text;
            return;
        }
        out_ += QLatin1Char('(');
        sequence(t.sub, 0, static_cast<int>(t.sub.size()));
        out_ += QLatin1Char(')');
    }

    // A whole number past a 64-bit integer, or a number of 10^15 and beyond with decimals, which SQLite
    // would read as a double and lose digits of, as the exact decimal's text (quoted), which the
    // connection's functions read back as that number; empty for any other literal.
    static QString exactText(const Token &t)
    {
        // Up to 15 characters without an exponent, a literal is below 10^15 or a whole number.
        if (t.text.size() <= 15 && !t.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return QString();
        const auto n = OracleNumber::fromText(t.text.toStdString());
        static const OracleNumber kDoubleWholeDigits = OracleNumber::fromInt(1000000000000000);
        if (!n || (n->isWhole() ? n->toInt64().has_value() : n->abs().compare(kDoubleWholeDigits) < 0))
            return QString();
        return QLatin1Char('\'') + QString::fromStdString(n->toString()) + QLatin1Char('\'');
    }

    // One past the primary that begins at ts[at], or -1 when none begins there.
    int primaryEnd(const Tokens &ts, int at, int to) const
    {
        const Token &t = ts[at];
        switch (t.kind) {
        case Kind::String:
        case Kind::Number:
        case Kind::Param:
        case Kind::QuotedId:
        case Kind::Group:
        case Kind::Subquery:
            return at + 1;
        case Kind::Word:
            if (is(t, Kw::Case)) return caseEnd(ts, at, to) + 1;
            if (hasRole(t, kNoOperand)) return -1;
            [[fallthrough]];
        case Kind::Name: {
            const int next = nextSignificant(ts, at + 1);
            if (next >= to || ts[next].kind != Kind::Group) return at + 1; // a name
            // A call; an analytic one takes its OVER (...) with it, so that an operator after it applies
            // to the whole.
            const int over = nextSignificant(ts, next + 1);
            if (over < to && hasRole(ts[over], kWindow)) {
                const int window = nextSignificant(ts, over + 1);
                if (window < to && ts[window].kind == Kind::Group) return window + 1;
            }
            return next + 1;
        }
        default:
            return -1;
        }
    }

    int caseEnd(const Tokens &ts, int caseAt, int to) const
    {
        int depth = 0;
        for (int k = caseAt; k < to; ++k) {
            if (is(ts[k], Kw::Case))
                ++depth;
            else if (is(ts[k], Kw::End) && --depth == 0)
                return k;
        }
        src_.fail(QStringLiteral("a CASE without END"), ts[caseAt].pos);
    }

    // Signs, then a primary. When none is there, the message names the operand by the operator `after` (of
    // which it is the right operand, or the sign it begins with).
    Operand operand(const Tokens &ts, int at, int to, const Token &after, bool right) const
    {
        Operand n;
        n.from = at;
        while (at < to && isSign(ts[at]))
            at = nextSignificant(ts, at + 1);
        const int end = at < to ? primaryEnd(ts, at, to) : -1;
        if (end < 0)
            src_.fail((right ? QStringLiteral("the right operand of ") : QStringLiteral("the operand of ")) +
                          after.text,
                      after.pos);
        n.primary = at;
        n.to = end;
        return n;
    }

    // Precedence climbing: an operand, then each operator of rank minRank or above with its right side,
    // parsed at the next rank up; operators of one rank chain left to right. Returns one past the last token.
    int climb(const Tokens &ts, int at, int to, int minRank, const Token &after, bool right,
              Expression &e) const
    {
        if (minRank == kProducts) e.terms.push_back(Term{static_cast<int>(e.operands.size()), 0});
        int next;
        if (minRank < kProducts) {
            next = climb(ts, at, to, minRank + 1, after, right, e);
        } else {
            e.operands.push_back(operand(ts, at, to, after, right));
            next = e.operands.back().to;
        }
        while (true) {
            const int opAt = nextSignificant(ts, next);
            const BinaryOperator *op = opAt < to ? binaryOperator(ts[opAt]) : nullptr;
            if (!op || op->rank != minRank) break;
            const int rightAt = nextSignificant(ts, opAt + 1);
            if (rightAt >= to)
                src_.fail(QStringLiteral("the right operand of ") + ts[opAt].text, ts[opAt].pos);
            e.operators.push_back(opAt);
            if (minRank < kProducts) {
                next = climb(ts, rightAt, to, minRank + 1, ts[opAt], true, e);
            } else {
                e.operands.push_back(operand(ts, rightAt, to, ts[opAt], true));
                next = e.operands.back().to;
            }
        }
        if (minRank == kProducts)
            e.terms.back().count = static_cast<int>(e.operands.size()) - e.terms.back().first;
        return next;
    }

    // The operator before operands[k] (k > 0).
    static const BinaryOperator &operatorBefore(const Tokens &ts, const Expression &e, int k)
    {
        return *binaryOperator(ts[e.operators[k - 1]]);
    }

    void writeExpression(const Tokens &ts, const Expression &e)
    {
        if (postgres_) {
            writePostgresExpression(ts, e);
            return;
        }
        if (e.terms.size() == 1) {
            writeTerm(ts, e, e.terms[0]);
            return;
        }
        const bool onlyConcat = std::all_of(e.terms.begin() + 1, e.terms.end(), [&](const Term &t) {
            return isOp(ts[e.operators[t.first - 1]], "||");
        });
        if (onlyConcat) {
            // Oracle's text of each operand (nulls skipped, numbers as .5); an empty result is null.
            out_ += QLatin1String("nullif(");
            for (size_t k = 0; k < e.terms.size(); ++k) {
                if (k > 0) out_ += QLatin1String(" || ");
                out_ += QLatin1String("korva_text(");
                writeTerm(ts, e, e.terms[k]);
                out_ += QLatin1Char(')');
            }
            out_ += QLatin1String(", '')");
            return;
        }
        writeCall("korva_arith", e.terms.size(), [&](size_t k) {
            if (k % 2 == 0)
                writeTerm(ts, e, e.terms[k / 2]);
            else
                out_ += QLatin1String(operatorBefore(ts, e, e.terms[k / 2 + 1].first).code);
        });
    }

    void writeTerm(const Tokens &ts, const Expression &e, const Term &t)
    {
        if (postgres_) {
            writePostgresTerm(ts, e, t);
            return;
        }
        if (t.count == 1) {
            writeOperand(ts, e.operands[t.first]);
            return;
        }
        writeCall("korva_mul", t.count, [&](size_t k) {
            if (k % 2 == 0)
                writeOperand(ts, e.operands[t.first + k / 2]);
            else
                out_ += QLatin1String(operatorBefore(ts, e, t.first + static_cast<int>(k / 2) + 1).code);
        });
    }

    // A minus sign is Oracle's: of a number an exact negation, of text that is no number ORA-01722, of a date
    // ORA-00932 (SQLite's would give 0 for 'abc' and a double for an exact decimal). A plus sign stays
    // SQLite's, which only takes a column's affinity off (the outer joins rely on it); a number literal keeps
    // its signs.
    void writeOperand(const Tokens &ts, const Operand &n)
    {
        if (postgres_) {
            const int negations = writePostgresSigns(ts, n);
            writePrimary(ts, n);
            out_ += QString(negations, QLatin1Char(')'));
            return;
        }
        // (An exact decimal's text is negated as a value, to keep its digits.)
        const bool literal = ts[n.primary].kind == Kind::Number && exactText(ts[n.primary]).isEmpty();
        int negations = 0;
        for (int k = n.from; k < n.primary; ++k) {
            if (literal || !isOp(ts[k], "-")) {
                write(ts[k]);
            } else if (!insignificant(ts[k])) {
                out_ += QLatin1String("korva_arith(0, -1, ");
                ++negations;
            }
        }
        writePrimary(ts, n);
        for (; negations > 0; --negations)
            out_ += QLatin1Char(')');
    }

    // PostgreSQL: an operand's signs, a minus as Oracle's (korva.-: of text a number, of a DATE ORA-00932),
    // a plus doing nothing there. Returns the parentheses to close after the primary.
    int writePostgresSigns(const Tokens &ts, const Operand &n)
    {
        int negations = 0;
        for (int k = n.from; k < n.primary; ++k) {
            if (isOp(ts[k], "-")) {
                out_ += QLatin1String("(OPERATOR(korva.-) ");
                ++negations;
            } else if (!isOp(ts[k], "+")) {
                write(ts[k]);
            }
        }
        return negations;
    }

    void writePrimary(const Tokens &ts, const Operand &n)
    {
        const bool call = n.to > n.primary + 1 && ts[n.to - 1].kind == Kind::Group;
        if (postgres_ && call && is(ts[n.primary], Kw::Decode)) {
            writePostgresDecode(ts[n.primary], ts[n.to - 1].sub);
            return;
        }
        if (postgres_ && call && ts[n.primary].kind == Kind::Word &&
            ts[n.primary].text == QLatin1String("korva_keep")) {
            writePostgresKeep(ts[n.primary], ts[n.to - 1].sub);
            return;
        }
        if (postgres_ && call && ts[n.primary].kind == Kind::Word &&
            ts[n.primary].text.compare(QLatin1String("NVL"), Qt::CaseInsensitive) == 0) {
            out_ += QLatin1String("COALESCE");
            for (int k = n.primary + 1; k < n.to; ++k)
                write(ts[k]);
            return;
        }
        if (postgres_ && call && ts[n.primary].kind == Kind::Word && writePostgresCall(ts, n)) return;
        if (is(ts[n.primary], Kw::Decode) && call) {
            for (int k = n.primary; k < n.to - 1; ++k)
                write(ts[k]);
            writeDecodeArguments(ts[n.to - 1].sub);
            return;
        }
        if (!is(ts[n.primary], Kw::Case)) {
            for (int k = n.primary; k < n.to; ++k)
                write(ts[k]);
            return;
        }
        if (++caseNesting_ > kMaxCaseNesting)
            src_.fail(QStringLiteral("CASE nested deeper than %1").arg(kMaxCaseNesting), ts[n.primary].pos);
        out_ += ts[n.primary].text;
        sequence(ts, n.primary + 1, n.to - 1);
        out_ += ts[n.to - 1].text;
        --caseNesting_;
    }

    // Whether the tokens [from, to) are an expression whose type is text: a text literal as written (a DATE
    // literal, which the names pass left as the day's stored text at the position of its DATE keyword, is
    // none), a chain whose last operator is ||, or a call of a function whose result is text.
    bool isTextExpression(const Tokens &ts, int from, int to) const
    {
        const int at = nextSignificant(ts, from);
        if (at >= to || (!isSign(ts[at]) && primaryEnd(ts, at, to) < 0)) return false;
        Expression e;
        const int end = climb(ts, at, to, kSums, ts[at], false, e);
        if (nextSignificant(ts, end) < to) return false;
        if (e.terms.size() > 1) return isOp(ts[e.operators[e.terms.back().first - 1]], "||");
        if (e.terms[0].count != 1) return false;
        const Operand &n = e.operands[e.terms[0].first];
        if (n.from != n.primary) return false;
        const Token &t = ts[n.primary];
        if (t.kind == Kind::String)
            return n.to == n.primary + 1 && t.pos < src_.text().size() &&
                   src_.text().at(t.pos) == QLatin1Char('\'');
        return isTextFunction(t) && n.to > n.primary + 1;
    }

    // DECODE's arguments, each one whose type is text marked as text (korva_literal): DECODE compares as
    // DATEs when its first search value is one, and a date-shaped text is none.
    void writeDecodeArguments(const Tokens &args)
    {
        out_ += QLatin1Char('(');
        const int n = static_cast<int>(args.size());
        for (const auto &[from, to] : argumentSpans(args)) {
            if (isTextExpression(args, from, to)) {
                const int at = nextSignificant(args, from);
                const int last = prevSignificant(args, to - 1);
                sequence(args, from, at);
                out_ += QLatin1String("korva_literal(");
                sequence(args, at, last + 1);
                out_ += QLatin1Char(')');
                sequence(args, last + 1, to);
            } else {
                sequence(args, from, to);
            }
            if (to < n) write(args[to]);
        }
        out_ += QLatin1Char(')');
    }

    // fn(a, code, b, code, c, ...) over the operands, writeItem(k) writing item k (the operands at even k,
    // the codes between). A longer chain than one call takes (SQLite nests calls only some 30 deep) goes
    // packed as a shallow tree: fn_packed(korva_packs(korva_pack(a, code, b, ...), ...)), the function
    // reading the operands in order.
    template <typename WriteItem> void writeCall(const char *function, size_t operands, WriteItem &&writeItem)
    {
        const size_t items = operands * 2 - 1;
        const auto writeItems = [&](size_t from, size_t to) {
            for (size_t k = from; k < to; ++k) {
                if (k > from) out_ += QLatin1String(", ");
                writeItem(k);
            }
        };
        out_ += QLatin1String(function);
        if (items <= kPerCall) {
            out_ += QLatin1Char('(');
            writeItems(0, items);
            out_ += QLatin1Char(')');
            return;
        }
        size_t cover = kPerCall; // items under one call of the top level
        int level = 0;
        while (cover < items)
            cover *= kPerCall, ++level;
        // korva_pack over up to kPerCall items at level 0; korva_packs over up to kPerCall packs above it.
        const std::function<void(int, size_t, size_t)> packs = [&](int lvl, size_t first, size_t childCover) {
            if (lvl == 0) {
                out_ += QLatin1String("korva_pack(");
                writeItems(first, std::min(items, first + kPerCall));
                out_ += QLatin1Char(')');
                return;
            }
            out_ += QLatin1String("korva_packs(");
            for (size_t k = 0, at = first; k < kPerCall && at < items; ++k, at += childCover) {
                if (k > 0) out_ += QLatin1String(", ");
                packs(lvl - 1, at, childCover / kPerCall);
            }
            out_ += QLatin1Char(')');
        };
        out_ += QLatin1String("_packed(");
        packs(level, 0, cover / kPerCall);
        out_ += QLatin1Char(')');
    }

    // PostgreSQL: each operator as Oracle's, OPERATOR(korva.+) and the others (the server's schema), which
    // type NUMBER, DATE and text as Oracle does. Those all rank alike there, left to right, as + - and ||
    // do in Oracle; a term of * and / goes in parentheses.
    void writePostgresExpression(const Tokens &ts, const Expression &e)
    {
        for (size_t k = 0; k < e.terms.size(); ++k) {
            if (k > 0) writePostgresOperator(ts[e.operators[e.terms[k].first - 1]]);
            const bool parenthesis = e.terms.size() > 1 && e.terms[k].count > 1;
            if (parenthesis) out_ += QLatin1Char('(');
            writePostgresTerm(ts, e, e.terms[k]);
            if (parenthesis) out_ += QLatin1Char(')');
        }
    }

    void writePostgresOperator(const Token &op)
    {
        out_ += QLatin1String(" OPERATOR(korva.");
        out_ += op.text;
        out_ += QLatin1String(") ");
    }

    void writePostgresTerm(const Tokens &ts, const Expression &e, const Term &t)
    {
        for (int k = 0; k < t.count; ++k) {
            if (k > 0) writePostgresOperator(ts[e.operators[t.first + k - 1]]);
            // A text literal or a parameter is text to Oracle's operators (the server would take it for
            // the other operand's type); a parameter that holds a date is a DATE (write() casts it).
            const Operand &n = e.operands[t.first + k];
            const Token &p = ts[n.primary];
            const bool text =
                n.to == n.primary + 1 && ((p.kind == Kind::Param && !src_.isDateParam(p.text)) ||
                                          (p.kind == Kind::String && p.pos < src_.text().size() &&
                                           src_.text().at(p.pos) == QLatin1Char('\'')));
            if (!text) {
                writeOperand(ts, n);
                continue;
            }
            const int negations = writePostgresSigns(ts, n);
            out_ += QLatin1String("CAST(");
            write(p);
            out_ += QLatin1String(" AS text)");
            out_ += QString(negations, QLatin1Char(')'));
        }
    }

    // Oracle's functions whose server namesakes differ. A text function takes a number or a DATE as its
    // text (the server has no upper(bigint)): its first argument as korva.oracle_text(...); SUM and AVG take
    // a text as a number (korva.oracle_number). A text that comes out empty is NULL, as Oracle has no empty
    // text. SUBSTR, REPLACE and INSTR are the server schema's (korva.oracle_substr: a negative position
    // counts from the end, a length below 1 gives NULL; korva.oracle_replace: a null search changes nothing,
    // two arguments remove; korva.instr: orafce's, of any number of places). TRUNC and ROUND are the
    // schema's korva.trunc and korva.round, of a NUMBER, a DATE (orafce's) or a text read as a number.
    // Returns whether it wrote the call.
    bool writePostgresCall(const Tokens &ts, const Operand &operand)
    {
        const Token &name = ts[operand.primary];
        // The call's own parentheses; an OVER (...) after them stays as written.
        const int group = nextSignificant(ts, operand.primary + 1);
        if (group >= operand.to || ts[group].kind != Kind::Group) return false;
        const Tokens &args = ts[group].sub;
        if (name.text.compare(QLatin1String("NVL2"), Qt::CaseInsensitive) == 0) {
            const std::vector<Span> parts = argumentSpans(args);
            if (parts.size() != 3) src_.fail(QStringLiteral("NVL2 without 3 arguments"), name.pos);
            out_ += QLatin1String("(CASE WHEN (");
            sequence(args, parts[0].first, parts[0].second);
            out_ += QLatin1String(") IS NOT NULL THEN ");
            sequence(args, parts[1].first, parts[1].second);
            out_ += QLatin1String(" ELSE ");
            sequence(args, parts[2].first, parts[2].second);
            out_ += QLatin1String(" END)");
            for (int k = group + 1; k < operand.to; ++k)
                write(ts[k]);
            return true;
        }
        static const char *const text = "korva.oracle_text", *const number = "korva.oracle_number";
        static const struct {
            const char *name, *as, *first;
            bool emptyIsNull;
        } kCalls[] = {
            {"UPPER", nullptr, text, true},
            {"LOWER", nullptr, text, true},
            {"INITCAP", nullptr, text, true},
            {"LENGTH", nullptr, text, false},
            {"SUBSTR", "korva.oracle_substr", text, false},
            {"REPLACE", "korva.oracle_replace", text, false},
            {"INSTR", "korva.instr", text, false},
            {"TRIM", nullptr, nullptr, true},
            {"LTRIM", nullptr, text, true},
            {"RTRIM", nullptr, text, true},
            {"LPAD", nullptr, text, true},
            {"RPAD", nullptr, text, true},
            {"TRANSLATE", nullptr, text, true},
            {"TRUNC", "korva.trunc", nullptr, false},
            {"ROUND", "korva.round", nullptr, false},
            {"SUM", nullptr, number, false},
            {"AVG", nullptr, number, false},
            {"MOD", "korva.oracle_mod", nullptr, false},
        };
        const QString upper = name.text.toUpper();
        const auto *call = std::find_if(std::begin(kCalls), std::end(kCalls),
                                        [&](const auto &c) { return upper == QLatin1String(c.name); });
        if (call == std::end(kCalls)) return false;
        const int n = static_cast<int>(args.size());
        const int firstToken = nextSignificant(args, 0);
        // SUM(DISTINCT x), SUM(ALL x) and SUM(*) as written.
        const bool asWritten =
            firstToken < n && (is(args[firstToken], Kw::Distinct) || is(args[firstToken], Kw::All) ||
                               isOp(args[firstToken], "*"));
        if (call->emptyIsNull) out_ += QLatin1String("nullif(");
        out_ += call->as ? QString::fromLatin1(call->as) : name.text;
        out_ += QLatin1Char('(');
        if (call->first && !asWritten) {
            const int comma = argumentSpans(args).front().second;
            out_ += QLatin1String(call->first);
            out_ += QLatin1Char('(');
            sequence(args, 0, comma);
            out_ += QLatin1Char(')');
            sequence(args, comma, n);
        } else {
            sequence(args, 0, n);
        }
        out_ += QLatin1Char(')');
        if (call->emptyIsNull) out_ += QLatin1String(", '')");
        for (int k = group + 1; k < operand.to; ++k)
            write(ts[k]);
        return true;
    }

    // DECODE(x, s1, r1, ..., [d]) -> CASE, each search value matching as Oracle's DECODE does
    // (korva.decode_match: as the search value's type, null matching null).
    void writePostgresDecode(const Token &decode, const Tokens &args)
    {
        const std::vector<Span> parts = argumentSpans(args);
        if (parts.size() < 3) src_.fail(QStringLiteral("DECODE with fewer than 3 arguments"), decode.pos);
        out_ += QLatin1String("(CASE");
        size_t k = 1;
        for (; k + 1 < parts.size(); k += 2) {
            out_ += QLatin1String(" WHEN korva.decode_match(");
            sequence(args, parts[0].first, parts[0].second);
            out_ += QLatin1String(", ");
            sequence(args, parts[k].first, parts[k].second);
            out_ += QLatin1String(") THEN ");
            sequence(args, parts[k + 1].first, parts[k + 1].second);
        }
        if (k < parts.size()) {
            out_ += QLatin1String(" ELSE ");
            sequence(args, parts[k].first, parts[k].second);
        }
        out_ += QLatin1String(" END)");
    }

    // korva_keep(x, key, mode) (the KEEP pass's MIN / MAX KEEP (DENSE_RANK FIRST | LAST ORDER BY key)): the
    // first value of x in the order of the key (reversed for LAST), the rows of the kept rank's values of x
    // ordered so that MIN or MAX over them comes first, nulls last.
    void writePostgresKeep(const Token &keep, const Tokens &args)
    {
        const std::vector<Span> parts = argumentSpans(args);
        const int n = static_cast<int>(args.size());
        const int modeAt = parts.size() == 3 ? nextSignificant(args, parts[2].first) : n;
        if (modeAt >= n || args[modeAt].kind != Kind::Number)
            src_.fail(QStringLiteral("this KEEP clause on a PostgreSQL server"), keep.pos);
        const int mode = args[modeAt].text.toInt();
        bool descending = (mode & kKeepDescending) != 0, nullsFirst = (mode & kKeepNullsFirst) != 0;
        if (mode & kKeepLast) descending = !descending, nullsFirst = !nullsFirst;
        out_ += QLatin1String("(array_agg(");
        sequence(args, parts[0].first, parts[0].second);
        out_ += QLatin1String(" ORDER BY ");
        sequence(args, parts[1].first, parts[1].second);
        out_ += descending ? QLatin1String(" DESC") : QLatin1String(" ASC");
        out_ += nullsFirst ? QLatin1String(" NULLS FIRST, ") : QLatin1String(" NULLS LAST, ");
        sequence(args, parts[0].first, parts[0].second);
        out_ += (mode & kKeepMax) ? QLatin1String(" DESC NULLS LAST))[1]")
                                  : QLatin1String(" ASC NULLS LAST))[1]");
    }

    // The names the passes gave the embedded database's routines and tables, as the server has them:
    // korva_pkg_korva_get_empresa -> korva.pkg_korva_get_empresa, "korva_pec.carcaca" -> korva_pec.carcaca,
    // DUAL -> orafce's oracle.dual. Returns whether it wrote the token.
    bool writePostgresName(const Token &t)
    {
        if (t.kind == Kind::QuotedId && t.text.size() > 2 && t.text.contains(QLatin1Char('.'))) {
            const QString name = t.text.mid(1, t.text.size() - 2);
            const QString schema = name.section(QLatin1Char('.'), 0, 0).toUpper();
            if (OracleTranslator::schemas().contains(schema)) {
                out_ += name == QLatin1String("korva.korva_session") ? QStringLiteral("pg_temp.korva_session")
                                                                     : name;
                return true;
            }
            return false;
        }
        if (t.kind != Kind::Word) return false;
        if (t.text.compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0) {
            out_ += QLatin1String("oracle.dual");
            return true;
        }
        if (!t.text.startsWith(QLatin1String("korva_"))) return false;
        if (t.text == QLatin1String("korva_user")) {
            out_ += QLatin1String("korva.korva_user");
            return true;
        }
        // The longest schema the name begins with.
        QString best;
        for (const QString &schema : OracleTranslator::schemas()) {
            const QString prefix = schema.toLower() + QLatin1Char('_');
            if (t.text.startsWith(prefix) && prefix.size() > best.size()) best = prefix;
        }
        if (best.isEmpty()) return false;
        out_ += best.left(best.size() - 1) + QLatin1Char('.') + t.text.mid(best.size());
        return true;
    }

    const Source &src_;
    QString &out_;
    const std::function<void(const Token &)> &subquery_;
    const bool postgres_ = false;
    int caseNesting_ = 0;
};

} // namespace

void writeExpressions(const Source &src, QString &out, const Tokens &ts,
                      const std::function<void(const Token &)> &subquery)
{
    Writer(src, out, subquery).sequence(ts, 0, static_cast<int>(ts.size()));
}

void writePostgresExpressions(const Source &src, QString &out, const Tokens &ts,
                              const std::function<void(const Token &)> &subquery)
{
    Writer(src, out, subquery, true).sequence(ts, 0, static_cast<int>(ts.size()));
}

} // namespace enterprise::oracle
