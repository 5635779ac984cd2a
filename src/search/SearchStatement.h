#pragma once

#include <QString>
#include <QStringList>

// The statement editing shared by the search dialogs: the caller's statement wrapped as a derived table, a
// filter line after the filter marker and a sort line after the sort marker. Column names enter the text only
// as double-quoted identifiers; the word always travels as a bound parameter.
namespace search
{

extern const QString kWhereMarker;   // "/* Clausula WHERE */"
extern const QString kOrderByMarker; // "/* Clausula ORDER BY */"
extern const QString kWordParam;     // the parameter of the filter line

enum class CaseOption { Upper, Lower, Identical };

QString quoteIdentifier(const QString &name);
// Maps only the 26 unaccented Latin letters.
QString asciiUpper(const QString &text);
QString asciiLower(const QString &text);
// Leading and trailing blanks and control characters removed.
QString trimWord(const QString &word);

struct Predicate {
    QString comparison; // "LIKE :pesquisa", "= :pesquisa" ...
    QString value;      // the bound text
};
Predicate Predicado(const QString &operador, const QString &valor);

QStringList searchStatement(const QString &sql, const QString &orderField = {});

struct Filter {
    QStringList lines;
    QString value;
};
// Replaces the filter line: WHERE, the column expression of the case option, the comparison.
Filter withFilter(const QStringList &lines, const QString &column, CaseOption option, const QString &operador,
                  const QString &word);
// Replaces the sort line by an ascending sort on the column.
QStringList withSort(const QStringList &lines, const QString &column);

} // namespace search
