#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace enterprise
{

// The schema version that createSchema() writes and openDatabase() expects. 2: the date columns are declared
// DATE, so that a text column gives back its text even where it looks like a date.
constexpr int kSchemaVersion = 2;

// The statements that create the enterprise objects of the embedded database (tables named "schema.table").
QStringList schemaStatements();

// Creates a new database file with the schema and opens it as openDatabase does. The file must not exist yet.
QSqlDatabase createDatabase(const QString &path, const QString &connectionName, const QString &user);

} // namespace enterprise
