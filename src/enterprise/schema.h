#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace enterprise
{

// The schema version that createSchema() writes and openDatabase() expects. 2: the date columns are declared
// DATE, so that a text column gives back its text even where it looks like a date. 3: the index of the check
// weighings by slaughter record and half holds the weight. 4: the trend's per-day sums, kept current by
// triggers.
constexpr int kSchemaVersion = 4;
// The oldest version openDatabase() brings up to date in place (older ones are refused).
constexpr int kOldestUpgradableSchema = 2;

// The last check weighing of a half, and its weight without reading the row: by slaughter record and half.
inline constexpr const char *kCheckWeighingIndex =
    "CREATE INDEX conferencia_registro ON \"korva_pec.carcaca_pesagem_conferencia\" "
    "(id_registro_abate, banda, id_carcaca_pesagem_conferencia, peso_conferencia)";

// The statements that create the enterprise objects of the embedded database (tables named "schema.table").
QStringList schemaStatements();

// Creates a new database file with the schema and opens it as openDatabase does. The file must not exist yet.
QSqlDatabase createDatabase(const QString &path, const QString &connectionName, const QString &user);

} // namespace enterprise
