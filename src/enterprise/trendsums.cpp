#include "enterprise/trendsums.h"

#include "db/dberror.h"
#include "db/translator.h"
#include "enterprise/embeddeddatabase.h"

#include <QSqlError>
#include <QSqlQuery>

namespace enterprise
{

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
    // Per table: the lot dates a row reaches (o: the old or the new row's keys), on insert, update and
    // delete.
    const struct {
        const char *table, *name, *dates;
    } watched[] = {
        {"korva_pec.lote_abate", "lote", "SELECT o.data"},
        {"korva_pec.ordem_compra_gado", "ordem",
         "SELECT la.data FROM \"korva_pec.lote_abate\" la "
         "WHERE la.id_ordem_compra_gado = o.id_ordem_compra_gado"},
        {"korva_pec.carcaca_pesagem", "carcaca",
         "SELECT la.data FROM \"korva_pec.lote_abate\" la WHERE la.id_lote_abate = o.id_lote_abate"},
        {"korva_pec.registro_abate", "registro",
         "SELECT la.data FROM \"korva_pec.carcaca_pesagem\" cp, \"korva_pec.lote_abate\" la "
         "WHERE cp.id_carcaca_pesagem = o.id_carcaca_pesagem AND la.id_lote_abate = cp.id_lote_abate"},
        {"korva_pec.carcaca_pesagem_conferencia", "conferencia",
         "SELECT la.data FROM \"korva_pec.registro_abate\" r, \"korva_pec.carcaca_pesagem\" cp, "
         "\"korva_pec.lote_abate\" la WHERE r.id_registro_abate = o.id_registro_abate "
         "AND cp.id_carcaca_pesagem = r.id_carcaca_pesagem AND la.id_lote_abate = cp.id_lote_abate"},
    };
    const auto untouched = [](const QString &dates, const char *row) {
        QString d = dates;
        return QStringLiteral("DELETE FROM \"korva_pec.quebra_dia_atual\" WHERE data IN (%1);")
            .arg(d.replace(QStringLiteral("o."), QString::fromLatin1(row) + QLatin1Char('.')));
    };
    for (const auto &w : watched) {
        const QString table = QString::fromLatin1(w.table), name = QString::fromLatin1(w.name);
        const QString dates = QString::fromLatin1(w.dates);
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
    const db::TranslatorPtr translator = db::translatorFor(c);
    QStringList steps = translator ? translator->translate(daySums) : QStringList{daySums};
    const QString insert =
        QStringLiteral("INSERT INTO \"korva_pec.quebra_dia_soma\" (data_abate, id_linha_producao, "
                       "id_endereco1, id_endereco2, cabecas1, conferidas1, quente1, conferencia1, "
                       "sem_conferencia1, cabecas2, conferidas2, quente2, conferencia2, "
                       "sem_conferencia2) SELECT * FROM (\n") +
        steps.takeLast() + QStringLiteral("\n)");
    const auto rollBack = [&c] { QSqlQuery(c).exec(QStringLiteral("ROLLBACK")); };
    // The dates to recompute, as stored (the lots' own values, compared as they are).
    QVariantList dates;
    {
        QSqlQuery q(c);
        if (!q.exec(
                QStringLiteral("SELECT DISTINCT la.data FROM \"korva_pec.lote_abate\" la WHERE NOT EXISTS "
                               "(SELECT 1 FROM \"korva_pec.quebra_dia_atual\" a WHERE a.data = la.data) "
                               "ORDER BY la.data")))
            throw db::DbError(q.lastError().databaseText());
        while (q.next())
            dates << q.value(0);
    }
    for (const QVariant &date : std::as_const(dates)) {
        exec(c, QStringLiteral("BEGIN IMMEDIATE"));
        try {
            for (const QString &step : std::as_const(steps))
                exec(c, step);
            const auto run = [&c, &date](const QString &sql) {
                QSqlQuery q(c);
                if (!q.prepare(sql)) throw db::DbError(q.lastError().databaseText());
                q.bindValue(QStringLiteral(":data_abate"), date);
                if (!q.exec()) throw db::DbError(q.lastError().databaseText());
            };
            run(QStringLiteral("DELETE FROM \"korva_pec.quebra_dia_soma\" WHERE data_abate = :data_abate"));
            run(insert);
            run(QStringLiteral("INSERT OR IGNORE INTO \"korva_pec.quebra_dia_atual\" VALUES (:data_abate)"));
            exec(c, QStringLiteral("COMMIT"));
        } catch (...) {
            rollBack();
            throw;
        }
    }
    // Sums of dates no longer listed (a date whose lots are all gone) are read by nobody: dropped.
    exec(c, QStringLiteral("DELETE FROM \"korva_pec.quebra_dia_soma\" WHERE NOT EXISTS (SELECT 1 FROM "
                           "\"korva_pec.quebra_dia_atual\" a WHERE a.data = data_abate)"));
    return int(dates.size());
}

} // namespace enterprise
