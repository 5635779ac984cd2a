#include "enterprise/oraclepasses.h"

#include "enterprise/oraclekeywords.h"

namespace enterprise::oracle
{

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
        else if (hasRole(t, kEndsSelectList)) // where a list of items stands: in a select list, or elsewhere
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
            if (alone)
                for (Token &a : sqlTokens(QStringLiteral(" AS \"%1\"").arg(oracleName), pos))
                    out.push_back(std::move(a));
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

} // namespace enterprise::oracle
