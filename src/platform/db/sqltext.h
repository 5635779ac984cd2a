#pragma once

#include <QString>
#include <QStringList>

namespace db
{

// A statement whose named or numbered parameters (:empresa, :1) were replaced by positional markers.
struct PositionalSql {
    QString text;            // with '?' in place of each parameter
    QStringList occurrences; // parameter name of each '?', in order (a name may repeat)
};

// Finds the parameters of a statement, skipping quoted texts, quoted identifiers and comments.
QStringList parameterNames(const QString &sql); // each name once, in order of first appearance
PositionalSql toPositional(const QString &sql);

// The first word of a statement in upper case, comments, blanks and opening parentheses skipped ("SELECT").
QString firstKeyword(const QString &sql);

// The first non-empty line of a statement, for error messages.
QString firstLine(const QString &sql);

} // namespace db
