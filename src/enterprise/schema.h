#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace enterprise
{

// The schema version that createSchema() writes and openDatabase() expects.
constexpr int kSchemaVersion = 1;

// The statements that create the enterprise objects of the embedded database (tables named "schema.table").
QStringList schemaStatements();

// Creates a new database file with the schema and opens it as openDatabase does. The file must not exist yet.
QSqlDatabase createDatabase(const QString &path, const QString &connectionName, const QString &user);

} // namespace enterprise
