#pragma once

#include "enterprise/embeddeddatabase.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace enterprise
{

// The enterprise database reached through ODBC (Qt's QODBC driver; unixODBC on Linux, odbc32 on Windows):
//   odbc:DSN=name[;UID=user]          a data source set up on the workstation
//   odbc:DRIVER={name};SERVER=...;...  a whole connection string
// The statements follow the server the data source reaches: an Oracle server gets them as written, a
// PostgreSQL server gets the PostgreSQL generator and the same session as over QPSQL; any other is refused.
// The password never travels in the name: it comes from the deployment's secrets file (user_password) or
// from the data source itself.

// Whether a database name is an ODBC connection string ("odbc:" in any letter case).
bool isOdbcAddress(const QString &name);

// The connection string of an "odbc:" name. Throws db::DbError with one line when it is empty or carries a
// password (PWD or PASSWORD; the line never repeats it).
QString odbcConnectionString(const QString &name);

// The connection string as messages show it: its DSN, or its driver, server and database; never a secret.
QString odbcDisplay(const QString &connectionString);

// The servers ODBC takes, as QSqlDriver::dbmsType() names them.
enum class OdbcServer { PostgreSQL, Oracle };

// Opens the enterprise database through ODBC as the given enterprise user under a Qt connection name.
// A fault (no ODBC driver in Qt, an unknown data source, a wrong password, no server answering, a server
// this program does not speak to) throws db::DbError with one line that names the data source, never a
// secret.
QSqlDatabase openOdbcDatabase(const QString &connectionString, const QString &connectionName,
                              const QString &user, Access access = Access::ReadWrite,
                              const std::optional<QString> &password = std::nullopt);

// The one line for an ODBC connection that failed, from the driver manager's or the driver's text.
QString odbcConnectFault(const QString &shown, const QString &driverText);

// Lets a database component with the driver name "ODBC" connect by itself: its SERVER NAME holds the
// connection string (with or without "odbc:"), PASSWORD the secrets file's password.
void registerOdbcDriver();

} // namespace enterprise
