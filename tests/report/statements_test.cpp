// The report statements on a hand-built plant: every number below was worked out by hand from the fixture.

#include "db/query.h"
#include "enterprise/trendsums.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "reportfixture.h"
#include "text/dateformat.h"

#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace
{

// Fixture for the report statements. A test opens a statement through run(), then reads its
// current row by field name with num() and isNull(). The tests of the trend prepare their queries
// themselves, because that statement takes a range of days where run() binds a single one.
class ReportStatementsTest : public ReportDbTest
{
protected:
    // Binds the three parameters before opening, since the rows are computed with the values held
    // at open(). A camara of 0 stands for all chambers: the filter text then reads "<Todas>". The
    // caller owns the returned query and must keep it alive while reading fields from it.
    std::unique_ptr<db::Query> run(const QString &sql, double camara = 0, double line = 1)
    {
        auto q = prepare(sql);
        q->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(line);
        q->paramByName(QStringLiteral("data_abate")).setAsDate(day());
        q->paramByName(QStringLiteral("codigo_camara")).setAsFloat(camara);
        q->open();
        return q;
    }
    // Reads from whatever row the query stands on, so a caller has to position it first with
    // locate() or first()/next(). Where null and zero mean different things the tests ask isNull()
    // as well.
    static double num(db::Query &q, const char *field)
    {
        return q.fieldByName(QString::fromLatin1(field)).asFloat();
    }
    static bool isNull(db::Query &q, const char *field)
    {
        return q.fieldByName(QString::fromLatin1(field)).isNull();
    }
};

TEST_F(ReportStatementsTest, SyntheticOneLinePerChamberWithTheGrandTotals)
{
    // Expected figures of one chamber. lossPercent is loss / hotChecked and checkedPercent is
    // checkedHead / head, both rounded to two decimals: chamber 10 gives 123.4 / 800 = 15.425,
    // shown as 15.43, and 3 / 3.5 = 85.71. With nothing checked, as in chamber 30, both are 0 and
    // not a division by zero.
    struct Row {
        int camara;
        double head, hot, checkedHead, hotChecked, check, loss, lossPercent, checkedPercent;
    };
    const Row expected[] = {
        {10, 3.5, 800, 3, 800, 676.6, 123.4, 15.43, 85.71}, // half 2 of carcass 5 counts half a head here
        {20, 3, 800, 2, 500, 494.5, 5.5, 1.1, 66.67},       // carcass 6's last check weighs 0: not checked
        {30, 1, 180, 0, 0, 0, 0, 0, 0},
        {40, 1, 240, 1, 240, 239.7, 0.3, 0.13, 100}, // exactly 0.125 % rounds up
    };
    auto q = run(report::sqlRelatorioSintetico());
    ASSERT_EQ(q->recordCount(), 4);
    for (const Row &r : expected) {
        SCOPED_TRACE(r.camara);
        // Finding the row by chamber keeps the test independent of the order in which the
        // statement returns its rows.
        ASSERT_TRUE(q->locate(QStringLiteral("codigo_camara"), {r.camara}));
        EXPECT_DOUBLE_EQ(num(*q, "quantidade_cb_abate_camara"), r.head);
        EXPECT_NEAR(num(*q, "peso_abate_total_camara"), r.hot, 1e-9);
        EXPECT_DOUBLE_EQ(num(*q, "quantidade_conferida_camara"), r.checkedHead);
        EXPECT_NEAR(num(*q, "peso_quente_total_camara"), r.hotChecked, 1e-9);
        EXPECT_NEAR(num(*q, "peso_conferencia_total_camara"), r.check, 1e-9);
        EXPECT_NEAR(num(*q, "quebra_camara"), r.loss, 1e-9);
        EXPECT_DOUBLE_EQ(num(*q, "percentual_quebra_camara"), r.lossPercent);
        EXPECT_DOUBLE_EQ(num(*q, "percentual_conferida_camara"), r.checkedPercent);
        // The grand totals are repeated on each row, so they are checked inside the loop. They are
        // taken from the sums and not from the chamber percentages: 1540 - 1410.8 = 129.2, and
        // 129.2 / 1540 gives 8.39; heads are 6 checked of 8.5, or 70.59.
        EXPECT_DOUBLE_EQ(num(*q, "quantidade_cb_abate_geral"), 8.5);
        EXPECT_NEAR(num(*q, "peso_abate_total_geral"), 2020, 1e-9);
        EXPECT_NEAR(num(*q, "peso_quente_total_geral"), 1540, 1e-9);
        EXPECT_NEAR(num(*q, "peso_conferencia_total_geral"), 1410.8, 1e-9);
        EXPECT_NEAR(num(*q, "quebra_geral"), 129.2, 1e-9);
        EXPECT_DOUBLE_EQ(num(*q, "percentual_quebra_geral"), 8.39);
        EXPECT_DOUBLE_EQ(num(*q, "percentual_conferida_geral"), 70.59);
    }
    // Chamber 30 has weights of 0 but no check time at all, so its time has to come back as null.
    ASSERT_TRUE(q->locate(QStringLiteral("codigo_camara"), {30}));
    EXPECT_TRUE(isNull(*q, "data_conferencia_menor_camara")) << "no check weighing in chamber 30";
    ASSERT_TRUE(q->locate(QStringLiteral("codigo_camara"), {10}));
    EXPECT_EQ(q->fieldByName(QStringLiteral("data_hora_abate_menor_camara")).asDateTime(),
              text::wallClock(day(), QTime(8, 1)));
    // The latest check falls on the day after the slaughter day passed to run(): the date
    // parameter picks the slaughter, and checks made the next morning still belong to it.
    EXPECT_EQ(q->fieldByName(QStringLiteral("data_conferencia_maior_camara")).asDateTime(),
              text::wallClock(day().addDays(1), QTime(6, 11)));

    // With a chamber chosen, the general totals cover that chamber alone: 494.5 here against
    // 1410.8 for the whole plant.
    auto one = run(report::sqlRelatorioSintetico(), 20);
    ASSERT_EQ(one->recordCount(), 1);
    EXPECT_EQ(one->fieldByName(QStringLiteral("descricao_filtro_camara")).asString(),
              QStringLiteral("20-CAMARA B"));
    EXPECT_NEAR(num(*one, "peso_conferencia_total_geral"), 494.5, 1e-9);
}

TEST_F(ReportStatementsTest, AnalyticComparesEachCarcassWithTheHotWeightOfItsCheckedHalves)
{
    // One line per carcass and chamber. peso1 and peso2 are 0 for a half that is not in this
    // chamber. The loss compares the checked halves alone: carcass 4 gives 130 + 130 - 127.5 - 129
    // = 3.5, while carcass 6 shows 300 of hot weight and no loss.
    struct Row {
        int sequence;
        double peso1, peso2, check1, check2, shownHot, loss, lossPercent;
    };
    const Row chamber20[] = {
        {4, 130, 130, 127.5, 129, 260, 3.5, 3.5 / 260 * 100}, // the last of three weighings of half 1
        {5, 140, 0, 139, 0, 140, 1, 1 / 140.0 * 100},         // half 2 lies in chamber 10
        {6, 150, 150, 0, 0, 300, 0, 0},                       // no check weight: no loss
        {10, 0, 100, 0, 99, 100, 1, 1.0},                     // half 1 has no address
    };
    // The statement comes without an order and exposes the alias x for one to be appended. The
    // expected lines are compared by position, so this order must match the order of chamber20.
    auto q = run(report::sqlRelatorioAnalitico() +
                     QStringLiteral(" order by x.codigo_camara, x.sequencia_abate, x.data_conferencia "),
                 20);
    // Fatal on a mismatch, because the loop below indexes chamber20 with a counter that has no
    // bound of its own.
    ASSERT_EQ(q->recordCount(), 4);
    int i = 0;
    for (q->first(); !q->eof(); q->next(), ++i) {
        const Row &r = chamber20[i];
        SCOPED_TRACE(r.sequence);
        EXPECT_EQ(q->fieldByName(QStringLiteral("sequencia_abate")).asInteger(), r.sequence);
        EXPECT_DOUBLE_EQ(num(*q, "peso1"), r.peso1);
        EXPECT_DOUBLE_EQ(num(*q, "peso2"), r.peso2);
        EXPECT_DOUBLE_EQ(num(*q, "peso_conferencia_banda1"), r.check1);
        EXPECT_DOUBLE_EQ(num(*q, "peso_conferencia_banda2"), r.check2);
        EXPECT_DOUBLE_EQ(num(*q, "peso_abate_total_exibicao"), r.shownHot);
        EXPECT_NEAR(num(*q, "quebra"), r.loss, 1e-9);
        EXPECT_NEAR(num(*q, "percentual_quebra"), r.lossPercent, 1e-9);
        // Two hot subtotals that must not be confused: 260 + 140 + 300 + 100 = 800 is the weight
        // shown, and 500 is the same without carcass 6, which has no check weight. The loss and
        // its percentage are built on the 500: 500 - 494.5 = 5.5, or 1.1 %.
        EXPECT_DOUBLE_EQ(num(*q, "peso_abt_total_camara_exibicao"), 800);
        EXPECT_DOUBLE_EQ(num(*q, "peso_abate_total_camara"), 500);
        EXPECT_NEAR(num(*q, "peso_conferencia_total_camara"), 494.5, 1e-9);
        EXPECT_NEAR(num(*q, "quebra_camara"), 5.5, 1e-9);
        EXPECT_NEAR(num(*q, "percentual_quebra_camara"), 1.1, 1e-9);
    }

    // All chambers: the general sums; the check-time order puts lines without a check last in their chamber.
    auto all = run(report::sqlRelatorioAnalitico() +
                   QStringLiteral(" order by x.codigo_camara, x.data_conferencia, x.data"));
    // Carcass 5 makes two lines, one in each chamber where a half of it lies, so ten lines come
    // from nine carcasses.
    ASSERT_EQ(all->recordCount(), 10); // chamber 10: 1, 2, 3, 5; 20: 4, 5, 6, 10; 30: 7; 40: 11
    // Compared hot weight by chamber is 682 + 500 + 0 + 240 = 1422, which leaves a loss of 11.2.
    // The synthetic statement sets 1540 against the same 1410.8, because it takes 800 for chamber
    // 10; the two layouts are expected to differ here.
    EXPECT_NEAR(num(*all, "peso_abate_total_geral"), 1422, 1e-9);
    EXPECT_NEAR(num(*all, "peso_conferencia_total_geral"), 1410.8, 1e-9);
    EXPECT_NEAR(num(*all, "quebra_geral"), 11.2, 1e-9);
    EXPECT_NEAR(num(*all, "peso_abate_total_geral_exibic"), 2020, 1e-9);
    QList<int> order;
    for (all->first(); !all->eof(); all->next())
        order << all->fieldByName(QStringLiteral("sequencia_abate")).asInteger();
    // In chamber 20, carcass 6 stands before carcass 4 although its last check weighs 0: that
    // weighing still has a time to sort by.
    EXPECT_EQ(order, (QList<int>{1, 2, 3, 5, 5, 10, 6, 4, 7, 11})); // by the last check time
}

TEST_F(ReportStatementsTest, AllWeighingsPrintEveryCheckAndCountEachHalfOnce)
{
    // An empty optional stands for a null field, which is not the same as 0. The zero weighing of
    // carcass 6 prints a check of 0 with a null loss; its other half, never checked, prints null
    // for both.
    struct Line {
        int sequence, half;
        double hot;
        std::optional<double> check, loss;
    };
    const Line chamber20[] = {
        {4, 1, 130, 129, 1}, {4, 1, 130, 128, 2}, {4, 1, 130, 127.5, 2.5},
        {4, 2, 130, 129, 1}, {5, 1, 140, 139, 1}, {6, 1, 150, 149, 1},
        {6, 1, 150, 0, {}},  {6, 2, 150, {}, {}}, {10, 2, 100, 99, 1}, // matched through half 2's own address
    };
    // Half and check time belong to the order because one half may fill several lines: half 1 of
    // carcass 4 takes three, and they are compared by position with chamber20.
    auto q =
        run(report::sqlRelatorioAnaliticoTodasPesagens() +
                QStringLiteral(" order by t.codigo_camara, t.sequencia_abate, t.banda, t.data_conferencia "),
            20);
    ASSERT_EQ(q->recordCount(), 9);
    int i = 0;
    for (q->first(); !q->eof(); q->next(), ++i) {
        const Line &l = chamber20[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(q->fieldByName(QStringLiteral("sequencia_abate")).asInteger(), l.sequence);
        EXPECT_EQ(q->fieldByName(QStringLiteral("banda")).asInteger(), l.half);
        EXPECT_DOUBLE_EQ(num(*q, "peso_quente"), l.hot);
        // Nullness is compared first, and the value only where one is expected, so that an empty
        // optional is never dereferenced.
        EXPECT_EQ(isNull(*q, "peso_conferencia"), !l.check.has_value());
        if (l.check) {
            EXPECT_DOUBLE_EQ(num(*q, "peso_conferencia"), *l.check);
        }
        EXPECT_EQ(isNull(*q, "peso_quebra"), !l.loss.has_value());
        if (l.loss) {
            EXPECT_NEAR(num(*q, "peso_quebra"), *l.loss, 1e-9);
        }
        EXPECT_DOUBLE_EQ(num(*q, "peso_quente_camara"), 650);
        // Subtotals take the last weighing of each half, not each printed line. For the checks
        // that is 127.5 + 129 + 139 + 99 = 494.5, against 130 + 130 + 140 + 100 = 500. Half 1 of
        // carcass 6 drops out because its last weighing is 0, although an earlier one gave 149.
        EXPECT_DOUBLE_EQ(num(*q, "peso_quente_camara_quebra"), 500);
        EXPECT_NEAR(num(*q, "peso_conferencia_camara"), 494.5, 1e-9);
        EXPECT_NEAR(num(*q, "peso_quebra_camara"), 5.5, 1e-9);
        EXPECT_NEAR(num(*q, "percentual_quebra_camara"), 1.1, 1e-9);
        EXPECT_EQ(q->fieldByName(QStringLiteral("descricao_filtro_camara")).asString(),
                  QStringLiteral("20-CAMARA B"));
    }

    // Chamber 10 alone: half 2 of carcass 5, whose half 1 lies in chamber 20, keeps its check weighing.
    auto ten =
        run(report::sqlRelatorioAnaliticoTodasPesagens() +
                QStringLiteral(" order by t.codigo_camara, t.sequencia_abate, t.banda, t.data_conferencia "),
            10);
    ASSERT_EQ(ten->recordCount(), 8);
    // A carcass number alone could match either half, so the search uses the pair of fields, with
    // the values in the same order as the names.
    ASSERT_TRUE(ten->locate(QStringLiteral("sequencia_abate;banda"), {5, 2}));
    EXPECT_DOUBLE_EQ(num(*ten, "peso_conferencia"), 138.6);
    EXPECT_DOUBLE_EQ(num(*ten, "peso_quente_camara"), 900);
    // 682 of compared hot weight less 676.6 of checks. The 900 above is the chamber's whole hot
    // weight and takes no part in the loss.
    EXPECT_NEAR(num(*ten, "peso_quebra_camara"), 5.4, 1e-9);
    ASSERT_TRUE(ten->locate(QStringLiteral("sequencia_abate;banda"), {9, 1}));
    EXPECT_TRUE(isNull(*ten, "peso_conferencia")) << "a half weighed hot alone still prints";

    // All chambers: the general sums over the four chambers.
    auto all = run(report::sqlRelatorioAnaliticoTodasPesagens() +
                   QStringLiteral(" order by t.codigo_camara, t.data_conferencia, t.data "));
    ASSERT_EQ(all->recordCount(), 8 + 9 + 2 + 2);
    EXPECT_DOUBLE_EQ(num(*all, "peso_quente_total"), 900 + 650 + 180 + 240);
    EXPECT_NEAR(num(*all, "peso_conferencia_total"), 676.6 + 494.5 + 239.7, 1e-9);
    // Chamber 30 adds 180 to the hot total but nothing to this difference, as it has no checks to
    // compare.
    EXPECT_NEAR(num(*all, "peso_quebra_geral"), (682 + 500 + 240) - (676.6 + 494.5 + 239.7), 1e-9);
    EXPECT_EQ(all->fieldByName(QStringLiteral("descricao_filtro_camara")).asString(),
              QStringLiteral("<Todas>"));
}

// The trend: one row per slaughter day and chamber, with that day's synthetic head counts and its
// last-weighing chamber subtotal.
TEST_F(ReportStatementsTest, TrendGivesEachDayItsOwnChamberFigures)
{
    // Expected figures for one day and chamber. A half counts as half a head, so a carcass with
    // one half checked gives a head of 1 and a checkedHead of 0.5.
    struct Row {
        QDate day;
        int camara;
        double head, checkedHead, hot, check, loss, lossPercent;
    };
    const QDate before = day().addDays(-1);
    const Row expected[] = {
        {before, 10, 1, 0.5, 200, 190, 10, 5},     // half 1 checked, half 2 not: only half 1 compared
        {day(), 20, 3, 2, 500, 494.5, 5.5, 1.1},   // as the analytic layout's chamber 20 subtotal
        {day(), 30, 1, 0, 0, 0, 0, 0},             // a chamber without checks
        {day(), 40, 1, 1, 240, 239.7, 0.3, 0.125}, // unrounded, as the analytic layout has it
    };
    // Prepared here and not through run(), since the statement is bounded by data_inicial and
    // data_final. Both ends count: the rows of both days come back.
    auto q = prepare(report::sqlTendencia());
    q->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(1);
    q->paramByName(QStringLiteral("data_inicial")).setAsDate(before);
    q->paramByName(QStringLiteral("data_final")).setAsDate(day());
    q->paramByName(QStringLiteral("codigo_camara")).setAsFloat(0);
    q->open();
    ASSERT_EQ(q->recordCount(), 5) << "chamber 10 on both days, 20, 30 and 40 on the second";
    for (const Row &r : expected) {
        SCOPED_TRACE(r.camara);
        bool found = false;
        // Looks for the pair of day and chamber, as chamber 10 occurs on both days. Leaving the
        // loop by break keeps the query on the matching row, which the checks below then read.
        for (q->first(); !q->eof(); q->next())
            if (q->fieldByName(QStringLiteral("data_abate")).asDateTime().date() == r.day &&
                q->fieldByName(QStringLiteral("codigo_camara")).asInteger() == r.camara) {
                found = true;
                break;
            }
        ASSERT_TRUE(found);
        EXPECT_DOUBLE_EQ(num(*q, "quantidade_cb_abate_camara"), r.head);
        EXPECT_DOUBLE_EQ(num(*q, "quantidade_conferida_camara"), r.checkedHead);
        EXPECT_NEAR(num(*q, "peso_abate_total_camara"), r.hot, 1e-9);
        EXPECT_NEAR(num(*q, "peso_conferencia_total_camara"), r.check, 1e-9);
        EXPECT_NEAR(num(*q, "quebra_camara"), r.loss, 1e-9);
        // The tight tolerance tells 0.3 / 240 = 0.125 % from the rounded 0.13 that the synthetic
        // statement gives for the same chamber.
        EXPECT_NEAR(num(*q, "percentual_quebra_camara"), r.lossPercent, 1e-12);
    }
    // One chamber: its days only.
    q->close();
    // The query is closed, given a new chamber and opened again; the line and the two dates keep
    // the values bound earlier.
    q->paramByName(QStringLiteral("codigo_camara")).setAsFloat(20);
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName(QStringLiteral("codigo_camara")).asInteger(), 20);
    EXPECT_EQ(q->fieldByName(QStringLiteral("descricao_filtro_camara")).asString(),
              QStringLiteral("20-CAMARA B"));
}

// The trend read through the kept per-day sums gives the rows of the carcasses, value for value, at every
// moment: after each kind of write (the days it touches read from the carcasses until the sums are
// recomputed), and after the sums are recomputed. Each write changes the figures, so stale sums would show.
TEST_F(ReportStatementsTest, TrendSumsGiveTheCarcassesFigures)
{
    // Turns the trend into text, one string per row, so that two readings can be compared whole,
    // row order included. The range spans the month so that a lot moved to 8 March by the last
    // write below stays inside it.
    const auto rows = [this](bool keptSums, double camara) {
        auto q = prepare(report::sqlTendencia(keptSums));
        q->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(1);
        q->paramByName(QStringLiteral("data_inicial")).setAsDate(QDate(2026, 3, 1));
        q->paramByName(QStringLiteral("data_final")).setAsDate(QDate(2026, 3, 31));
        q->paramByName(QStringLiteral("codigo_camara")).setAsFloat(camara);
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next()) {
            QStringList values;
            for (int i = 0; i < q->fieldCount(); ++i) {
                const QVariant v = q->currentValue(i);
                // The type name goes in with the value, so a sum that came back as another type
                // than the carcass figure would show as a difference even where the digits agree.
                // Null gets a text of its own, apart from an empty string.
                values << (v.isNull() ? QStringLiteral("null")
                                      : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
            }
            out << values.join(QLatin1Char('|'));
        }
        return out;
    };
    // Number of days listed as having current sums. A failed query gives -1, which no expectation
    // below can match.
    const auto currentDays = [this] {
        QSqlQuery q(connection_);
        return q.exec(QStringLiteral("SELECT count(*) FROM \"korva_pec.quebra_dia_atual\"")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    };
    const auto refresh = [this] {
        return enterprise::refreshTrendSums(connection_, report::sqlTendenciaSomasDia());
    };
    // Compares both ways of reading, for all chambers and for chamber 20. The check for an empty
    // list matters because two empty results would be equal and prove nothing.
    const auto expectSame = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const double camara : {0.0, 20.0}) {
            SCOPED_TRACE(camara);
            const QStringList fromCarcasses = rows(false, camara);
            EXPECT_FALSE(fromCarcasses.isEmpty());
            EXPECT_EQ(rows(true, camara), fromCarcasses);
        }
    };

    expectSame("no day listed: every day from the carcasses");
    EXPECT_EQ(refresh(), 2);
    EXPECT_EQ(currentDays(), 2);
    expectSame("both days from their sums");
    EXPECT_EQ(refresh(), 0) << "nothing written since";

    // Per write: the days still listed as current after it (of 2), and the days then recomputed.
    struct Case {
        const char *write;
        const char *sql;
        int listedAfter, recomputed;
    };
    // The writes build on each other: each runs on the data left by the ones before, so reordering
    // or removing one can change the counts of the rest. A write touching both days, such as a
    // check moved from one to the other, leaves 0 listed and 2 to recompute.
    const Case cases[] = {
        {"a check weighing inserted (carcass 7, never checked)",
         "INSERT INTO \"korva_pec.carcaca_pesagem_conferencia\" VALUES (21, 7, 7, 1, 88.0, "
         "'2026-03-11 06:20:00')",
         1, 1},
        {"a check weighing moved to the day before (half 2 of carcass 10 to carcass 12)",
         "UPDATE \"korva_pec.carcaca_pesagem_conferencia\" SET id_carcaca_pesagem = 12, "
         "id_registro_abate = 12 WHERE id_carcaca_pesagem_conferencia = 15",
         0, 2},
        {"a check weighing deleted (the last of half 1 of carcass 4)",
         "DELETE FROM \"korva_pec.carcaca_pesagem_conferencia\" WHERE id_carcaca_pesagem_conferencia = 8", 1,
         1},
        {"a hot weight corrected",
         "UPDATE \"korva_pec.carcaca_pesagem\" SET peso1 = 125.0 WHERE id_carcaca_pesagem = 2", 1, 1},
        {"a carcass moved to the other day's lot",
         "UPDATE \"korva_pec.carcaca_pesagem\" SET id_lote_abate = 2 WHERE id_carcaca_pesagem = 11", 0, 2},
        {"a half moved to another chamber",
         "UPDATE \"korva_pec.registro_abate\" SET id_endereco_almoxarifado_b = 41 WHERE id_registro_abate = "
         "1",
         1, 1},
        {"a slaughter record deleted (carcass 9)",
         "DELETE FROM \"korva_pec.registro_abate\" WHERE id_registro_abate = 9", 1, 1},
        // The day left has no lot any more: only the new one is computed.
        {"a lot's date changed",
         "UPDATE \"korva_pec.lote_abate\" SET data = '2026-03-08 00:00:00' WHERE id_lote_abate = 2", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        // Both days are current at this point, so this reading through the sums also stands for
        // the carcasses' figures before the write.
        const QStringList before = rows(true, 0);
        raw(QString::fromUtf8(c.sql));
        // Without a visible change, stale sums would still agree with the carcasses and the
        // comparison that follows could not fail.
        EXPECT_NE(rows(false, 0), before) << "the write changes the figures";
        EXPECT_EQ(currentDays(), c.listedAfter);
        expectSame("after the write, before the sums are recomputed");
        EXPECT_EQ(refresh(), c.recomputed);
        EXPECT_EQ(currentDays(), 2);
        expectSame("after the sums are recomputed");
    }

    // A listed day is read from its sums, an unlisted one from its carcasses, whatever its sums hold.
    raw(QStringLiteral("UPDATE \"korva_pec.quebra_dia_soma\" SET quente1 = quente1 + 1000 "
                       "WHERE data_abate = '2026-03-10 00:00:00'"));
    EXPECT_NE(rows(true, 0), rows(false, 0)) << "the listed day's (spoilt) sums are read";
    // The spoilt sums stay in their table; taking the day off the list is enough to send the
    // reading back to the carcasses.
    raw(QStringLiteral("DELETE FROM \"korva_pec.quebra_dia_atual\" WHERE data = '2026-03-10 00:00:00'"));
    expectSame("the day unlisted");
    EXPECT_EQ(refresh(), 1);
    expectSame("the day recomputed");
}

TEST_F(ReportStatementsTest, OtherLinesAndDatesGiveNoRows)
{
    EXPECT_EQ(run(report::sqlRelatorioSintetico(), 0, 2)->recordCount(), 0);
    EXPECT_EQ(run(report::sqlRelatorioSintetico(), 999)->recordCount(), 0);
}

} // namespace
