#pragma once

// The native types of the output sets' primitives on POSIX (see outputfiles_platform.h).
#include <QByteArray>
#include <QString>

#include <signal.h>
#include <sys/stat.h>

namespace files::sys
{

using Native = int; // a descriptor
inline constexpr Native kNoHandle = -1;
// Descriptor 0 is one too (a night job may run with its standard input closed).
inline bool isHandle(Native h)
{
    return h >= 0;
}
using Error = int; // errno

// A file as the file system knows it: its path with every link resolved, and, when it exists, its identity.
struct Identity {
    QByteArray path;
    bool exists = false;
    struct stat status {
    };

    bool sameAs(const Identity &other) const
    {
        if (exists && other.exists)
            return status.st_dev == other.status.st_dev && status.st_ino == other.status.st_ino;
        return path == other.path;
    }
    QString folder() const;
    QString name() const;
};

// What a Quiet holds back and gives back.
struct QuietState {
    sigset_t previous;
};

} // namespace files::sys
