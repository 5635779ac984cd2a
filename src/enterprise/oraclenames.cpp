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
// SYSDATE, DATE literals, ''. One pass, each token moved once, so that long statements translate in linear
// time.
void translateNames(Tokens &ts)
{
    Output out(ts);
    const int n = static_cast<int>(ts.size());
    for (int i = 0; i < n; ++i) {
        out.reading(i);
        Token t = std::move(ts[i]);
        const Kw kw = keyword(t);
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
        } else if (kw == Kw::User || kw == Kw::Sysdate) {
            const int pos = t.pos;
            out.push(Token{Kind::Word,
                           kw == Kw::Sysdate ? QStringLiteral("korva_sysdate") : QStringLiteral("korva_user"),
                           pos,
                           {}});
            out.push(Token{Kind::Group, QString(), pos, {}});
            continue;
        } else if (kw == Kw::Date && nextSignificant(ts, i + 1) < n &&
                   ts[nextSignificant(ts, i + 1)].kind == Kind::String) {
            // DATE 'YYYY-MM-DD' (checked before): the stored form of that day.
            const int literal = nextSignificant(ts, i + 1);
            const QString day = ts[literal].text.mid(1, ts[literal].text.size() - 2);
            out.push(Token{Kind::String, QLatin1Char('\'') + day + QStringLiteral(" 00:00:00'"), t.pos, {}});
            i = literal;
            continue;
        } else if (t.kind == Kind::String && t.text == QLatin1String("''")) {
            t = Token{Kind::Word, QStringLiteral("NULL"), t.pos, {}};
        }
        out.push(std::move(t));
    }
    out.finish();
}

void translateNames(Statement &st)
{
    // A select item that is USER or SYSDATE alone keeps Oracle's column name (USER, SYSDATE), not the
    // function's.
    std::vector<std::pair<Tokens *, Kw>> alone;
    forEachBlock(st, [&](QueryBlock &b) {
        for (Tokens &item : b.selectList) {
            const int at = nextSignificant(item, 0);
            if (at < static_cast<int>(item.size()) &&
                nextSignificant(item, at + 1) >= static_cast<int>(item.size()) &&
                (is(item[at], Kw::User) || is(item[at], Kw::Sysdate)))
                alone.emplace_back(&item, keyword(item[at]));
        }
    });
    forEachTokens(st, [](Tokens &ts) { translateNames(ts); });
    static const Tokens asSysdate = sqlTokens(QStringLiteral(" AS \"SYSDATE\"")),
                        asUser = sqlTokens(QStringLiteral(" AS \"USER\""));
    for (const auto &[item, kw] : alone) {
        const int last = prevSignificant(*item, static_cast<int>(item->size()) - 1);
        Tokens as = kw == Kw::Sysdate ? asSysdate : asUser;
        for (Token &t : as)
            t.pos = (*item)[last].pos;
        item->insert(item->begin() + last + 1, std::make_move_iterator(as.begin()),
                     std::make_move_iterator(as.end()));
    }
    // Oracle's DELETE may leave out FROM.
    const int first = nextSignificant(st.dml, 0);
    if (first < static_cast<int>(st.dml.size()) && is(st.dml[first], Kw::Delete)) {
        const int next = nextSignificant(st.dml, first + 1);
        if (next < static_cast<int>(st.dml.size()) && !is(st.dml[next], Kw::From)) {
            Tokens from = sqlTokens(QStringLiteral(" FROM"), st.dml[first].pos);
            st.dml.insert(st.dml.begin() + first + 1, std::make_move_iterator(from.begin()),
                          std::make_move_iterator(from.end()));
        }
    }
}

} // namespace enterprise::oracle
