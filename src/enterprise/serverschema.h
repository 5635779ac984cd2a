#pragma once

#include "enterprise/serverdatabase.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace enterprise
{

// The enterprise schema on a PostgreSQL server: the schemas korva, korva_fis, korva_mat, korva_pcp and
// korva_pec with the embedded database's tables (exact numbers as numeric, dates as timestamp(0), texts as
// varchar, pictures as bytea), its indexes, and the session packages in PL/pgSQL. An Oracle routine
// SCHEMA.PACKAGE.ROUTINE is the function schema.package_routine (KORVA.PKG_KORVA.GET_EMPRESA is
// korva.pkg_korva_get_empresa()); a routine without a package keeps its name (KORVA.PERMISSAO_EMPRESA is
// korva.permissao_empresa()). The session's state lives in the connection: the enterprise user, the current
// company and the enabled role in custom settings (korva.usuario, korva.empresa, korva.papel, set with
// set_config(..., false)), the host's hand-over rows in the temporary table pg_temp.korva_session.

// The server schema's version, counted apart from the embedded file's: 4 as made before Oracle's operators
// (korva.+ and the others, which the PostgreSQL generator writes), 5 with them.
constexpr int kServerSchemaVersion = 5;
constexpr int kOldestUpgradableServerSchema = 4;

// The statements that create it (run in one transaction).
QStringList serverSchemaStatements();
// The statements that bring a schema of version `from` to kServerSchemaVersion.
QStringList serverSchemaUpgrade(int from);
// Brings the server's enterprise schema to kServerSchemaVersion in one transaction, as a login that may
// create in it (its owner); returns the version it had (kServerSchemaVersion: nothing to do). Faults throw
// db::DbError with one line, the schema left as it was.
int upgradeServerSchema(const ServerAddress &target, const std::optional<QString> &password = std::nullopt);

// A table as the copy moves it: its name as schema.table and its columns in order.
struct ServerTable {
    QString name;
    QStringList columns;
};
// The enterprise tables, parents before children.
const QList<ServerTable> &serverTables();

struct CopySummary {
    qint64 rows = 0;
    QList<QPair<QString, qint64>> tables; // rows per table, in serverTables() order
};

// Copies the embedded database file onto the server's database, which must hold no enterprise schema yet:
// the schema, every table's rows (numbers written as the shortest decimal that reads back as the stored
// value, so that numeric holds what the embedded engine computes with; an empty text as NULL, as Oracle has
// it), then its statistics. One transaction: a failure leaves the server's database as it was. Faults throw
// db::DbError with one line.
CopySummary copyToServer(const QString &file, const ServerAddress &target,
                         const std::optional<QString> &password = std::nullopt);

} // namespace enterprise
