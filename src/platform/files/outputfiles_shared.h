#pragma once

#include <QString>
#include <QStringList>

// Between outputfiles.cpp and the platform's output-set file: what both platforms' sets share, written once.
namespace files
{

// The files OutputSet::protectInEverySet named so far, for a new set to protect.
QStringList pathsProtectedInEverySet();

// A staging folder's name begins so; a run's own holds the marker file, written right after the folder is
// made, whose text names the folder itself (its volume and file number), so that neither a folder of the
// user's named alike nor a copy of a staging folder passes for one.
inline constexpr char kStagingPrefix[] = ".korva-";
inline constexpr char kMarker[] = ".korva-run";
// Inside a staging folder: the file a commit replaces, kept until every new file is in place.
inline constexpr char kPreviousPrefix[] = ".previous-";
QByteArray markerText(quint64 volume, quint64 file);

// How long a run waits for a folder's turn before it says what it waits for, and the line it says.
inline constexpr int kSayWaitAfterMs = 2000;
QString waitingForFolder(const QString &folder);

// The messages, for the person who named the file.
[[noreturn]] void refuse(const QString &text);
QString cannotWrite(const QString &target, const QString &why);
QString isTheDatabase(const QString &target);
QString namedTwice(const QString &target, const QString &first);
QString noName();
QString tooManyStaged(int most);

// The name of the database whose companion (-wal, -shm, -journal) a name would be, or empty.
QString companionOf(const QString &name);

// Called by a commit between putting its first and its second file in place, when set (tests only).
extern void (*gBetweenRenamesForTests)();

} // namespace files
