/*
 * Gives googletest text forms for Qt values; it finds the PrintTo overloads through the argument's
 * namespace, so they stay global like the Qt types.
 */
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable Qt strings in test failures instead of byte dumps.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '{';
    // The separator precedes every item but the first; an empty list prints {}.
    for (int i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QColor &c, std::ostream *os)
{
    *os << "rgb(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}
