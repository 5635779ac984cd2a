#pragma once

#include <QString>

struct sqlite3;

namespace enterprise
{

// Registers the packages and functions of the enterprise database on a connection, with a package state
// of its own that lives as long as the connection.
void registerSessionFunctions(sqlite3 *db, const QString &user);

} // namespace enterprise

namespace enterprise
{
QString hashRolePassword(const QString &salt, const QString &password);
} // namespace enterprise
