/*
 * Reads SQL text into a tree of tokens and writes it back. tokenize keeps one list per open
 * parenthesis; a closing one folds the finished list into a Group, so parentheses are no tokens of
 * their own and serialize puts them back. Most token texts point into the Source, which must
 * outlive them; sqlTokens, whose source is temporary, gives its tokens copies. The small helpers
 * at the end are how the passes search, cut and split these lists.
 */
#include "enterprise/oracletokens.h"

namespace enterprise::oracle
{

namespace
{

bool isIdStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
// Digits, $ and # may continue a word but not begin one.
bool isIdChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The list outside all parentheses counts in the stack too, so 200 levels may be open at once and
// the 201st opening parenthesis is refused.
constexpr size_t kMaxNesting = 200;

} // namespace

Tokens tokenize(const Source &src)
{
    const QString &s = src.text();
    const int n = s.size();
    // Tokens go straight into the list of their parenthesis level.
    std::vector<Tokens> stack(1);
    // Positions of the open parentheses, one fewer than the lists in stack. A Group takes its
    // position from here, and so do the errors about missing parentheses.
    std::vector<int> opens;
    const auto emit = [&](Token t) {
        if (t.kind == Kind::Op && t.text == QLatin1String("(")) {
            // The passes recurse once per level; real statements stay far below this.
            if (stack.size() > kMaxNesting)
                src.fail(QStringLiteral("parentheses nested deeper than %1").arg(kMaxNesting), t.pos);
            stack.emplace_back();
            opens.push_back(t.pos);
        } else if (t.kind == Kind::Op && t.text == QLatin1String(")")) {
            if (stack.size() == 1) src.fail(QStringLiteral("an unbalanced ')'"), t.pos);
            // The finished list is moved out before its level is popped; after that, back() is the
            // enclosing level.
            Token g{Kind::Group, QString(), opens.back(), std::move(stack.back())};
            stack.pop_back();
            opens.pop_back();
            stack.back().push_back(std::move(g));
        } else {
            stack.back().push_back(std::move(t));
        }
    };
    // Blanks keep only what matters to the text around them (a line break ends a -- comment); shared texts
    // cost no allocation.
    static const QString blank = QStringLiteral(" "), lineBreak = QStringLiteral("\n");
    // Other texts refer to the statement's own (the Source outlives the tokens): no copy, no allocation.
    const auto piece = [&s](int from, int to) {
        return QString::fromRawData(s.constData() + from, to - from);
    };
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isNull()) src.fail(QStringLiteral("a NUL character"), start);
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            emit({Kind::Space,
                  QStringView(s).mid(start, i - start).contains(QLatin1Char('\n')) ? lineBreak : blank,
                  start,
                  {}});
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // Stops before the line break, which becomes the next Space token and so still ends
            // the comment when the tokens are written out.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            emit({Kind::Comment, piece(start, i), start, {}});
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) src.fail(QStringLiteral("an unterminated comment"), start);
            i = end + 2;
            emit({Kind::Comment, piece(start, i), start, {}});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            while (true) {
                if (i >= n)
                    src.fail(c == QLatin1Char('\'') ? QStringLiteral("an unterminated string")
                                                    : QStringLiteral("an unterminated quoted name"),
                             start);
                if (s[i] == c) {
                    // A doubled quote is part of the text: 'it''s' is a single String token, kept
                    // with its outer quotes and the doubled one.
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            emit({c == QLatin1Char('\'') ? Kind::String : Kind::QuotedId, piece(start, i), start, {}});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            // The letter belongs to the number only if a digit follows, directly or after a sign:
            // 1e5 is one token, while 1em is the number 1 and the word em.
            if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E')) && i + 1 < n &&
                (s[i + 1].isDigit() || ((s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-')) &&
                                        i + 2 < n && s[i + 2].isDigit()))) {
                i += 2;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            emit({Kind::Number, piece(start, i), start, {}});
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdChar(s[i + 1])) {
            // The look-ahead above keeps := out of this branch, so it is read as an operator.
            ++i;
            while (i < n && isIdChar(s[i]))
                ++i;
            emit({Kind::Param, piece(start, i), start, {}});
        } else if (isIdStart(c)) {
            // A dotted name: parts joined by '.' with no blanks (alias.column, schema.table,
            // package.routine).
            while (true) {
                while (i < n && isIdChar(s[i]))
                    ++i;
                if (i + 1 < n && s[i] == QLatin1Char('.') &&
                    (isIdStart(s[i + 1]) || s[i + 1] == QLatin1Char('*'))) {
                    ++i;
                    if (s[i] == QLatin1Char('*')) {
                        ++i;
                        break;
                    }
                    continue;
                }
                // A quoted last part, as in a."b", is taken into the name and ends it.
                if (i + 1 < n && s[i] == QLatin1Char('.') && s[i + 1] == QLatin1Char('"')) {
                    const int end = s.indexOf(QLatin1Char('"'), i + 2);
                    if (end < 0) src.fail(QStringLiteral("an unterminated quoted name"), i + 1);
                    i = end + 1;
                    break;
                }
                break;
            }
            const QString t = piece(start, i);
            // The dot alone tells the two kinds apart: a.b and a.* are a Name, a single part is a
            // Word.
            emit({t.contains(QLatin1Char('.')) ? Kind::Name : Kind::Word, t, start, {}});
        } else {
            static const char *const two[] = {"||", "<>", "!=", "<=", ">=", ":=", "=>", "**"};
            // Characters no other branch took are operators of one character, or two if the pair
            // is in the list. Parentheses arrive here too, and emit turns them into levels.
            int length = 1;
            for (const char *t : two)
                if (QStringView(s).mid(i, 2) == QLatin1String(t)) length = 2;
            i += length;
            emit({Kind::Op, piece(start, i), start, {}});
        }
    }
    // Reports the innermost parenthesis still open.
    if (stack.size() != 1) src.fail(QStringLiteral("an unbalanced '('"), opens.back());
    return std::move(stack[0]);
}

QString serialize(const Tokens &tokens)
{
    QString out;
    for (const Token &t : tokens)
        out += t.kind == Kind::Group ? QLatin1Char('(') + serialize(t.sub) + QLatin1Char(')') : t.text;
    return out;
}

bool insignificant(const Token &t)
{
    return t.kind == Kind::Space || t.kind == Kind::Comment;
}
bool isOp(const Token &t, const char *o)
{
    return t.kind == Kind::Op && t.text == QLatin1String(o);
}

// Returns the list's size when nothing significant follows, and an index already past the end
// unchanged, so callers test with >= and not with ==.
int nextSignificant(const Tokens &ts, int i)
{
    while (i < static_cast<int>(ts.size()) && insignificant(ts[i]))
        ++i;
    return i;
}
// Returns -1 when nothing significant stands before; a negative index comes back unchanged.
int prevSignificant(const Tokens &ts, int i)
{
    while (i >= 0 && insignificant(ts[i]))
        --i;
    return i;
}

Token word(const QString &text)
{
    return {Kind::Word, text, 0, {}};
}
Token space()
{
    return {Kind::Space, QStringLiteral(" "), 0, {}};
}

// Takes off blanks only; comments at the ends stay.
Tokens trimmed(Tokens ts)
{
    while (!ts.empty() && ts.front().kind == Kind::Space)
        ts.erase(ts.begin());
    while (!ts.empty() && ts.back().kind == Kind::Space)
        ts.pop_back();
    return ts;
}

// Blanks around the sign are allowed, so ( + ) is a marker as well.
bool isPlusMarker(const Token &t)
{
    if (t.kind != Kind::Group) return false;
    const Tokens in = trimmed(t.sub);
    return in.size() == 1 && isOp(in[0], "+");
}

// Copies from `from` up to but not including `to`; both must lie within the list.
Tokens slice(const Tokens &ts, int from, int to)
{
    return Tokens(ts.begin() + from, ts.begin() + to);
}

// Separators are dropped, and n of them give n + 1 parts, empty ones included. The test is called
// once for each token in order, so it may keep state between calls.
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

// All tokens, nested ones too, get `pos`, because positions within the fragment would mean nothing
// in the statement.
Tokens sqlTokens(const QString &text, int pos)
{
    const Source source(text);
    Tokens ts = tokenize(source);
    // Tokens refer to the text they were read from, which ends here: each keeps a copy of its own.
    const std::function<void(Tokens &)> own = [&](Tokens &list) {
        for (Token &t : list) {
            // Built from characters and length to force a real copy: plain assignment would go on
            // sharing the pointer into the source's text.
            t.text = QString(t.text.constData(), t.text.size());
            t.pos = pos;
            own(t.sub);
        }
    };
    own(ts);
    return ts;
}

} // namespace enterprise::oracle
