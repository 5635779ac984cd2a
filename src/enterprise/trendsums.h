#pragma once

#include <QSqlDatabase>
#include <QStringList>

#include <vector>

namespace enterprise
{

// The trend's per-day sums and what keeps them honest, in one place so that another storage can carry them
// over: "korva_pec.quebra_dia_soma" holds, per lot date, production line and pair of half addresses, the
// sums the trend statement's inner select makes of the carcasses; "korva_pec.quebra_dia_atual" lists the
// dates whose sums are current. Triggers on the five tables that statement reads take every date a write
// touches (the old and the new one) off that list in the writer's own transaction, so the trend reads the
// sums of listed dates only and the carcasses of all others. refreshTrendSums() lists dates again.
QStringList trendSumsStatements();

// A table the trend statement reads, a short name for its trigger, and the select of the lot dates a row of
// it reaches (the row named o; tables named schema.table): the same on every storage.
struct TrendSumsWatch {
    const char *table, *name, *dates;
};
const std::vector<TrendSumsWatch> &trendSumsWatched();

// Recomputes the sums of every lot date that is not listed as current and lists it, a date per transaction
// (writers may go on meanwhile); sums of dates no longer listed are dropped. daySums is the Oracle select of
// the sums (report::sqlTendenciaSomasDia()), run through the connection's translator. Returns the number of
// dates recomputed. Throws db::DbError where the tables are missing or a statement fails.
int refreshTrendSums(QSqlDatabase &connection, const QString &daySums);

} // namespace enterprise
