#pragma once

#include <QString>

// korva-host --check-db: what a plant's IT runs before the first report. One line per check, in order: the
// Qt driver loaded, the server reached (its kind and version), the enterprise user known, the role set, the
// session package answering, each statement the report module needs, the server's clock against this
// workstation's. A check that cannot run because an earlier one failed says so. Exit status 0 only when all
// pass, else 1.
//
// database: a file, a postgresql:// URI or an odbc: connection string; empty: the deployment settings'
// [database] (driver, server_name, host, port, database, user_name, sslmode). user: the enterprise user;
// empty: the settings' user_name, else KORVA.
int checkDatabase(const QString &database, const QString &user);
