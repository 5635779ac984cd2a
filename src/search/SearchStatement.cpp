/*
 * Edits a SQL statement held as a list of lines, finding the places to change by marker comments
 * instead of parsing. searchStatement lays down the wrapper with both markers; withFilter and
 * withSort take the current lines and return a changed copy, so they can be repeated and applied
 * in either order. withFilter gets its comparison from Predicado, and its caller must bind the
 * returned value to kWordParam.
 */
#include "search/SearchStatement.h"

namespace search
{

const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderByMarker = QStringLiteral("/* Clausula ORDER BY */");
const QString kWordParam = QStringLiteral("pesquisa");

namespace
{

// Searches from the end, so that the wrapper's own marker is found before the same text inside the
// caller's SQL, which stands earlier. Returns -1 if no line has it.
int lastLineWith(const QStringList &lines, const QString &marker)
{
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (lines[i].contains(marker)) return i;
    return -1;
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString asciiLower(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() - 'A' + 'a');
    return out;
}

QString trimWord(const QString &word)
{
    int begin = 0, end = static_cast<int>(word.size());
    // A word of blanks only moves begin up to end, so the second loop does not run and the result
    // is empty.
    while (begin < end && word[begin].unicode() <= ' ')
        ++begin;
    while (end > begin && word[end - 1].unicode() <= ' ')
        --end;
    return word.mid(begin, end - begin);
}

// The wildcards go into the bound value, not the SQL: " AB " with "Iniciado" gives LIKE :pesquisa
// and AB%. An empty word with "Contendo" gives %%, which matches any text but not NULL.
Predicate Predicado(const QString &operador, const QString &valor)
{
    const QString word = trimWord(valor);
    const QString param = QLatin1Char(':') + kWordParam;
    if (operador == QLatin1String("Iniciado"))
        return {QStringLiteral("LIKE ") + param, word + QLatin1Char('%')};
    if (operador == QLatin1String("Finalizado"))
        return {QStringLiteral("LIKE ") + param, QLatin1Char('%') + word};
    if (operador == QLatin1String("Contendo"))
        return {QStringLiteral("LIKE ") + param, QLatin1Char('%') + word + QLatin1Char('%')};
    static const QStringList comparisons = {QStringLiteral("="), QStringLiteral("<"),  QStringLiteral("<="),
                                            QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<>")};
    // Only the operators of the list ever reach the statement.
    const QString op = comparisons.contains(operador) ? operador : QStringLiteral("=");
    return {op + QLatin1Char(' ') + param, word};
}

QStringList searchStatement(const QString &sql, const QString &orderField)
{
    QStringList lines{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), kWhereMarker,
                      kOrderByMarker};
    if (!orderField.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + quoteIdentifier(orderField.trimmed());
    return lines;
}

Filter withFilter(const QStringList &in, const QString &column, CaseOption option, const QString &operador,
                  const QString &word)
{
    QStringList lines = in;
    const int where = lastLineWith(lines, kWhereMarker);
    const int order = lastLineWith(lines, kOrderByMarker);
    int at = static_cast<int>(lines.size());
    if (where >= 0) {
        const int until = order > where ? order : static_cast<int>(lines.size());
        lines.erase(lines.begin() + where, lines.begin() + until);
        at = where;
    }
    QString expression = quoteIdentifier(column);
    QString mapped = word;
    // Column and word are brought to the same case, so that the comparison ignores case; Identical
    // leaves both as they are.
    if (option == CaseOption::Upper) {
        expression = QStringLiteral("UPPER(") + expression + QLatin1Char(')');
        mapped = asciiUpper(word);
    } else if (option == CaseOption::Lower) {
        expression = QStringLiteral("LOWER(") + expression + QLatin1Char(')');
        mapped = asciiLower(word);
    }
    const Predicate p = Predicado(operador, mapped);
    lines.insert(at, kWhereMarker);
    lines.insert(at + 1, QStringLiteral("WHERE ") + expression + QLatin1Char(' ') + p.comparison);
    return {lines, p.value};
}

QStringList withSort(const QStringList &in, const QString &column)
{
    QStringList lines = in;
    const int order = lastLineWith(lines, kOrderByMarker);
    // The sort is the last part, so everything from its marker on can go, including the caller's
    // first sort.
    if (order >= 0) lines.erase(lines.begin() + order, lines.end());
    lines << kOrderByMarker << QStringLiteral("ORDER BY ") + quoteIdentifier(column);
    return lines;
}

} // namespace search
