#pragma once

// The native types of the output sets' primitives on Windows (see outputfiles_platform.h).
#include <QString>
#include <QtGlobal>

namespace files::sys
{

using Native = void *; // a HANDLE
inline Native const kNoHandle = reinterpret_cast<void *>(qintptr(-1));
// CreateFileW fails with kNoHandle (INVALID_HANDLE_VALUE), CreateMutexW with null.
inline bool isHandle(Native h)
{
    return h != kNoHandle && h != nullptr;
}
using Error = unsigned long; // GetLastError

// A file as the file system knows it: its path with every link resolved, and, when it exists, its identity
// (volume and file index: two names of one file are one file).
struct Identity {
    QString path;
    bool exists = false;
    quint32 attributes = 0;
    quint32 volume = 0;
    quint64 index = 0;

    bool sameAs(const Identity &other) const
    {
        if (exists && other.exists) return volume == other.volume && index == other.index;
        return path.compare(other.path, Qt::CaseInsensitive) == 0;
    }
    QString folder() const;
    QString name() const;
};

// Nothing is held back: the console's events are handled on a thread of their own, which waits for a set
// being put in place.
struct QuietState {
};

} // namespace files::sys
