#include "enterprise/trendsums.h"

#include "db/dberror.h"
#include "db/translator.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/serverdatabase.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace enterprise
{

const std::vector<TrendSumsWatch> &trendSumsWatched()
{
    static const std::vector<TrendSumsWatch> watched = {
        {"korva_pec.lote_abate", "lote", "SELECT o.data"},
        {"korva_pec.ordem_compra_gado", "ordem",
         "SELECT la.data FROM korva_pec.lote_abate la WHERE la.id_ordem_compra_gado = "
         "o.id_ordem_compra_gado"},
        {"korva_pec.carcaca_pesagem", "carcaca",
         "SELECT la.data FROM korva_pec.lote_abate la WHERE la.id_lote_abate = o.id_lote_abate"},
        {"korva_pec.registro_abate", "registro",
         "SELECT la.data FROM korva_pec.carcaca_pesagem cp, korva_pec.lote_abate la "
         "WHERE cp.id_carcaca_pesagem = o.id_carcaca_pesagem AND la.id_lote_abate = cp.id_lote_abate"},
        {"korva_pec.carcaca_pesagem_conferencia", "conferencia",
         "SELECT la.data FROM korva_pec.registro_abate r, korva_pec.carcaca_pesagem cp, "
         "korva_pec.lote_abate la WHERE r.id_registro_abate = o.id_registro_abate "
         "AND cp.id_carcaca_pesagem = r.id_carcaca_pesagem AND la.id_lote_abate = cp.id_lote_abate"},
    };
    return watched;
}

QStringList trendSumsStatements()
{
    // The sums' columns have no type: each keeps the value the statement gave (a whole number or a double),
    // so the trend adds the same values whether they come from here or from the carcasses.
    QStringList s = {
        QStringLiteral("CREATE TABLE \"korva_pec.quebra_dia_soma\" (data_abate DATE NOT NULL, "
                       "id_linha_producao INTEGER NOT NULL, id_endereco1, id_endereco2, "
                       "cabecas1, conferidas1, quente1, conferencia1, sem_conferencia1, "
                       "cabecas2, conferidas2, quente2, conferencia2, sem_conferencia2)"),
        QStringLiteral("CREATE INDEX quebra_dia_soma_data ON \"korva_pec.quebra_dia_soma\" "
                       "(data_abate, id_linha_producao)"),
        QStringLiteral("CREATE TABLE \"korva_pec.quebra_dia_atual\" (data DATE PRIMARY KEY) WITHOUT ROWID"),
    };
    const auto untouched = [](const QString &dates, const char *row) {
        QString d = dates;
        return QStringLiteral("DELETE FROM \"korva_pec.quebra_dia_atual\" WHERE data IN (%1);")
            .arg(d.replace(QStringLiteral("o."), QString::fromLatin1(row) + QLatin1Char('.')));
    };
    // The embedded database names a table "schema.table".
    static const QRegularExpression tableName(QStringLiteral("\\b(korva_[a-z]+\\.[a-z_]+)\\b"));
    for (const auto &w : trendSumsWatched()) {
        const QString table = QString::fromLatin1(w.table), name = QString::fromLatin1(w.name);
        const QString dates = QString::fromLatin1(w.dates).replace(tableName, QStringLiteral("\"\\1\""));
        // With no date listed there is nothing to take off: a bulk load (the demo) skips the searches.
        const QString head = QStringLiteral("CREATE TRIGGER quebra_dia_%1_%2 AFTER %3 ON \"%4\" WHEN EXISTS "
                                            "(SELECT 1 FROM \"korva_pec.quebra_dia_atual\") BEGIN ");
        s << head.arg(name, QStringLiteral("i"), QStringLiteral("INSERT"), table) + untouched(dates, "new") +
                 QStringLiteral(" END")
          << head.arg(name, QStringLiteral("u"), QStringLiteral("UPDATE"), table) + untouched(dates, "old") +
                 QLatin1Char(' ') + untouched(dates, "new") + QStringLiteral(" END")
          << head.arg(name, QStringLiteral("d"), QStringLiteral("DELETE"), table) + untouched(dates, "old") +
                 QStringLiteral(" END");
    }
    return s;
}

int refreshTrendSums(QSqlDatabase &c, const QString &daySums)
{
    // The embedded file names its tables "schema.table", holds one writer at a time (BEGIN IMMEDIATE keeps
    // writers out while a date is recomputed) and stores dates as their text. A server names them
    // schema.table; the list's lock keeps out each writer's trigger (server schema) until the date is listed,
    // so a writer that still has the date in hand finishes first, and one that comes later takes it off
    // again.
    const bool server = isServerConnection(c);
    const auto table = [server](const char *name) {
        return server ? QString::fromLatin1(name) : QLatin1Char('"') + QLatin1String(name) + QLatin1Char('"');
    };
    const QString sums = table("korva_pec.quebra_dia_soma"), current = table("korva_pec.quebra_dia_atual");
    const db::TranslatorPtr translator = db::translatorFor(c);
    QStringList steps = translator ? translator->translate(daySums) : QStringList{daySums};
    const QString insert =
        QStringLiteral("INSERT INTO %1 (data_abate, id_linha_producao, "
                       "id_endereco1, id_endereco2, cabecas1, conferidas1, quente1, conferencia1, "
                       "sem_conferencia1, cabecas2, conferidas2, quente2, conferencia2, "
                       "sem_conferencia2) SELECT * FROM (\n")
            .arg(sums) +
        steps.takeLast() + (server ? QStringLiteral("\n) korva_sums") : QStringLiteral("\n)"));
    const auto rollBack = [&c] { QSqlQuery(c).exec(QStringLiteral("ROLLBACK")); };
    // The dates to recompute, as stored (the lots' own values, compared as they are; a server's as their
    // text, which Qt's driver would read in the machine's zone).
    QVariantList dates;
    {
        QSqlQuery q(c);
        if (!q.exec(QStringLiteral("SELECT DISTINCT %1 FROM %2 la WHERE NOT EXISTS "
                                   "(SELECT 1 FROM %3 a WHERE a.data = la.data) ORDER BY 1")
                        .arg(server ? QStringLiteral("to_char(la.data, 'YYYY-MM-DD HH24:MI:SS')")
                                    : QStringLiteral("la.data"),
                             table("korva_pec.lote_abate"), current)))
            throw db::DbError(q.lastError().databaseText());
        while (q.next())
            dates << q.value(0);
    }
    const QString date =
        server ? QStringLiteral("CAST(:data_abate AS timestamp)") : QStringLiteral(":data_abate");
    for (const QVariant &day : std::as_const(dates)) {
        if (server) {
            exec(c, QStringLiteral("BEGIN"));
            exec(c, QStringLiteral("LOCK TABLE korva_pec.quebra_dia_atual IN SHARE ROW EXCLUSIVE MODE"));
        } else {
            exec(c, QStringLiteral("BEGIN IMMEDIATE"));
        }
        try {
            for (const QString &step : std::as_const(steps))
                exec(c, step);
            const auto run = [&c, &day](const QString &sql) {
                QSqlQuery q(c);
                if (!q.prepare(sql)) throw db::DbError(q.lastError().databaseText());
                q.bindValue(QStringLiteral(":data_abate"), day);
                if (!q.exec()) throw db::DbError(q.lastError().databaseText());
            };
            run(QStringLiteral("DELETE FROM %1 WHERE data_abate = %2").arg(sums, date));
            run(insert);
            run(server
                    ? QStringLiteral("INSERT INTO %1 VALUES (%2) ON CONFLICT DO NOTHING").arg(current, date)
                    : QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (:data_abate)").arg(current));
            exec(c, QStringLiteral("COMMIT"));
        } catch (...) {
            rollBack();
            throw;
        }
    }
    // Sums of dates no longer listed (a date whose lots are all gone) are read by nobody: dropped.
    exec(c, QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 a WHERE a.data = data_abate)")
                .arg(sums, current));
    return int(dates.size());
}

} // namespace enterprise
