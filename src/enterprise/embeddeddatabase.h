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
    // or in a read-only folder, and a writer beside it never makes it wait (readers of the write-ahead log
    // take no writer's lock).
    ReadOnly,
};

// Opens an existing database file as the given database user under a Qt connection name. Throws
// db::DbError for a missing, unreadable or foreign file; nothing is written then. The host's session rows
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
