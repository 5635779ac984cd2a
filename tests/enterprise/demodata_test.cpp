/*
 * Generates a small seeded demo database and checks it with plain SQL and with the reports' own
 * queries. The tests fill the database behind connection_ by calling generateDemoData first, and
 * what they read afterwards depends on that call. Raw counts and a hash of the rows cover the
 * generator: repeatability, the cut at a given moment, the awkward cases. The report queries are
 * then opened on the same rows and compared with each other, so the synthetic, analytic and trend
 * figures have to agree on a day and a chamber.
 */
#include "db/query.h"
#include "embeddedfixture.h"
#include "enterprise/demodata.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "text/dateformat.h"

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace
{

// The helpers read whatever database connection_ holds at the moment of the call. The seed test
// relies on this: it swaps a second database in, takes its digest and swaps back.
class DemoDataTest : public EmbeddedDbTest
{
protected:
    // Four days ending on 16 December 2026, so the data covers the 13th to the 16th, with 4 * 900
    // = 3600 carcasses. The dates and counts written into the tests below follow from these
    // values; change them together.
    static enterprise::DemoOptions small()
    {
        enterprise::DemoOptions o;
        o.endDate = QDate(2026, 12, 16);
        o.days = 4;
        o.headPerDay = 900;
        o.seed = 7;
        return o;
    }
    // First column of the first row as an integer. A query that fails or gives no row is recorded
    // as a test failure and the call still returns 0, so a check that expects 0 cannot pass
    // unnoticed on broken SQL.
    qint64 scalar(const QString &sql)
    {
        QSqlQuery q(connection_);
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toLongLong();
    }
    // One hash over four tables, to compare two databases without keeping their rows. Tables come
    // in a fixed order and rows are sorted by their first column, so storage order has no say. The
    // '|' after each value keeps column borders apart: 12 and 3 give "12|3|", 1 and 23 give
    // "1|23|". A null hashes like an empty text.
    QByteArray digest()
    {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const char *table : {"korva_pec.carcaca_pesagem", "korva_pec.registro_abate",
                                  "korva_pec.carcaca_pesagem_conferencia", "korva_pec.lote_abate"}) {
            QSqlQuery q(connection_);
            EXPECT_TRUE(
                q.exec(QStringLiteral("select * from \"%1\" order by 1").arg(QString::fromLatin1(table))));
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    h.addData(q.value(c).toString().toUtf8() + '|');
        }
        return h.result();
    }
};

TEST_F(DemoDataTest, SameSeedAndEndDateGiveTheSameRows)
{
    const auto summary = enterprise::generateDemoData(connection_, small());
    EXPECT_EQ(summary.carcasses, 4 * 900);
    const QByteArray first = digest();

    QTemporaryDir other;
    const QString path = other.filePath(QStringLiteral("again.db"));
    // Seed 7 repeats the first run and must give the same digest. Seed 8 is the counter-check:
    // without it, a digest blind to the data would pass too.
    for (quint64 seed : {quint64(7), quint64(8)}) {
        QSqlDatabase c = enterprise::createDatabase(path, QStringLiteral("again"), QStringLiteral("KORVA"));
        auto o = small();
        o.seed = seed;
        enterprise::generateDemoData(c, o);
        // digest() reads connection_, so the second database takes its place for one call. The
        // swap back must follow before c is cleared, or the fixture would lose its own connection.
        std::swap(c, connection_);
        const QByteArray second = digest();
        std::swap(c, connection_);
        // The local handle is let go before the connection is closed by name, since Qt expects no
        // copy of a connection to be in use when it is removed. The next round takes the same name
        // again.
        c = QSqlDatabase();
        enterprise::closeDatabase(QStringLiteral("again"));
        // Both seeds use the same path, so the file goes before the next round creates its own.
        QFile::remove(path);
        if (seed == 7)
            EXPECT_EQ(first, second);
        else
            EXPECT_NE(first, second);
    }
}

// A demo made at a moment holds nothing after it: the last day is slaughtered up to it, the days before are
// checked up to it (24 to 48 hours after slaughter), and a day three days before is fully checked.
TEST_F(DemoDataTest, ADemoMadeAtAMomentHoldsNothingLater)
{
    auto o = small();
    o.madeAt = text::wallClock(QDate(2026, 12, 16), QTime(10, 0));
    enterprise::generateDemoData(connection_, o);
    // The times are compared as text, which works because year, month, day and time stand in
    // falling order with fixed widths.
    EXPECT_LE(scalar(QStringLiteral("select count(*) from \"korva_pec.carcaca_pesagem\" where data > "
                                    "'2026-12-16 10:00:00'")),
              0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from \"korva_pec.carcaca_pesagem_conferencia\" where "
                                    "data_conferencia > '2026-12-16 10:00:00'")),
              0);
    const qint64 lastDay = scalar(
        QStringLiteral("select count(*) from \"korva_pec.carcaca_pesagem\" where data like '2026-12-16%'"));
    // The day is cut at 10:00: some of its 900 carcasses are there, but not all.
    EXPECT_GT(lastDay, 0);
    EXPECT_LT(lastDay, 900);
    // The share of weighed halves with a check weighing, per slaughter day.
    const auto checkedShare = [&](const char *day) {
        // Counts halves, not carcasses: one with both hot weights above zero adds two, one with a
        // single weight adds one.
        const QString halves = QStringLiteral(
            "select (select count(*) from \"korva_pec.carcaca_pesagem\" where data like '%1%' and peso1 > 0) "
            "+ "
            "(select count(*) from \"korva_pec.carcaca_pesagem\" where data like '%1%' and peso2 > 0)");
        // A half can be weighed more than once, so carcass and half number are joined into one key
        // and counted once; otherwise repeats could push the share above 1.
        const QString checked = QStringLiteral(
            "select count(distinct c.id_carcaca_pesagem || '/' || c.banda) from "
            "\"korva_pec.carcaca_pesagem_conferencia\" c join \"korva_pec.carcaca_pesagem\" p on "
            "p.id_carcaca_pesagem = c.id_carcaca_pesagem where p.data like '%1%'");
        return double(scalar(checked.arg(QLatin1String(day)))) / scalar(halves.arg(QLatin1String(day)));
    };
    // Slaughter on the 13th ends by midnight, and 48 hours later is still before 10:00 on the
    // 16th, so every half is checked. Both counts are then equal and the quotient is exactly 1.
    EXPECT_EQ(checkedShare("2026-12-13"), 1.0);
    // Of the 15th, only halves slaughtered before 10:00 can have reached their 24 hours by 10:00
    // on the 16th, hence a share strictly between 0 and 1.
    EXPECT_GT(checkedShare("2026-12-15"), 0.0);
    EXPECT_LT(checkedShare("2026-12-15"), 1.0);
    // The earliest check for this day would fall on the 17th, after the demo was made.
    EXPECT_EQ(checkedShare("2026-12-16"), 0.0);
}

TEST_F(DemoDataTest, HoldsTheCasesTheReportsMustGetRight)
{
    enterprise::generateDemoData(connection_, small());
    const char *conf = "\"korva_pec.carcaca_pesagem_conferencia\"";
    const char *reg = "\"korva_pec.registro_abate\"";
    const char *cp = "\"korva_pec.carcaca_pesagem\"";
    // Pairs of a label and a counting query. The label is printed when its count is zero, so a
    // failure names the case that the data no longer holds.
    const QString checks[][2] = {
        {QStringLiteral("a half weighed three times"),
         QStringLiteral(
             "select count(*) from (select 1 from %1 group by id_registro_abate, banda having count(*) = 3)")
             .arg(QLatin1String(conf))},
        {QStringLiteral("only one half weighed hot"),
         QStringLiteral("select count(*) from %1 where peso1 = 0 or peso2 = 0").arg(QLatin1String(cp))},
        {QStringLiteral("half 2 at another address"),
         QStringLiteral("select count(*) from %1 where id_endereco_almoxarifado_b is not null")
             .arg(QLatin1String(reg))},
        {QStringLiteral("carcass without address"),
         QStringLiteral("select count(*) from %1 where id_endereco_almoxarifado is null")
             .arg(QLatin1String(reg))},
        {QStringLiteral("address without chamber"),
         QStringLiteral(
             "select count(*) from %1 r join \"korva_mat.endereco_almoxarifado\" e "
             "on e.id_endereco_almoxarifado = r.id_endereco_almoxarifado where e.id_camara is null")
             .arg(QLatin1String(reg))},
        {QStringLiteral("check weight above the hot weight"),
         QStringLiteral("select count(*) from %1 c join %2 p on p.id_carcaca_pesagem = c.id_carcaca_pesagem "
                        "where c.peso_conferencia > case c.banda when 1 then p.peso1 else p.peso2 end")
             .arg(QLatin1String(conf), QLatin1String(cp))},
        {QStringLiteral("data of the second line"),
         QStringLiteral("select count(*) from \"korva_pec.ordem_compra_gado\" where id_linha_producao = 2")},
    };
    for (const auto &c : checks)
        EXPECT_GT(scalar(c[1]), 0) << c[0].toStdString();
    // Check weighings come 24 to 48 hours after the hot weighing (repeats a little later).
    EXPECT_EQ(scalar(QStringLiteral(
                         "select count(*) from %1 c join %2 p on p.id_carcaca_pesagem = c.id_carcaca_pesagem "
                         "where julianday(c.data_conferencia) - julianday(p.data) < 1.0")
                         .arg(QLatin1String(conf), QLatin1String(cp))),
              0);
    // The last day is partly checked: some halves have their check weighing, some still wait for it.
    const QString lastDay = QStringLiteral(
        "select count(*) from %1 r join \"korva_pec.lote_abate\" la on la.id_lote_abate = r.id_lote_abate "
        "where la.data = '2026-12-16 00:00:00' and %2 exists (select 1 from %3 c "
        "where c.id_registro_abate = r.id_registro_abate)");
    // An empty %2 leaves "and exists", and "not" turns it into "and not exists". The count is of
    // slaughter records, so one checked half is enough to put a record on the checked side.
    EXPECT_GT(scalar(lastDay.arg(QLatin1String(reg), QString(), QLatin1String(conf))), 0);
    EXPECT_GT(scalar(lastDay.arg(QLatin1String(reg), QStringLiteral("not"), QLatin1String(conf))), 0);
}

TEST_F(DemoDataTest, TheDefaultUserSeesItsLineAndTheReportsHaveRows)
{
    enterprise::generateDemoData(connection_, small());
    auto lines = open(report::sqlLinha());
    ASSERT_EQ(lines->recordCount(), 1) << "line 2 is another company's, line 3 is inactive";
    EXPECT_EQ(lines->fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger(), 1);

    // The synthetic query runs as it is; the two analytic ones get their order appended here, so
    // the sort columns must use the aliases x and t of the SQL they are added to.
    for (const QString &sql :
         {report::sqlRelatorioSintetico(),
          report::sqlRelatorioAnalitico() +
              QStringLiteral(" order by x.codigo_camara, x.sequencia_abate, x.data_conferencia "),
          report::sqlRelatorioAnaliticoTodasPesagens() +
              QStringLiteral(" order by t.codigo_camara, t.data_conferencia, t.data ")}) {
        auto q = prepare(sql);
        q->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(1);
        q->paramByName(QStringLiteral("data_abate")).setAsDate(QDate(2026, 12, 15));
        // Chamber 0 stands for all chambers; the filter description checked below then reads
        // "<Todas>".
        q->paramByName(QStringLiteral("codigo_camara")).setAsFloat(0);
        q->open();
        EXPECT_GT(q->recordCount(), 0);
    }
    // The synthetic rows carry the grand totals: the sum over the chambers.
    auto s = prepare(report::sqlRelatorioSintetico());
    s->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(1);
    s->paramByName(QStringLiteral("data_abate")).setAsDate(QDate(2026, 12, 15));
    s->paramByName(QStringLiteral("codigo_camara")).setAsFloat(0);
    s->open();
    double head = 0, hot = 0;
    for (s->first(); !s->eof(); s->next()) {
        head += s->fieldByName(QStringLiteral("quantidade_cb_abate_camara")).asFloat();
        hot += s->fieldByName(QStringLiteral("peso_abate_total_camara")).asFloat();
    }
    // Read after the loop has reached eof, with no return to first(): the check relies on the
    // query still giving a row's values there.
    EXPECT_DOUBLE_EQ(head, s->fieldByName(QStringLiteral("quantidade_cb_abate_geral")).asFloat());
    // Weights are fractions added up here one chamber at a time, so rounding may differ from the
    // SQL total; hence a tolerance.
    EXPECT_NEAR(hot, s->fieldByName(QStringLiteral("peso_abate_total_geral")).asFloat(), 1e-6);
    EXPECT_EQ(s->fieldByName(QStringLiteral("descricao_filtro_camara")).asString(),
              QStringLiteral("<Todas>"));
    EXPECT_EQ(s->fieldByName(QStringLiteral("usuario_emissao")).asString(), QStringLiteral("KORVA"));
}

// The trend never disagrees with the day's report: for each day of the demo and each line, its rows are that
// day's synthetic head counts and its last-weighing chamber subtotals.
TEST_F(DemoDataTest, TheTrendAgreesWithEachDaysReport)
{
    enterprise::generateDemoData(connection_, small());
    // Binds only what the three queries share. The dates stay outside because the day reports take
    // data_abate and the trend takes data_inicial and data_final.
    const auto bind = [](db::Query &q, double line) {
        q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(line);
        q.paramByName(QStringLiteral("codigo_camara")).setAsFloat(0);
    };
    auto trend = prepare(report::sqlTendencia());
    bind(*trend, 1);
    // The period is set once and has to survive the close and reopen for each line below.
    trend->paramByName(QStringLiteral("data_inicial")).setAsDate(QDate(2026, 12, 13));
    trend->paramByName(QStringLiteral("data_final")).setAsDate(QDate(2026, 12, 16));
    for (double line : {1.0, 2.0}) {
        trend->close();
        bind(*trend, line);
        trend->open();
        int compared = 0;
        for (QDate day(2026, 12, 13); day <= QDate(2026, 12, 16); day = day.addDays(1)) {
            auto synthetic = prepare(report::sqlRelatorioSintetico());
            auto analytic = prepare(report::sqlRelatorioAnalitico() +
                                    QStringLiteral(" order by x.codigo_camara, x.sequencia_abate "));
            for (db::Query *q : {synthetic.get(), analytic.get()}) {
                bind(*q, line);
                q->paramByName(QStringLiteral("data_abate")).setAsDate(day);
                q->open();
            }
            for (synthetic->first(); !synthetic->eof(); synthetic->next()) {
                const QVariant camara = synthetic->fieldByName(QStringLiteral("codigo_camara")).value();
                SCOPED_TRACE(
                    (day.toString(Qt::ISODate) + QLatin1Char(' ') + camara.toString()).toStdString());
                bool found = false;
                // The search leaves the trend standing on the matching row, and same() reads from
                // that position. Hence the break, and the ASSERT after the loop: without a match
                // the comparisons would read an unrelated row.
                for (trend->first(); !trend->eof(); trend->next()) {
                    found = trend->fieldByName(QStringLiteral("data_abate")).asDateTime().date() == day &&
                            trend->fieldByName(QStringLiteral("codigo_camara")).value() == camara;
                    if (found) break;
                }
                ASSERT_TRUE(found);
                ASSERT_TRUE(analytic->locate(QStringLiteral("codigo_camara"), {camara}));
                // Inside this lambda, day is the day's query and hides the date of the outer loop.
                // Values are compared exactly, with no tolerance.
                const auto same = [&](db::Query &day, const char *dayColumn, const char *trendColumn) {
                    EXPECT_EQ(day.fieldByName(QString::fromLatin1(dayColumn)).asFloat(),
                              trend->fieldByName(QString::fromLatin1(trendColumn)).asFloat())
                        << trendColumn;
                };
                same(*synthetic, "quantidade_cb_abate_camara", "quantidade_cb_abate_camara");
                same(*synthetic, "quantidade_conferida_camara", "quantidade_conferida_camara");
                for (const char *column : {"peso_abate_total_camara", "peso_conferencia_total_camara",
                                           "quebra_camara", "percentual_quebra_camara"})
                    same(*analytic, column, column);
                ++compared;
            }
        }
        // Each synthetic row has found its trend row by now, so equal counts mean the trend has no
        // extra ones. More than 8 over four days means more than two chambers a day on average.
        EXPECT_EQ(compared, trend->recordCount()) << "no row of the trend that no day has";
        EXPECT_GT(compared, 8);

        // One chamber: its rows of all chambers' trend, no more (a carcass counts there by either half).
        const auto rowsOf = [](db::Query &q, const QVariant &camara) {
            // Copies the first nine columns of the rows of one chamber, in query order; a null
            // chamber takes all rows.
            QList<QVariantList> rows;
            for (q.first(); !q.eof(); q.next()) {
                if (!camara.isNull() && q.fieldByName(QStringLiteral("codigo_camara")).value() != camara)
                    continue;
                QVariantList row;
                for (int c = 0; c < 9; ++c)
                    row << q.field(c).value();
                rows << row;
            }
            return rows;
        };
        auto one = prepare(report::sqlTendencia());
        trend->first();
        const QVariant first = trend->fieldByName(QStringLiteral("codigo_camara")).value();
        trend->last();
        const QVariant last = trend->fieldByName(QStringLiteral("codigo_camara")).value();
        // The chambers are taken from the trend's two end rows; if they were the same, the loop
        // below would test one chamber twice.
        ASSERT_NE(first, last);
        for (const QVariant &camara : {first, last}) {
            // bind() sets the chamber to 0, so the real chamber must be set after it.
            bind(*one, line);
            one->paramByName(QStringLiteral("codigo_camara")).setAsFloat(camara.toDouble());
            one->paramByName(QStringLiteral("data_inicial")).setAsDate(QDate(2026, 12, 13));
            one->paramByName(QStringLiteral("data_final")).setAsDate(QDate(2026, 12, 16));
            one->open();
            const QList<QVariantList> expected = rowsOf(*trend, camara);
            EXPECT_FALSE(expected.isEmpty()) << camara.toInt();
            // The null chamber switches the filter off, so a row of another chamber in the result
            // would show up as a difference, as would a different order.
            EXPECT_EQ(rowsOf(*one, QVariant()), expected) << camara.toInt();
            one->close();
        }
    }
}

} // namespace
