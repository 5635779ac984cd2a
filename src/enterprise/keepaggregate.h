#pragma once

struct sqlite3;

namespace enterprise
{

// Oracle's MIN(x) / MAX(x) KEEP (DENSE_RANK FIRST | LAST ORDER BY key ...), which the translator writes as
// the aggregate korva_keep(x, key, mode): the least or greatest x among the rows that rank first or last by
// key. mode adds up kKeep* flags; the translator spells out where nulls go (Oracle: last ascending, first
// descending).
constexpr int kKeepMax = 1;
constexpr int kKeepLast = 2;
constexpr int kKeepDescending = 4;
constexpr int kKeepNullsFirst = 8;

void registerKeepAggregate(sqlite3 *db);

} // namespace enterprise
