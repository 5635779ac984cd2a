#pragma once

#include <QStringList>

namespace enterprise
{

// The schema version that createSchema() writes and openDatabase() expects.
constexpr int kSchemaVersion = 1;

// The statements that create the enterprise objects of the embedded database (tables named "schema.table").
QStringList schemaStatements();

} // namespace enterprise
