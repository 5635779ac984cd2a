#pragma once

#include <QString>

#include <memory>

namespace files
{

// Output files written whole or not at all, as one set. add() checks a target and gives the path to write it
// at: a file in a private folder beside the target (made with mode 0700, so no other user can plant a name
// there). commit() puts every output in place only when all are written; without it, or on any failure, no
// target changes and nothing staged remains.
//
// One rule for every target: a symbolic link is written through (its target is replaced), an existing file
// keeps its mode, owner and group, and a read-only, append-only or immutable file, another user's file in a
// sticky folder, a folder or anything that is not a regular file is refused. Errors throw std::runtime_error
// with a message for the person who named the file.
//
// Sets that share a target folder put their files in place one after the other (a lock on the folder), so a
// target folder never holds files of two runs from one commit. A staging folder is locked by its run while it
// lives: one left by a run that was killed is removed by the next run that stages in that folder.
class OutputSet
{
public:
    OutputSet();
    ~OutputSet();
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    // A file no output may be, nor one of its companions (-wal, -shm, -journal): the open database.
    void protect(const QString &path);
    // The same for every set made from now on in this process (the database a connection has open).
    static void protectInEverySet(const QString &path);
    // Checks the target against the rules, the protected files and the outputs added before; returns the path
    // to write it at.
    QString add(const QString &target);
    // Puts every output in place: the replaced files are kept aside until all new ones are in place, and put
    // back if one cannot be.
    void commit();

    // Once per process, by the program that owns its signals: on SIGINT, SIGTERM, SIGHUP and SIGQUIT, every
    // set's staged files are removed, then the signal ends the process as before. A signal that is ignored
    // or has a handler already keeps it.
    static void removeStagedOnSignals();

private:
    void putInPlace();
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace files
