#include "enterprise/oraclearithmetic.h"

#include <algorithm>

namespace enterprise::oracle
{

namespace
{

bool isOperatorWord(const Token &word);

// Operand spans: a primary is a literal, parameter, name, (function) call, parenthesis or CASE.

int primaryEndFrom(const Tokens &ts, int i) // i: first token of the primary; returns one past its end
{
    const int n = static_cast<int>(ts.size());
    if (i >= n) return -1;
    if (isWord(ts[i], "CASE")) {
        int depth = 0;
        for (int k = i; k < n; ++k) {
            if (isWord(ts[k], "CASE"))
                ++depth;
            else if (isWord(ts[k], "END") && --depth == 0)
                return k + 1;
        }
        return -1;
    }
    if (ts[i].kind == Kind::Word || ts[i].kind == Kind::Name || ts[i].kind == Kind::QuotedId) {
        const int next = nextSignificant(ts, i + 1);
        if (next < n && ts[next].kind == Kind::Group && ts[i].kind != Kind::QuotedId) return next + 1;
        return i + 1;
    }
    if (ts[i].kind == Kind::Group || ts[i].kind == Kind::String || ts[i].kind == Kind::Number ||
        ts[i].kind == Kind::Param)
        return i + 1;
    return -1;
}

int primaryStartFrom(const Tokens &ts, int last) // last: last token of the primary; returns its first
{
    if (last < 0) return -1;
    if (isWord(ts[last], "END")) {
        int depth = 0;
        for (int k = last; k >= 0; --k) {
            if (isWord(ts[k], "END"))
                ++depth;
            else if (isWord(ts[k], "CASE") && --depth == 0)
                return k;
        }
        return -1;
    }
    if (ts[last].kind == Kind::Group) {
        const int prev = prevSignificant(ts, last - 1);
        // A word before a parenthesis makes a call, unless it is an operator or clause word (`like ('a')`,
        // `between (1)`): the same list that decides where an operand ends.
        if (prev >= 0 && (ts[prev].kind == Kind::Word || ts[prev].kind == Kind::Name) &&
            !isOperatorWord(ts[prev]))
            return prev;
        return last;
    }
    if (ts[last].kind == Kind::Word || ts[last].kind == Kind::Name || ts[last].kind == Kind::QuotedId ||
        ts[last].kind == Kind::String || ts[last].kind == Kind::Number || ts[last].kind == Kind::Param)
        return last;
    return -1;
}

bool isSign(const Token &t)
{
    return isOp(t, "-") || isOp(t, "+");
}
bool isFactorOp(const Token &t)
{
    return isOp(t, "*") || isOp(t, "/");
}

// Words that end an operand on their left (`select -5 || 'a'`: the minus is a sign, not a subtraction).
bool isOperatorWord(const Token &word)
{
    if (word.kind != Kind::Word) return false;
    // Words built by the passes carry their blanks (" ON ", " AND ").
    const Token t{Kind::Word, word.text.trimmed(), word.pos, {}};
    static const char *const words[] = {"SELECT", "AND",      "OR",  "NOT", "WHEN", "THEN",    "ELSE",
                                        "CASE",   "IN",       "IS",  "AS",  "LIKE", "BETWEEN", "ESCAPE",
                                        "ON",     "DISTINCT", "ALL", "BY",  "PRIOR"};
    if (isClauseWord(t)) return true;
    for (const char *w : words)
        if (isWord(t, w)) return true;
    return false;
}

// True when ts[at] ends an operand, so that a + or - after it is binary.
bool endsOperand(const Tokens &ts, int at)
{
    return at >= 0 && !isOperatorWord(ts[at]) && primaryStartFrom(ts, at) >= 0;
}

// The first token of the term (a product of signed primaries) that ends at ts[last], or -1.
int termStart(const Tokens &ts, int last)
{
    int start = primaryStartFrom(ts, last);
    while (start >= 0) {
        const int op = prevSignificant(ts, start - 1);
        if (op < 0 || !(isSign(ts[op]) || isFactorOp(ts[op]))) return start;
        const int before = prevSignificant(ts, op - 1);
        if (isSign(ts[op])) {
            if (endsOperand(ts, before)) return start; // a binary + or -: the term begins after it
            start = op;                                // a sign belongs to the term
            continue;
        }
        if (!endsOperand(ts, before)) return -1;
        start = primaryStartFrom(ts, before);
    }
    return start;
}

} // namespace

int concatRightEnd(const Tokens &ts, int first)
{
    const int n = static_cast<int>(ts.size());
    const auto signedPrimaryEnd = [&](int at) {
        while (at < n && isSign(ts[at]))
            at = nextSignificant(ts, at + 1);
        return primaryEndFrom(ts, at);
    };
    int stop = signedPrimaryEnd(first);
    while (stop >= 0) {
        const int op = nextSignificant(ts, stop);
        if (op >= n || !isFactorOp(ts[op])) break;
        stop = signedPrimaryEnd(nextSignificant(ts, op + 1));
    }
    return stop;
}

namespace
{

// A chain of operators of one rank, a op b op c, becomes one call fn(a, code, b, code, c), left to right, the
// code naming the operator (1 + or *, -1 - or /, 0 ||).
struct Chain {
    bool (*isOperator)(const Token &);
    const char *(*code)(const Token &op);
    const char *function;
    int (*leftStart)(const Tokens &out, int leftLast);   // first token of the left operand, or -1
    int (*rightEnd)(const Tokens &ts, int first, int n); // one past the right operand, or -1
};

bool startsOperand(const Tokens &ts, int at, int n)
{
    return at < n && (!isOperatorWord(ts[at]) || isWord(ts[at], "CASE"));
}

Tokens moved(Tokens &ts, int from, int to)
{
    return Tokens(std::make_move_iterator(ts.begin() + from), std::make_move_iterator(ts.begin() + to));
}

// a || b || c  ->  nullif(korva_text(a) || korva_text(b) || korva_text(c), ''): a chain of || alone stays
// SQLite's operator over Oracle's text of each operand (nulls skipped, numbers as .5); an empty result is
// null.
Tokens concatenation(std::vector<Tokens> &operands)
{
    Tokens inner;
    for (size_t k = 0; k < operands.size(); ++k) {
        if (k > 0) inner.push_back(Token{Kind::Op, QStringLiteral(" || "), 0, {}});
        inner.push_back(word(QStringLiteral("korva_text")));
        inner.push_back(Token{Kind::Group, QString(), 0, std::move(operands[k])});
    }
    inner.push_back(Token{Kind::Op, QStringLiteral(", "), 0, {}});
    inner.push_back(Token{Kind::String, QStringLiteral("''"), 0, {}});
    Tokens call;
    call.push_back(word(QStringLiteral("nullif")));
    call.push_back(Token{Kind::Group, QString(), 0, std::move(inner)});
    return call;
}

Tokens call(const QString &function, Tokens args)
{
    Tokens c;
    c.push_back(word(function));
    c.push_back(Token{Kind::Group, QString(), 0, std::move(args)});
    return c;
}

// fn(a, code, b, code, c, ...). A longer chain than one call takes (SQLite allows 127 arguments, and nests
// calls only some 30 deep) goes packed as a shallow tree: fn_packed(korva_packs(korva_pack(a, code, b, ...),
// ...)), the function reading the operands in order.
Tokens flatCall(const char *function, std::vector<Tokens> &operands, const std::vector<Token> &codes)
{
    constexpr size_t kPerCall = 120; // arguments
    std::vector<Tokens> items;       // a, code, b, code, c ...
    items.reserve(operands.size() * 2);
    for (size_t k = 0; k < operands.size(); ++k) {
        if (k > 0) items.push_back(Tokens{codes[k - 1]});
        items.push_back(std::move(operands[k]));
    }
    const auto joined = [](std::vector<Tokens> &list, size_t from, size_t to) {
        Tokens args;
        for (size_t k = from; k < to; ++k) {
            if (k > from) args.push_back(Token{Kind::Op, QStringLiteral(", "), 0, {}});
            for (Token &t : list[k])
                args.push_back(std::move(t));
        }
        return args;
    };
    const QString name = QString::fromLatin1(function);
    if (items.size() <= kPerCall) return call(name, joined(items, 0, items.size()));
    QString packer = QStringLiteral("korva_pack");
    while (items.size() > 1) {
        std::vector<Tokens> level;
        for (size_t from = 0; from < items.size(); from += kPerCall)
            level.push_back(call(packer, joined(items, from, std::min(items.size(), from + kPerCall))));
        items = std::move(level);
        packer = QStringLiteral("korva_packs");
    }
    return call(name + QStringLiteral("_packed"), std::move(items[0]));
}

// Each token is moved once, into a new list, so that long statements translate in linear time.
void translateChain(const Source &src, Tokens &ts, const Chain &chain)
{
    for (Token &t : ts)
        if (t.kind == Kind::Group) translateChain(src, t.sub, chain);
    if (std::none_of(ts.begin(), ts.end(), chain.isOperator)) return;
    Tokens out;
    out.reserve(ts.size());
    const int n = static_cast<int>(ts.size());
    for (int i = 0; i < n;) {
        const int leftLast =
            chain.isOperator(ts[i]) ? prevSignificant(out, static_cast<int>(out.size()) - 1) : -1;
        // A sign, or select *, count(*): no binary operator.
        if (!endsOperand(out, leftLast)) {
            if (isOp(ts[i], "||")) src.fail(QStringLiteral("the left operand of ||"), ts[i].pos);
            out.push_back(std::move(ts[i]));
            ++i;
            continue;
        }
        const int start = chain.leftStart(out, leftLast);
        if (start < 0) src.fail(QStringLiteral("the left operand of ") + ts[i].text, ts[i].pos);
        std::vector<Tokens> operands{moved(out, start, leftLast + 1)};
        std::vector<Token> codes;
        out.resize(start);
        bool onlyConcat = true;
        int op = i;
        int end = i;
        while (op < n && chain.isOperator(ts[op])) {
            const int first = nextSignificant(ts, op + 1);
            const int stop = chain.rightEnd(ts, first, n);
            if (stop < 0) src.fail(QStringLiteral("the right operand of ") + ts[op].text, ts[op].pos);
            onlyConcat = onlyConcat && isOp(ts[op], "||");
            codes.push_back(Token{Kind::Number, QString::fromLatin1(chain.code(ts[op])), ts[op].pos, {}});
            operands.push_back(moved(ts, first, stop));
            end = stop;
            op = nextSignificant(ts, stop);
        }
        for (Token &t : onlyConcat ? concatenation(operands) : flatCall(chain.function, operands, codes))
            out.push_back(std::move(t));
        i = end;
    }
    ts = std::move(out);
}

} // namespace

// a + b - c || d -> korva_arith(a, 1, b, -1, c, 0, d): Oracle ranks +, - and || alike, left to right. + and -
// act on numbers and dates (a date plus or minus days, the days between two dates), text that is no number is
// refused (ORA-01722) where SQLite would take it for 0; || joins Oracle's texts of its operands. An operand
// is a term (a product of signed primaries). A chain of || alone becomes SQLite's || over korva_text.
void translateArithmetic(const Source &src, Tokens &ts)
{
    static const Chain sums{[](const Token &t) { return isSign(t) || isOp(t, "||"); },
                            [](const Token &op) { return isOp(op, "||")  ? "0"
                                                         : isOp(op, "-") ? "-1"
                                                                         : "1"; },
                            "korva_arith", termStart,
                            [](const Tokens &ts, int first, int n) {
                                return startsOperand(ts, first, n) ? concatRightEnd(ts, first) : -1;
                            }};
    translateChain(src, ts, sums);
}

// a * b / c -> korva_mul(a, 1, b, -1, c): Oracle's numbers multiply and divide as exact decimals (SQLite
// would use doubles, and truncate a division of whole numbers), a division by zero is an error (SQLite gives
// NULL). Runs after the + and - pass, which leaves each product inside one argument; a factor is a signed
// primary.
void translateProducts(const Source &src, Tokens &ts)
{
    static const Chain products{isFactorOp, [](const Token &op) { return isOp(op, "/") ? "-1" : "1"; },
                                "korva_mul", primaryStartFrom,
                                [](const Tokens &ts, int first, int n) {
                                    int primary = first;
                                    while (primary < n && isSign(ts[primary]))
                                        primary = nextSignificant(ts, primary + 1);
                                    return startsOperand(ts, primary, n) ? primaryEndFrom(ts, primary) : -1;
                                }};
    translateChain(src, ts, products);
}

} // namespace enterprise::oracle
