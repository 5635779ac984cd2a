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
// ROUND as Oracle computes it on its decimal numbers: the value to 15 significant digits, then half away
// from zero at `places` (negative: left of the decimal point).
double oracleRound(double value, int places);
QString hashRolePassword(const QString &salt, const QString &password);
} // namespace enterprise
