#pragma once

// The primitives an output set stands on, one implementation per platform (outputfiles_posix.cpp,
// outputfiles_windows.cpp); the set's algorithm (the checks, the staging folder and its marker, the commit
// with its undo, the clean-up of a killed run's folder) is written once over them in outputfiles.cpp.
//
// Every name below is relative to an open folder, reached by its handle and never by its path again once
// opened: POSIX works by descriptor (the *at calls); Windows holds each folder open without sharing deletion,
// so it cannot be renamed away or replaced by a junction while the handle lives, and names the files in it
// by the folder's path.
#include "files/outputfiles_shared.h"

#ifdef _WIN32
#include "files/outputfiles_windows.h"
#else
#include "files/outputfiles_posix.h"
#endif

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace files::sys
{

// An open folder, closed when it goes; shown is its path for messages.
class Folder
{
public:
    Folder() = default;
    Folder(Native handle, const QString &shown) : h_(handle), shown_(shown) {}
    ~Folder();
    Folder(Folder &&o) noexcept : h_(o.h_), shown_(o.shown_) { o.h_ = kNoHandle; }
    Folder &operator=(Folder &&o) noexcept
    {
        std::swap(h_, o.h_);
        std::swap(shown_, o.shown_);
        return *this;
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool isOpen() const { return isHandle(h_); }
    Native handle() const { return h_; }
    const QString &shown() const { return shown_; }

private:
    Native h_ = kNoHandle;
    QString shown_;
};

// A folder's identity: its volume and file number.
struct FileId {
    quint64 volume = 0, file = 0;
    auto operator<=>(const FileId &) const = default;
};

// What a name in a folder is, no link followed.
enum class Kind { None, File, Folder, Other, Failed };

// The system's reason for an error, as messages show it; whether an error says the name is taken.
QString reason(Error error);
bool isExists(Error error);

// The checks' view of a name (outputfiles_shared.h): every link resolved; throws where the name can be no
// file. Why a file in place cannot be replaced, or empty.
Identity identify(const QString &target);
QString pathOf(const Identity &id);
QString whyNotReplaceable(const Identity &id);

// The target's folder, by its path: the one time a path is followed.
Error openTargetFolder(const QString &path, Folder &out);
// A new folder in a folder, for this user only.
Error makeFolder(const Folder &in, const QString &name);
// A folder in a folder, opened as itself (a link or junction at the name is not followed) and held so that
// no one else removes it meanwhile (Windows: a folder another live run holds cannot be opened so).
Error openFolder(const Folder &in, const QString &name, Folder &out);
// Whether an open folder is a real folder of this user's (fresh: just made, so no one else's rights on it).
bool isOwnFolder(const Folder &folder, bool fresh);
// Locks an open staging folder for this run without waiting; false when another run holds it.
bool tryLock(const Folder &staging);
FileId identityOf(const Folder &folder);
// What is at a name; error is the system's when None or Failed.
Kind kindAt(const Folder &in, const QString &name, Error &error);
// The names in a folder that begin with prefix (not "." nor "..").
QStringList namesIn(const Folder &folder, const QString &prefix);
// A new file with the text, only where nothing is at the name.
Error writeNew(const Folder &in, const QString &name, const QByteArray &text);
// The text of a small regular file of this user's (a link is not followed); false when there is none.
bool readOwn(const Folder &in, const QString &name, QByteArray &text);
// Moves a name to another folder's name; without replace, only where nothing is there.
Error move(const Folder &from, const QString &name, const Folder &to, const QString &as, bool replace);
Error unlink(const Folder &in, const QString &name);
// Removes an open, empty folder (closing it), only while the name in its parent still is that folder.
void removeFolder(const Folder &parent, const QString &name, Folder &folder);
// Puts the staged file over the file at name, the replaced file kept as previous in the staging folder; on
// failure the file at name is the one that was there. POSIX gives the new file the replaced one's owner,
// group and mode beforehand (finish); ReplaceFileW keeps its attributes and access list.
Error replace(const Folder &folder, const QString &name, const Folder &staging, const QString &staged,
              const QString &previous);
// A staged file made durable before it is put in place, given what it replaces where one exists.
Error finish(const Folder &staging, const QString &name, const Identity &replaced);
// Makes the folder's new entries durable where the system can.
void syncFolder(const Folder &folder);
// The path a writer opens a staged file by (through the staging folder's handle where the system has one);
// empty, with the reason, where it cannot.
QString writerPath(const Folder &staging, const QString &name, QString &why);

// A folder's turn: runs that stage in or commit to one folder take turns. Released when it goes.
class Turn
{
public:
    Turn() = default;
    ~Turn();
    Turn(Turn &&o) noexcept : h_(o.h_), held_(o.held_)
    {
        o.h_ = kNoHandle;
        o.held_ = false;
    }
    Turn &operator=(Turn &&o) noexcept
    {
        std::swap(h_, o.h_);
        std::swap(held_, o.held_);
        return *this;
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    // The folder's turn, not yet taken; none where the folder has no such turn (it goes on without one).
    static Turn of(const Folder &folder);
    enum class Wait { Got, TimedOut, Failed };
    // Waits for the turn at most ms (negative: without limit), with the signals open.
    Wait take(int ms);
    bool exists() const { return isHandle(h_); }

private:
    Native h_ = kNoHandle;
    bool held_ = false;
};

// Says a line to the person at the console (standard error).
void sayLine(const QString &line);

// The staged files the signal or console handler removes when the process is ended. A record is taken and
// filled with the staging folder made (under a Quiet), held while its set is put in place, and given back.
struct Registered;
// Holds back, on this thread, the signals whose handler removes staged files (nothing on Windows).
class Quiet
{
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

private:
    QuietState state_;
};
// Null when no record can be had (the table is full).
Registered *registerStaged(const Folder &folder, const QString &stagingName, const Folder &staging,
                           const QString &file, const QByteArray &marker);
// How many staged files a process may have at once.
int mostStaged();
// Held while the set is put in place (the handler waits meanwhile); false when a handler is removing one
// of them (the process is ending).
bool holdForCommit(Registered *const *records, int count);
// placed: the set is in place, the handler leaves the records; else they are staged again.
void releaseFromCommit(Registered *const *records, int count, bool placed);
// Takes a record back from the handler before its files are removed here; false when the handler is
// removing them itself (the process is ending).
bool takeBack(Registered *record);
// Frees a record taken back.
void release(Registered *record);
// Installs the handler, once per process.
void installHandlers();

} // namespace files::sys
