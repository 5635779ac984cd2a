/*
 * Finds parameter markers in SQL text without parsing the statement. One scanner walks the text
 * once, jumping over quoted parts and comments, and hands each marker's place and name to a
 * callback; parameterNames() collects the distinct names, while toPositional() rebuilds the text
 * around the markers. firstKeyword() and firstLine() read the text by themselves.
 */
#include "db/sqltext.h"

namespace db
{

namespace
{

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Calls onParam(start, length, name) for each parameter marker.
template <typename F> void scanParameters(const QString &sql, F onParam)
{
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                // A doubled quote stands for one quote inside the text, so 'it''s :x' is skipped
                // whole and yields no parameter.
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // On the closing quote, which the loop's own step then passes; an unclosed quote ends
            // the scan.
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(':')) {
            // Both colons are passed together. Otherwise the second one in x::date would make
            // "date" a parameter.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) { // "::" is no parameter
                ++i;
                continue;
            }
            // A colon right after a name character, as in a:b, starts no parameter.
            if (i > 0 && isNameChar(sql[i - 1])) continue;
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            if (j > i + 1) {
                onParam(i, j - i, sql.mid(i + 1, j - i - 1));
                // On the name's last character, since the loop steps once more.
                i = j - 1;
            }
        }
    }
}

} // namespace

QStringList parameterNames(const QString &sql)
{
    QStringList names;
    scanParameters(sql, [&](int, int, const QString &name) {
        // Names that differ only in case count as one, and the first spelling is kept. The return
        // leaves only the callback, so the scan goes on.
        for (const QString &known : names)
            if (known.compare(name, Qt::CaseInsensitive) == 0) return;
        names << name;
    });
    return names;
}

// For "a = :x or b = :x" the markers start at 4 and 14 with length 2: the text between them is
// copied as it is, giving "a = ? or b = ?" with x listed twice. The copy after the scan adds what
// follows the last marker.
PositionalSql toPositional(const QString &sql)
{
    PositionalSql out;
    int copied = 0;
    scanParameters(sql, [&](int start, int length, const QString &name) {
        out.text += QStringView(sql).mid(copied, start - copied);
        out.text += QLatin1Char('?');
        out.occurrences << name;
        copied = start + length;
    });
    out.text += QStringView(sql).mid(copied);
    return out;
}

QString firstKeyword(const QString &sql)
{
    int i = 0;
    const int n = static_cast<int>(sql.size());
    while (i < n) {
        if (sql[i].isSpace() || sql[i] == QLatin1Char('(')) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = static_cast<int>(sql.indexOf(QLatin1String("*/"), i + 2));
            // Past both closing characters, because this loop has no step of its own.
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
        ++j;
    return sql.mid(i, j - i).toUpper();
}

QString firstLine(const QString &sql)
{
    for (const QString &line : sql.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) return t;
    }
    return QString();
}

} // namespace db
