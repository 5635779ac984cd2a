#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace enterprise
{

// The embedded stand-in of the enterprise Oracle database: a SQLite file with the enterprise schema, its
// packages and functions registered per connection, and the Oracle translator plugged into the connection.

enum class Access {
    ReadWrite,
    // For a run that only reads (a report): nothing is written to the file, it may lie on a read-only file
    // system, and it reads what writers committed (see databaseOpenMode).
    ReadOnly,
};

// How a database file is opened for an access, decided in one place from the file, its companions (-wal,
// -shm, -journal), its owner and its file system:
// - ReadWrite: SQLite's normal open.
// - ReadOnly: SQLite's normal read-only open, which reads what was committed (it rolls nothing back and takes
//   the usual locks) or fails; it is chosen only where it makes no companion, or makes them as the file's
//   owner would (run as the owner or as root, the file writable by its owner).
// - AsItStands: the file read without locks or journal (immutable), only on a read-only file system with no
//   journal or log beside it: nothing can change it then.
// - Refused: reading would leave companions the owner could not use, or cannot be done at all; refusal says
//   why in one line and what to change.
struct OpenMode {
    enum class Kind { ReadWrite, ReadOnly, AsItStands, Refused };
    Kind kind = Kind::ReadWrite;
    QString refusal;
};
OpenMode databaseOpenMode(const QString &path, Access access);

// The URI SQLite opens a file by, built from its absolute path: no name is taken as a URI of its own
// ("file:x.db" is the file of that name in the current folder).
QString databaseUri(const QString &path);

// Opens an existing database file as the given database user under a Qt connection name, in the mode
// databaseOpenMode gives. Throws db::DbError for a missing, unreadable, refused, locked or foreign file;
// nothing is written then. A read-only open takes a database of schema version 2 as it is (only an index
// differs); a writing one brings it up to date. The host's session rows
// ("korva.korva_session") live in the connection, as an Oracle session's state does, never in the file.
QSqlDatabase openDatabase(const QString &path, const QString &connectionName, const QString &user,
                          Access access = Access::ReadWrite);

// The schema version a database file records, read without opening it as a connection; -1 when the file
// holds none (missing, unreadable, no enterprise database).
int storedSchemaVersion(const QString &path);

// Whether the database knows the user (a name as a session gives it, in any letter case). Throws db::DbError
// when it cannot be read.
bool isDatabaseUser(const QSqlDatabase &connection, const QString &user);

// Closes and forgets a connection opened above.
void closeDatabase(const QString &connectionName);

// Why a role password cannot be used, or empty when it can: the library sends it as a quoted name in
// SET ROLE ... IDENTIFIED BY "...", which holds no double quote and no control character, and it is not
// empty.
QString rolePasswordProblem(const QString &password);

// Sets the password that SET ROLE checks for a role (stored as a salted hash); refuses one that
// rolePasswordProblem finds fault with, since no connection could then give it.
void setRolePassword(QSqlDatabase &connection, const QString &role, const QString &password);

// SYSDATE is the local clock plus this offset (seconds); tests move the server clock with it. The variable
// KORVA_SERVER_CLOCK_OFFSET sets it at start-up.
void setServerClockOffset(qint64 seconds);
qint64 serverClockOffset();
// A server clock that stands still at the given time (tests); an invalid time returns to local + offset.
void setServerClockFixed(const QDateTime &now);

// Lets a database component with the driver name "EMBEDDED" connect by itself: SERVER NAME is the file,
// USER NAME the database user.
void registerEmbeddedDriver();

// Runs a statement on a connection and throws db::DbError when it fails.
void exec(QSqlDatabase &connection, const QString &sql);

} // namespace enterprise
