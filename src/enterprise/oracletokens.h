#pragma once

// The Oracle statement as tokens, for the translator's passes: a parenthesis is a group token holding its
// content, so that a pass works one level at a time.

#include "enterprise/oracletranslator.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace enterprise::oracle
{

enum class Kind : std::uint8_t {
    Word,
    Name,
    QuotedId,
    String,
    Number,
    Param,
    Op,
    Comment,
    Space,
    Group,
    Subquery, // a query in parentheses, read into the statement tree: pos is its "(", text its number there
};

struct Token {
    Token() = default;
    Token(Kind k, QString t, int p = 0, std::vector<Token> s = {})
        : kind(k), pos(p), text(std::move(t)), sub(std::move(s))
    {
    }
    // Laid out small (56 bytes): a long statement is mostly tokens.
    Kind kind = Kind::Space;
    int pos = 0;            // offset in the original statement
    QString text;           // for Group: empty; for Name: the dotted text as written. Tokens read from the
                            // statement refer to its text (the Source outlives them) rather than copy it.
    std::vector<Token> sub; // Group content
};

using Tokens = std::vector<Token>;

// Positions in errors are reported as line and column of the original text.
class Source
{
public:
    // dateParams: the names of the parameters that hold dates (upper case, without the colon).
    explicit Source(const QString &text, const QStringList &dateParams = {})
        : text_(text), dateParams_(dateParams)
    {
    }
    [[noreturn]] void fail(const QString &construct, int pos) const
    {
        int line = 1, col = 1;
        for (int i = 0; i < pos && i < text_.size(); ++i) {
            if (text_[i] == QLatin1Char('\n'))
                ++line, col = 1;
            else
                ++col;
        }
        throw TranslateError(construct, line, col);
    }
    const QString &text() const { return text_; }
    // Whether the parameter token (":name") holds a date.
    bool isDateParam(const QString &param) const { return dateParams_.contains(param.mid(1).toUpper()); }

private:
    QString text_;
    QStringList dateParams_;
};

Tokens tokenize(const Source &src);
QString serialize(const Tokens &tokens);

bool insignificant(const Token &t); // blanks and comments
bool isOp(const Token &t, const char *o);
// The (+) of an outer join.
bool isPlusMarker(const Token &t);

int nextSignificant(const Tokens &ts, int i);
int prevSignificant(const Tokens &ts, int i);

Token word(const QString &text);
// Ready SQL as tokens (" LEFT JOIN ", " NULLS LAST"), placed at `pos` of the original statement.
Tokens sqlTokens(const QString &text, int pos = 0);
Token space();
Tokens trimmed(Tokens ts);
Tokens slice(const Tokens &ts, int from, int to);
// The parts between the tokens that isSeparator accepts.
std::vector<Tokens> splitTop(const Tokens &ts, const std::function<bool(const Tokens &, int)> &isSeparator);

} // namespace enterprise::oracle
