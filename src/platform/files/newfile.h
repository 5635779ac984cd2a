#pragma once

#include <QString>

namespace files
{

// Files that must be new: made or put in place only where nothing is, never through a link. One
// implementation per platform.
struct NewFile {
    enum class Outcome { Done, Exists, Failed };
    Outcome outcome = Outcome::Failed;
    QString error; // the system's reason, when Failed
};

// Creates an empty file at path, readable and writable by its owner only; Exists when anything (a link,
// even a dangling one) is there.
NewFile createNew(const QString &path);

// Puts the file from at to, only when nothing is there (of two runs making the same file, one wins and the
// other gets Exists); from is gone once it is placed.
NewFile placeNew(const QString &from, const QString &to);

} // namespace files
