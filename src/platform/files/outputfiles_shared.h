#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <utility>
#include <vector>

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
QString isAFolder();
QString notARegularFile();
QString readOnlyFile();

// The name of the database whose companion (-wal, -shm, -journal) a name would be, or empty.
QString companionOf(const QString &name);

// The rules every platform's add() applies before anything is staged, written once over the platform's
// identities: Id has exists and sameAs() (two names of one file are one file); identify(name) resolves a name
// the platform's way and throws where the name can be no file (its folder missing); pathOf(id) is the name
// with every link resolved, the one SQLite names the companions after.
template <class Id> struct ProtectedFiles {
    std::vector<Id> files;     // the databases and their companions, by every name SQLite may give them
    std::vector<Id> databases; // the databases themselves: their other names' companions are theirs too
};

template <class Id, class Identify, class PathOf>
void protectDatabase(ProtectedFiles<Id> &p, const QString &path, Identify identify, PathOf pathOf)
{
    if (path.isEmpty()) return;
    QStringList names = {path};
    try {
        names << pathOf(identify(path));
    } catch (const std::runtime_error &) {
    }
    for (const QString &name : names)
        for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
            try {
                p.files.push_back(identify(name + QLatin1String(suffix)));
            } catch (const std::runtime_error &) {
                continue; // a database without a folder is no file an output could be
            }
            if (!*suffix && p.files.back().exists) p.databases.push_back(p.files.back());
        }
}

// Refuses an empty name, the database or one of its companions (also by another name of the database: a
// companion of a hard link would be the open database's once a writer opens it by that name), and a file an
// output added before already is (earlier: the targets added before, with their identities).
template <class Id, class Identify, class PathOf>
void refuseUnwritable(const QString &target, const Id &id, const ProtectedFiles<Id> &p,
                      const std::vector<std::pair<QString, const Id *>> &earlier, Identify identify,
                      PathOf pathOf)
{
    for (const Id &f : p.files)
        if (id.sameAs(f)) refuse(isTheDatabase(target));
    for (const QString &name : {QFileInfo(target).absoluteFilePath(), pathOf(id)}) {
        const QString database = companionOf(name);
        if (database.isEmpty()) continue;
        Id named;
        try {
            named = identify(database);
        } catch (const std::runtime_error &) {
            continue; // no such folder: no companion of anything
        }
        for (const Id &d : p.databases)
            if (named.exists && named.sameAs(d)) refuse(isTheDatabase(target));
    }
    for (const auto &[other, otherId] : earlier)
        if (id.sameAs(*otherId)) refuse(namedTwice(target, other));
}

// Called by a commit between putting its first and its second file in place, when set (tests only).
extern void (*gBetweenRenamesForTests)();

} // namespace files
