#include "enterprise/oraclepasses.h"

#include "enterprise/oraclekeywords.h"

namespace enterprise::oracle
{

namespace
{

// The pass's output: written over the tokens already read, in place, until a token becomes more tokens than
// it was; from there on a list of its own. A long statement then takes no second list of its size.
class Output
{
public:
    explicit Output(Tokens &input) : input_(input) {}

    // Before reading input[i]: the tokens up to it may be overwritten.
    void reading(int i) { free_ = i + 1; }
    void push(Token t)
    {
        if (own_.empty() && written_ < free_) {
            input_[written_++] = std::move(t);
            return;
        }
        if (own_.empty()) {
            own_.reserve(input_.size() + 8);
            own_.assign(std::make_move_iterator(input_.begin()),
                        std::make_move_iterator(input_.begin() + written_));
        }
        own_.push_back(std::move(t));
    }
    const Tokens &list() const { return own_.empty() ? input_ : own_; }
    int size() const { return own_.empty() ? written_ : static_cast<int>(own_.size()); }
    void finish()
    {
        if (own_.empty())
            input_.erase(input_.begin() + written_, input_.end());
        else
            input_ = std::move(own_);
    }

private:
    Tokens &input_;
    Tokens own_;
    int written_ = 0;
    int free_ = 0;
};

} // namespace

// Names the embedded database spells differently: package routines, schema-qualified tables, USER and
// SYSDATE (a select-list item alone keeps Oracle's column name), DATE literals, MINUS, ''. One pass, each
// token moved once, so that long statements translate in linear time.
void translateNames(Tokens &ts)
{
    Output out(ts);
    const int n = static_cast<int>(ts.size());
    bool inSelectList = false;
    for (int i = 0; i < n; ++i) {
        out.reading(i);
        Token t = std::move(ts[i]);
        if (isWord(t, "SELECT"))
            inSelectList = true;
        else if (hasRole(t, kEndsSelectList)) // where a list of items stands: in a select list, or elsewhere
            inSelectList = false;
        if (t.kind == Kind::Group) {
            translateNames(t.sub);
        } else if (t.kind == Kind::Name) {
            const QString routine = OracleTranslator::routineName(t.text);
            if (!routine.isEmpty()) {
                const int pos = t.pos;
                const int next = nextSignificant(ts, i + 1);
                out.push(Token{Kind::Word, routine, pos, {}});
                if (next >= n || ts[next].kind != Kind::Group)
                    out.push(Token{Kind::Group, QString(), pos, {}});
                continue;
            }
            const QStringList parts = t.text.split(QLatin1Char('.'));
            if (parts.size() == 2 && OracleTranslator::schemas().contains(parts[0].toUpper()))
                t = Token{Kind::QuotedId, QLatin1Char('"') + t.text.toLower() + QLatin1Char('"'), t.pos, {}};
        } else if (isWord(t, "USER") || isWord(t, "SYSDATE")) {
            const bool sysdate = isWord(t, "SYSDATE");
            // A whole item of a select list, without an alias: select SYSDATE from ..., select a, USER.
            const Tokens &written = out.list();
            const int prev = prevSignificant(written, out.size() - 1);
            const int next = nextSignificant(ts, i + 1);
            const bool endsItem = next >= n || isOp(ts[next], ",") || isWord(ts[next], "FROM");
            const bool alone = endsItem && prev >= 0 &&
                               (isWord(written[prev], "SELECT") || isWord(written[prev], "DISTINCT") ||
                                (isOp(written[prev], ",") && inSelectList));
            const int pos = t.pos;
            out.push(Token{Kind::Word,
                           sysdate ? QStringLiteral("korva_sysdate") : QStringLiteral("korva_user"),
                           pos,
                           {}});
            out.push(Token{Kind::Group, QString(), pos, {}});
            // The column keeps Oracle's name (SYSDATE, USER), not the function's.
            if (alone) {
                static const Tokens asSysdate = sqlTokens(QStringLiteral(" AS \"SYSDATE\"")),
                                    asUser = sqlTokens(QStringLiteral(" AS \"USER\""));
                for (Token a : sysdate ? asSysdate : asUser) {
                    a.pos = pos;
                    out.push(std::move(a));
                }
            }
            continue;
        } else if (isWord(t, "DATE") && nextSignificant(ts, i + 1) < n &&
                   ts[nextSignificant(ts, i + 1)].kind == Kind::String) {
            // DATE 'YYYY-MM-DD' (checked before): the stored form of that day.
            const int literal = nextSignificant(ts, i + 1);
            const QString day = ts[literal].text.mid(1, ts[literal].text.size() - 2);
            out.push(Token{Kind::String, QLatin1Char('\'') + day + QStringLiteral(" 00:00:00'"), t.pos, {}});
            i = literal;
            continue;
        } else if (isWord(t, "MINUS")) {
            t.text = QStringLiteral("EXCEPT");
        } else if (t.kind == Kind::String && t.text == QLatin1String("''")) {
            t = Token{Kind::Word, QStringLiteral("NULL"), t.pos, {}};
        }
        out.push(std::move(t));
    }
    out.finish();
}

} // namespace enterprise::oracle
