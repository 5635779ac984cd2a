#pragma once

#include "db/translator.h"
#include "enterprise/embeddeddatabase.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace enterprise
{

// The enterprise database on a PostgreSQL server, reached through Qt's QPSQL driver (libpq underneath).
//
// A database is named either by a file path (the embedded database) or by a PostgreSQL connection URI:
//   postgresql://[user@][host][:port][/dbname][?param=value&...]
//   postgresql:///dbname?host=/path/to/socket/folder
// The password never travels in the name: it comes from the deployment's secrets file (user_password) or,
// when that holds none, from libpq's own password file (PGPASSFILE, else ~/.pgpass). TLS settings (sslmode,
// sslrootcert, ...) are handed to libpq as they are.

// Whether a database name is a server's address (postgresql:// or postgres://, any letter case) rather than
// a file. Nothing else is: "file:x.db" and "C:/x.db" are files.
bool isServerAddress(const QString &name);

struct ServerAddress {
    QString host; // a name, an address or a socket folder (starting with /); empty: libpq's default
    int port = 0; // 0: libpq's default (5432)
    QString database;
    QString user; // the login role; empty: libpq's default (the system user's name)
    // libpq's other connection parameters, as given (sslmode, sslrootcert, connect_timeout, ...).
    QList<QPair<QString, QString>> options;

    QString option(const QString &key) const;
    // user@host:port/database, as messages name the server (never a password).
    QString display() const;
};

// Reads a connection URI. Throws db::DbError with one line when it is no URI this program takes: one that
// carries a password (the line never repeats it), an unknown parameter, a port that is no number, a value
// libpq could not be given. Parameters host, port, dbname and user given in the query win over the URI's.
ServerAddress parseServerAddress(const QString &uri);

// The libpq parameters a URI may carry besides host, port, dbname and user.
const QStringList &serverOptionNames();

// A connection to the server and no more (no enterprise schema needed there): what creating one starts from.
// Faults as openServerDatabase's.
QSqlDatabase connectServer(const ServerAddress &address, const QString &connectionName,
                           const std::optional<QString> &password = std::nullopt);

// Opens the enterprise database on the server as the given enterprise user (the session's user, not the
// login role) under a Qt connection name. password: the secrets file's, or none (libpq then reads its
// password file). A connection fault (server not running, wrong password, unknown database or role, refused
// TLS) throws db::DbError with one line that names the server and what to check, never a secret. The
// settings' [database] statement_timeout (milliseconds) bounds each statement on it. The
// session's state (user, company, role, the host's hand-over rows in a temporary table) lives in the
// connection. With Access::ReadOnly every transaction of the connection is read-only. The connection gets the
// server's statement translator (serverStatements()).
QSqlDatabase openServerDatabase(const ServerAddress &address, const QString &connectionName,
                                const QString &user, Access access = Access::ReadWrite,
                                const std::optional<QString> &password = std::nullopt);

// The deployment settings' [database] statement_timeout in milliseconds (0: none); a value that is no such
// number throws db::DbError with one line.
int statementTimeoutMs();
// What every server connection gets once connected, whichever driver reached it: the session's text, date
// and number settings. On a fault the connection is closed and db::DbError thrown.
void setServerDefaults(QSqlDatabase &connection, const QString &connectionName);
// The enterprise session on a connected server: the schema checked (shown names the database in messages),
// the session's user, the hand-over table, read-only transactions with Access::ReadOnly, the server's
// statement translator. On a fault the connection is closed and db::DbError thrown.
void startServerSession(QSqlDatabase &connection, const QString &connectionName, const QString &shown,
                        const QString &user, Access access);

// The one line for a connection that failed: what libpq said, read for its kind.
QString serverConnectFault(const ServerAddress &address, const QString &libpqText);

// What the library's Oracle statements become on a server connection: the translator with its PostgreSQL
// generator.
db::TranslatorPtr serverStatements();
// The server's plan (EXPLAIN, a line per row) of a statement in its dialect with '?' for its parameters: the
// plan for the given values (one per '?', sent as the driver sends a statement's values), or without them the
// generic plan, good for any values.
QStringList serverPlan(const QSqlDatabase &connection, const QString &positionalSql,
                       const std::optional<QVariantList> &values);

// Whether a connection is one to a PostgreSQL server (through QPSQL or ODBC).
bool isServerConnection(const QSqlDatabase &connection);

// Lets a database component with the driver name "POSTGRESQL" connect by itself: HOST NAME, PORT,
// DATABASE NAME, USER NAME, PASSWORD and SSLMODE of its parameters (SERVER NAME may hold a whole URI
// instead). Every QPSQL connection of this process gets serverStatements().
void registerServerDriver();

} // namespace enterprise
