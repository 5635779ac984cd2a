#pragma once

#include <QString>

#include <memory>

namespace files
{

// Output files written whole or not at all, as one set. add() checks a target and gives the path to write it
// at: a file in a private folder beside the target (made with mode 0700, so no other user can plant a name
// there). commit() puts every output in place only when all are written; without it, or on any failure, no
// target changes and nothing staged remains, also when the process ends on SIGINT or SIGTERM meanwhile.
//
// One rule for every target: a symbolic link is written through (its target is replaced), an existing file
// keeps its mode, and a read-only file, a folder or anything that is not a regular file is refused. Errors
// throw std::runtime_error with a message for the person who named the file.
class OutputSet
{
public:
    OutputSet();
    ~OutputSet();
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    // A file no output may be, nor one of its companions (-wal, -shm, -journal): the open database.
    void protect(const QString &path);
    // Checks the target against the rules, the protected files and the outputs added before; returns the path
    // to write it at.
    QString add(const QString &target);
    // Puts every output in place.
    void commit();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace files
