// Oracle's functions and expressions with the results Oracle gives, on each engine (oracleengine.h): the
// same tables run on the embedded database (embedded_test) and on a PostgreSQL server (server_test). A case
// the server's generator refuses states that refusal; an empty expected value is NULL.

#include "oracleengine.h"
#include "text/dateformat.h"
#include "usersetting.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <set>

namespace
{

TEST_F(OracleTablesTest, DecodeAndNvlAsOracle)
{
    auto q = prepare(
        QStringLiteral("select decode(:c, 0, 'todas', 'uma') a, decode(null, null, 'n', 'x') b, "
                       "decode(2, 1, 'um', 2, 'dois') c, decode(3, 1, 'um') d, nvl(null, 5) e from dual"));
    q->paramByName(QStringLiteral("c")).setAsFloat(0);
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("a")).asString(), QStringLiteral("todas"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("b")).asString(), QStringLiteral("n"));
    EXPECT_EQ(q->fieldByName(QStringLiteral("c")).asString(), QStringLiteral("dois"));
    EXPECT_TRUE(q->fieldByName(QStringLiteral("d")).isNull());
    EXPECT_EQ(q->fieldByName(QStringLiteral("e")).asInteger(), 5);
}

// The chamber of a half carcass: two chained (+) joins and a filter on the optional table give the rows of
// the same query written with LEFT JOIN.
TEST_F(OracleTablesTest, OuterJoinPatternMatchesLeftJoin)
{
    // Two companies, the user KORVA allowed for company 1, chambers 7 and 8 with one address each, one
    // address without chamber, one line with one lot on 2026-12-10: carcass 1 in chamber 7; 2 at an address
    // without chamber; 3 without address; 4 with half 2 in chamber 8.
    const struct {
        const char *table, *rows;
    } seed[] = {
        {"korva_fis.empresa", "(1, 'Frigorífico Um', NULL), (2, 'Dois', NULL)"},
        {"korva_mat.camara", "(1, 7, 'Câmara Sete', 7), (2, 8, 'Câmara Oito', 8)"},
        {"korva_mat.endereco_almoxarifado", "(10, 1, 'C7'), (20, 2, 'C8'), (30, NULL, 'doca')"},
        {"korva_pcp.linha_producao", "(1, 1, 'Linha 1', 1, 1, NULL, 1, 'M')"},
        {"korva_pec.ordem_compra_gado", "(1, 1, 1, 1, '2026-12-10 00:00:00')"},
        {"korva_pec.lote_abate", "(1, 1, '2026-12-10 00:00:00', 1)"},
        {"korva_pec.carcaca_pesagem",
         "(1, 1, 120, 121, '2026-12-10 06:00:00'), (2, 1, 130, 131, '2026-12-10 06:01:00'), "
         "(3, 1, 140, 141, '2026-12-10 06:02:00'), (4, 1, 150, 151, '2026-12-10 06:03:00')"},
        {"korva_pec.registro_abate",
         "(1, 1, 1, 1, 10, NULL, '2026-12-10 00:00:00'), (2, 2, 1, 2, 30, NULL, '2026-12-10 00:00:00'), "
         "(3, 3, 1, 3, NULL, NULL, '2026-12-10 00:00:00'), (4, 4, 1, 4, 10, 20, '2026-12-10 00:00:00')"},
    };
    for (const auto &t : seed)
        raw(QStringLiteral("INSERT INTO %1 VALUES %2").arg(table(t.table), QString::fromUtf8(t.rows)));
    const QString oracle = QStringLiteral(
        "select cp.id_carcaca_pesagem, c.codigo_camara\n"
        "  from korva_pec.carcaca_pesagem cp, korva_pec.registro_abate r, korva_pec.lote_abate la,\n"
        "       korva_pec.ordem_compra_gado oc, korva_pcp.linha_producao lp, korva_mat.endereco_almoxarifado "
        "ea,\n"
        "       korva_mat.camara c\n"
        " where r.id_carcaca_pesagem = cp.id_carcaca_pesagem and cp.id_lote_abate = la.id_lote_abate\n"
        "   and la.id_ordem_compra_gado = oc.id_ordem_compra_gado and oc.id_linha_producao = "
        "lp.id_linha_producao\n"
        "   and nvl(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) = ea.id_endereco_almoxarifado "
        "(+)\n"
        "   and ea.id_camara = c.id_camara (+)\n"
        "   and la.data = :data_abate and oc.id_linha_producao = :id_linha_producao\n"
        "   and c.codigo_camara = decode(:codigo_camara,0,c.codigo_camara, :codigo_camara)");
    const QString leftJoin =
        QStringLiteral("select cp.id_carcaca_pesagem, c.codigo_camara\n"
                       "  from %1 cp\n"
                       "  join %2 r on r.id_carcaca_pesagem = cp.id_carcaca_pesagem\n"
                       "  join %3 la on cp.id_lote_abate = la.id_lote_abate\n"
                       "  join %4 oc on la.id_ordem_compra_gado = oc.id_ordem_compra_gado\n"
                       "  join %5 lp on oc.id_linha_producao = lp.id_linha_producao\n"
                       "  left join %6 ea\n"
                       "    on coalesce(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) = "
                       "ea.id_endereco_almoxarifado\n"
                       "  left join %7 c on ea.id_camara = c.id_camara\n"
                       " where la.data = ? and oc.id_linha_producao = ?\n"
                       "   and c.codigo_camara = case when ? = 0 then c.codigo_camara else ? end")
            .arg(table("korva_pec.carcaca_pesagem"), table("korva_pec.registro_abate"),
                 table("korva_pec.lote_abate"), table("korva_pec.ordem_compra_gado"),
                 table("korva_pcp.linha_producao"), table("korva_mat.endereco_almoxarifado"),
                 table("korva_mat.camara"));
    // Line comments at the end of conditions, which the joins move: each still ends at its line.
    QString commented = oracle;
    commented.replace(QStringLiteral("(+)\n"), QStringLiteral("(+) -- optional\n"))
        .replace(QStringLiteral(":data_abate "), QStringLiteral(":data_abate -- the day\n "));
    for (const auto &[chamber, text] :
         {std::pair{0.0, oracle}, std::pair{7.0, oracle}, std::pair{8.0, oracle}, std::pair{9.0, oracle},
          std::pair{0.0, commented}, std::pair{8.0, commented}}) {
        auto q = prepare(text);
        q->paramByName(QStringLiteral("data_abate")).setAsDate(QDate(2026, 12, 10));
        q->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(1);
        q->paramByName(QStringLiteral("codigo_camara")).setAsFloat(chamber);
        q->open();
        std::set<std::pair<int, int>> translated, expected;
        for (q->first(); !q->eof(); q->next())
            translated.insert({q->field(0).asInteger(), q->field(1).asInteger()});
        QSqlQuery r(engine_->connection());
        ASSERT_TRUE(r.prepare(leftJoin));
        for (const QVariant &v : {QVariant(QStringLiteral("2026-12-10 00:00:00")), QVariant(1.0),
                                  QVariant(chamber), QVariant(chamber)})
            r.addBindValue(v);
        ASSERT_TRUE(r.exec());
        while (r.next())
            expected.insert({r.value(0).toInt(), r.value(1).toInt()});
        EXPECT_EQ(translated, expected) << "chamber " << chamber;
        if (chamber == 0.0) { // half 2 of carcass 4 lies in chamber 8; carcasses 2 and 3 have no chamber
            EXPECT_EQ(translated, (std::set<std::pair<int, int>>{{1, 7}, {4, 8}}));
        }
    }
}

// ROUND works on the decimal a number stands for, half away from zero, at any places.
TEST_F(OracleTablesTest, RoundIsOracleRound)
{
    const struct {
        const char *expression;
        double expected;
    } cases[] = {
        {"round(0.125, 2)", 0.13},
        {"round((240 - 239.7) / 240 * 100, 2)", 0.13}, // the double is 0.12499999999999...
        {"round(2.675, 2)", 2.68},
        {"round(-2.5)", -3},
        {"round(0.5)", 1},
        {"round(1234.5678, -2)", 1200},
        {"round(1250, -2)", 1300},
        {"round(-1250, -2)", -1300},
        {"round(49, -2)", 0},
        {"round(99.96, 1)", 100},
        {"round(15.424999, 2)", 15.42},
        {"round(1e20, 2)", 1e20},
        {"round('2.45', 1)", 2.5},
    };
    for (const auto &c : cases) {
        auto q = open(QStringLiteral("select %1 v from dual").arg(QLatin1String(c.expression)));
        EXPECT_DOUBLE_EQ(q->field(0).asFloat(), c.expected) << c.expression;
    }
    auto nulls = open(QStringLiteral("select round(null, 2) a, round(1.5, null) b from dual"));
    EXPECT_TRUE(nulls->field(0).isNull());
    EXPECT_TRUE(nulls->field(1).isNull());
}

// || ranks with binary + and -, left to right, below * / and the signs.
TEST_F(OracleTablesTest, ConcatenationPrecedence)
{
    const struct {
        const char *expression, *expected;
    } cases[] = {
        {"10 - 3 || '0'", "70"},
        {"'a' || 1*2", "a2"},
        {"-5 || 'a'", "-5a"},
        {"'x' || -2", "x-2"},
        {"1 + 2 * 3 || 'z'", "7z"},
        {"(2) || 'b' || 3 * -1", "2b-3"},
        {"case when 1 = 1 then -1 || 'q' end", "-1q"},
        {"null || 'a' || null", "a"},
        // + and - after a || act on its text, left to right
        {"'1' || '2' - 3", "9"},
        {"5 || 0.5 + 1.5", "7"},
        {"1 + null || 'x'", "x"},
        {"'7' || null + 1", "8"},
        {"date '2026-12-16' - 1 || '!'", "2026-12-15 00:00:00!"},
        {"null || null", ""},
    };
    for (const auto &c : cases) {
        auto q = open(QStringLiteral("select %1 v from dual").arg(QLatin1String(c.expression)));
        EXPECT_EQ(q->field(0).asString(), QString::fromLatin1(c.expected)) << c.expression;
    }
}

// An operator after an analytic function applies to the whole OVER (...) call; a query in parentheses and
// FOR UPDATE read as Oracle reads them. Each statement's rows as one text: values by ',', rows by ';'.
TEST_F(OracleTablesTest, AnalyticsQueriesInParenthesesAndForUpdate)
{
    const auto rows = [&](const QString &sql) {
        QStringList out;
        for (auto q = open(sql); !q->eof(); q->next()) {
            QStringList row;
            for (int c = 0; c < q->fieldCount(); ++c)
                row << q->field(c).asString();
            out << row.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char(';'));
    };
    const QString data = QStringLiteral(" from (select 1 r, 2 x from dual union all select 2, 5 from dual) "
                                        "order by r");
    const struct {
        const char *statement, *expected;
    } cases[] = {
        {"select sum(x) over (order by r) - 1 s", "1;6"},
        {"select count(*) over () || 'a'", "2a;2a"},
        {"select row_number() over (order by r) * 2", "2;4"},
        {"select 1 + sum(x) over (order by r desc) * 10", "71;51"},
        {"select -max(x) over (), (min(x) over ()) || '!'", "-5,2!;-5,2!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows(QString::fromLatin1(c.statement) + data), QString::fromLatin1(c.expected))
            << c.statement;
    const struct {
        const char *statement, *expected;
    } queries[] = {
        {"(select 1 a from dual)", "1"},
        {"((select 1 a from dual))", "1"},
        {"(select 1 a from dual) union all (select 2 from dual) order by 1 desc", "2;1"},
        {"select 3 from dual minus (select 3 from dual)", ""},
        {"select * from ((select 4 a from dual))", "4"},
        {"select ((select 5 from dual)) from dual", "5"},
        // A scalar subquery as an argument or a branch stays one.
        {"select decode(1, 1, (select 7 from dual), 0) from dual", "7"},
        {"select case when 1 = 1 then (select 8 from dual) end from dual", "8"},
        {"select max((select 9 from dual)) over () from dual", "9"},
        {"select 1 from dual where 2 in ((select 1 from dual) union (select 2 from dual))", "1"},
        {"select 1 a from dual for update", "1"},
        {"select a from (select 6 a from dual) where a > 0 for update of a nowait", "6"},
        {"select 1 a from dual for update wait 5", "1"},
        {"select 1 a from dual for update skip locked", "1"},
    };
    for (const auto &q : queries)
        EXPECT_EQ(rows(QString::fromLatin1(q.statement)), QString::fromLatin1(q.expected)) << q.statement;
    const struct {
        const char *statement, *error;
    } refused[] = {
        {"select 1 from dual union select 2 from dual for update", "ORA-01786"},
        {"select distinct 1 from dual for update", "ORA-01786"},
        {"select * from (select 1 from dual for update)", "ORA-00907"},
        {"select 1 from dual for update of", "this FOR UPDATE clause"},
        {"select 1 from dual for update nowait 3", "this FOR UPDATE clause"},
    };
    for (const auto &r : refused)
        expectRefused(QString::fromLatin1(r.statement), r.error);
}

// Chains of any length run: a long chain is no deeper than a short one for SQLite (which nests calls only
// some 30 deep and takes 127 arguments per call), and a select list of thousands of SYSDATE and USER items
// keeps their names. A PostgreSQL server nests each operator, and its default max_stack_depth (2 MB) stops a
// chain of thousands of || between numbers (each a conversion to text and back) with its own one line.
TEST_F(OracleTablesTest, LongChainsAndSelectListsRun)
{
    const auto repeated = [](const char *head, const char *item, int n) {
        QString sql = QString::fromLatin1(head);
        for (int i = 0; i < n; ++i)
            sql += QString::fromLatin1(item);
        return sql;
    };
    const struct {
        QString expression, expected;
        const char *serverRefusal; // the server's own line at its default settings, where it refuses
    } cases[] = {
        {repeated("0", " + 1", 3000), QStringLiteral("3000"), nullptr},
        // || of NULL leaves the sum as text, and the next + reads it back
        {repeated("0", " + 2 - 1 || ''", 2000), QStringLiteral("2000"), "stack depth limit exceeded"},
        {repeated("0", " + 2 - 1 || ''", 100), QStringLiteral("100"), nullptr},
        {repeated("1", " * 2 / 2", 2000), QStringLiteral("1"), nullptr},
        {repeated("'x'", " || 'y'", 300), QStringLiteral("x") + QString(300, QLatin1Char('y')), nullptr},
    };
    for (const auto &c : cases) {
        const QString sql = QStringLiteral("select %1 v from dual").arg(c.expression);
        if (refusedOnServer(c.serverRefusal, sql)) continue;
        auto q = open(sql);
        EXPECT_EQ(q->field(0).asString(), c.expected) << c.expression.left(60).toStdString();
    }
    // Oracle's own bound is 1,000 items; the server's, 1,664.
    const struct {
        int items;
        const char *serverRefusal;
    } lists[] = {{1000, nullptr}, {2000, "target lists can have at most 1664 entries"}};
    for (const auto &l : lists) {
        QStringList items;
        for (int i = 0; i < l.items; ++i)
            items << (i % 2 ? QStringLiteral("user") : QStringLiteral("sysdate"));
        const QString sql =
            QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from dual");
        if (refusedOnServer(l.serverRefusal, sql)) continue;
        auto q = open(sql);
        ASSERT_EQ(q->fieldCount(), l.items);
        EXPECT_EQ(q->field(0).fieldName(), QStringLiteral("SYSDATE"));
        EXPECT_EQ(q->field(l.items - 1).fieldName(), QStringLiteral("USER"));
    }
}

// Numbers are Oracle's exact decimals: sums, differences, products and quotients of stored weights give the
// decimal the user typed, and ROUND rounds that decimal, whatever the machine's locale.
TEST_F(OracleTablesTest, NumbersAreExactDecimalsInTheUsersSetting)
{
    const UsersSetting setting;
    if (!setting.localeAvailable()) GTEST_SKIP() << "no pt_BR.UTF-8 locale on this machine";
    engine_->createTable(QStringLiteral("w"), QStringLiteral("k INTEGER, hot NUMBER, chk NUMBER"));
    raw(QStringLiteral("INSERT INTO w VALUES (1, 100.3, 100.0), (1, 100.1, 100.4), (2, 120.0, 119.7), "
                       "(2, 120.0, 120.0), (3, 16.9, 16.8), (3, 17.0, 17.0)"));
    const struct {
        const char *expression;
        QVariant expected; // exact: a whole number as an integer, anything else the double of the decimal
    } cases[] = {
        {"round(66.666, 2)", 66.67},
        {"0.1 + 0.2", 0.3},
        {"1.1 * 3", 3.3},
        {"0.3 / 0.1", qlonglong(3)},
        {"round(0.125, 2)", 0.13},
        {"trunc(0.29 * 100)", qlonglong(29)},
        {"mod(10.3, 0.1)", qlonglong(0)},
        {"(select sum(hot) - sum(chk) from w where k = 1)", qlonglong(0)},
        {"(select round((sum(hot) - sum(chk)) / sum(hot) * 100, 2) from w where k = 2)", 0.13},
        {"(select sum(hot) - sum(chk) from w where k = 2)", 0.3},
        {"(select sum(hot) from w where k = 3)", 33.9},
        {"(select avg(hot) from w where k = 3)", 16.95},
        {"(select max(s) from (select sum(hot - chk) over (partition by k) s from w))", 0.3},
        {"(select min(s) from (select sum(hot) over (order by hot rows between 1 preceding and current row) "
         "s "
         "from w where k = 3))",
         16.9},
        // Whole units of 10^-4 where they fit, decimals beyond: more places, and sums past 64 bits.
        {"(select sum(x) from (select 0.1 x from dual union all select 0.00001 from dual union all "
         "select 0.2 from dual))",
         0.30001},
        {"(select sum(x) - 18446744073709551616 from (select 9223372036854775807 x from dual union all "
         "select 9223372036854775809 from dual))",
         qlonglong(0)},
        {"(select sum(x) from (select 922337203685477.5 x from dual union all select 922337203685477.5 "
         "from dual union all select -1844674407370955 from dual))",
         qlonglong(0)},
        // Values that fit the whole units alone but not added up (9 x 10^18 units each).
        {"(select sum(x) from (select 900000000000000 x from dual union all select 900000000000000 from "
         "dual))",
         qlonglong(1800000000000000)},
        {"(select avg(x) from (select 900000000000000 x from dual union all select 900000000000000 from "
         "dual))",
         qlonglong(900000000000000)},
        // A sliding frame of two rows over three: the first row leaves the frame (the inverse step) after
        // the second went to the decimal sum.
        {"(select sum(s) from (select sum(x) over (order by k rows between 1 preceding and current row) s "
         "from (select 1 k, 900000000000000 x from dual union all select 2, 900000000000000 from dual "
         "union all select 3, 1 from dual)))",
         qlonglong(3600000000000001)},
    };
    for (const auto &c : cases) {
        const QVariant v =
            open(QStringLiteral("select %1 v from dual").arg(QLatin1String(c.expression)))->field(0).value();
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.expression;
        EXPECT_EQ(v.toDouble(), c.expected.toDouble()) << c.expression;
    }
    EXPECT_TRUE(open(QStringLiteral("select sum(hot) v from w where k = 9"))->field(0).isNull());
    // 'inf' and 'nan' are no numbers to Oracle.
    for (const char *expression : {"1 / 'inf'", "round('nan')", "trunc('inf', 1)", "'infinity' * 2",
                                   "(select sum(x) from (select 'nan' x from dual))"})
        expectRefused(QStringLiteral("select %1 v from dual").arg(QLatin1String(expression)), "ORA-01722");
    // Nor does a number leave the database as infinity.
    for (const char *expression : {"1e400", "-1e400", "1e308 * 10", "'1e400' + 0"})
        expectRefused(QStringLiteral("select %1 v from dual").arg(QLatin1String(expression)), "ORA-01426");
}

// Whole numbers past a 64-bit integer keep every digit (NUMBER holds 38), as the exact decimal's text; a
// result beyond NUMBER's range is ORA-01426, not a double's infinity.
TEST_F(OracleTablesTest, WholeNumbersPastIntegersStayExact)
{
    const QString nines = QStringLiteral("(select 9e18 x from dual union all select 9e18 from dual "
                                         "union all select 3 from dual)");
    const struct {
        QString statement;
        QVariant expected;
    } cases[] = {
        {QStringLiteral("select 12345678901234567890123 - 12345678901234567890000 v from dual"),
         qlonglong(123)},
        {QStringLiteral("select 12345678901234567890123 v from dual"),
         QStringLiteral("12345678901234567890123")},
        {QStringLiteral("select -12345678901234567890123 + 1 v from dual"),
         QStringLiteral("-12345678901234567890122")},
        {QStringLiteral("select 99999999999999999999 * 10 v from dual"),
         QStringLiteral("999999999999999999990")},
        {QStringLiteral("select 12345678901234567890123 || 'x' v from dual"),
         QStringLiteral("12345678901234567890123x")},
        {QStringLiteral("select 1e20 v from dual"), QStringLiteral("100000000000000000000")},
        {QStringLiteral("select 1e125 - 1e125 v from dual"), qlonglong(0)},
        // With decimals, from 10^15 on, where a double would lose them.
        {QStringLiteral("select 12345678901234567890123 / 1000 v from dual"),
         QStringLiteral("12345678901234567890.123")},
        {QStringLiteral("select 12345678901234567890.5 + 0.25 v from dual"),
         QStringLiteral("12345678901234567890.75")},
        {QStringLiteral("select -1000000000000000.5 * 1 v from dual"), QStringLiteral("-1000000000000000.5")},
        {QStringLiteral("select 999999999999999.5 * 1 v from dual"), 999999999999999.5},
        {QStringLiteral("select 1 / 4 v from dual"), 0.25},
        // SUM adds exactly and hands the exact sum on.
        {QStringLiteral("select sum(x) v from ") + nines, QStringLiteral("18000000000000000003")},
        {QStringLiteral("select sum(x) - 9e18 - 9e18 v from ") + nines, qlonglong(3)},
        {QStringLiteral("select max(s) v from (select sum(x) over () - 9e18 - 9e18 s from ") + nines +
             QLatin1Char(')'),
         qlonglong(3)},
        {QStringLiteral("select avg(x) v from ") + nines, qlonglong(6000000000000000001)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(open(c.statement)->field(0).value(), c.expected) << c.statement.toStdString();
    // The program reads such a value as the number it is.
    EXPECT_DOUBLE_EQ(open(QStringLiteral("select sum(x) v from ") + nines)->field(0).asFloat(), 1.8e19);
    for (const char *expression : {"1e125 * 10", "-1e125 * 10", "9e125 + 1e125", "1e126", "1e400 - 1"})
        expectRefused(QStringLiteral("select %1 v from dual").arg(QLatin1String(expression)), "ORA-01426");
}

// Dates are wall-clock values: no time zone between a parameter, the stored text, the arithmetic and the
// value read back, so that the day daylight saving began at midnight behaves as every other day.
TEST_F(OracleTablesTest, DatesAreWallClockValuesInTheUsersSetting)
{
    const UsersSetting setting;
    const QDate change(2018, 11, 4); // America/Sao_Paulo had no 00:00 on this day
    raw(QStringLiteral("INSERT INTO %1 (id_inconsistencia, data) "
                       "VALUES (1, '2018-11-03 00:00:00'), (2, '2018-11-04 00:06:55'), (3, '2018-11-05 "
                       "00:00:00')")
            .arg(table("korva_fis.inconsistencia_contabilizacao")));
    const auto dates = QStringLiteral("(select id_inconsistencia i, data d from "
                                      "korva_fis.inconsistencia_contabilizacao)");
    auto q = prepare(QStringLiteral("select count(*) n from %1 where d >= :dia and d < :dia + 1").arg(dates));
    q->paramByName(QStringLiteral("dia")).setAsDate(change);
    q->open();
    EXPECT_EQ(q->fieldByName(QStringLiteral("n")).asInteger(), 1) << "the day's midnight exists";
    const struct {
        const char *expression;
        QVariant expected;
    } cases[] = {
        {"(select max(d) - min(d) from x)", qlonglong(2)},
        {"(select d + 2 from x where i = 1)", text::wallClock(QDate(2018, 11, 5))},
        {"(select d + 0 from x where i = 2)", text::wallClock(change, QTime(0, 6, 55))},
        {"(select trunc(d) from x where i = 2)", text::wallClock(change)},
        {"date '2018-11-03' + 1", text::wallClock(change)},
        {"date '2018-11-03' + 1.5", text::wallClock(change, QTime(12, 0))},
    };
    for (const auto &c : cases) {
        const QVariant v =
            open(QStringLiteral("with x as %1 select %2 v from dual").arg(dates, QLatin1String(c.expression)))
                ->field(0)
                .value();
        EXPECT_EQ(v, c.expected) << c.expression << ": " << v.toString().toStdString();
    }
    // Out of the years 1 to 9999 on every path, SYSDATE and literals as columns.
    for (const char *expression : {"sysdate + 3000000", "date '9999-12-31' + 1", "date '0001-01-01' - 1"})
        expectRefused(QStringLiteral("select %1 v from dual").arg(QLatin1String(expression)), "ORA-01841");
}

// Dates move by days, TRUNC cuts dates and numbers, a division by zero is an error, an empty string is NULL.
TEST_F(OracleTablesTest, NoSilentWrongResults)
{
    engine_->fixClock(text::wallClock(QDate(2026, 12, 16), QTime(10, 30)));
    const struct {
        const char *expression;
        QVariant expected;
    } cases[] = {
        {"sysdate - 1", text::wallClock(QDate(2026, 12, 15), QTime(10, 30))},
        {"sysdate + 0.5", text::wallClock(QDate(2026, 12, 16), QTime(22, 30))},
        {"trunc(sysdate)", text::wallClock(QDate(2026, 12, 16), QTime(0, 0))},
        {"sysdate - trunc(sysdate)", 0.4375},
        {"nvl(trim('  '), 'x')", QStringLiteral("x")},
        {"nvl(ltrim('   '), 'y')", QStringLiteral("y")},
        {"rtrim(' a  ')", QStringLiteral(" a")},
        {"trunc(-7.89, 1)", -7.8},
        {"trunc(1234.5, -2)", 1200.0},
        {"trunc(2.999)", 2.0},
        {"10 / 4", 2.5},
        // + and - over a date column's value and over numbers
        {"d + 1", text::wallClock(QDate(2026, 12, 17), QTime(10, 0))},
        {"d - 0.25 - 1", text::wallClock(QDate(2026, 12, 15), QTime(4, 0))},
        {"1 + d", text::wallClock(QDate(2026, 12, 17), QTime(10, 0))},
        {"sysdate - d", 0.5 / 24},
        {"1 + 2 - 4", qlonglong(-1)},
        {"'12' + 1", qlonglong(13)},
        {"9223372036854775807 + 1", QStringLiteral("9223372036854775808")},
        // A DATE's value against a text literal in the session's format; a text literal is no DATE.
        {"decode('2026-12-16 10:00:00', d, 'a', 'b')", QStringLiteral("a")},
        {"decode(d, '2026-12-16 10:00:00', 'a', 'b')", QStringLiteral("a")},
        {"decode(d, '2026-12-16 ' || '10:00:00', 'a', 'b')", QStringLiteral("a")},
        {"decode(trim(' 2026-12-16 10:00:00'), d, 'a', 'b')", QStringLiteral("a")},
        {"nvl(null + 1, 7)", qlonglong(7)},
        // A minus sign negates text that is a number too.
        {"-'12' + 1", qlonglong(-11)},
    };
    raw(QStringLiteral("INSERT INTO %1 (id_inconsistencia, data) "
                       "VALUES (1, '2026-12-16 10:00:00')")
            .arg(table("korva_fis.inconsistencia_contabilizacao")));
    for (const auto &c : cases) {
        auto q = open(
            QStringLiteral("select %1 v from (select data d from korva_fis.inconsistencia_contabilizacao)")
                .arg(QLatin1String(c.expression)));
        const QVariant v = q->field(0).value();
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble()) << c.expression;
        else
            EXPECT_EQ(v, c.expected) << c.expression;
    }
    const struct {
        const char *expression, *error;
    } refused[] = {
        {"5 / (3 - 3)", "ORA-01476"},
        {"'a' || 1 + 2", "ORA-01722"},
        {"'x' - 1", "ORA-01722"},
        {"d + d", "ORA-00975"},
        {"1 - d", "ORA-00932"},
        // A minus sign is Oracle's: SQLite's would give 0 and -12.
        {"-'abc'", "ORA-01722"},
        {"-'12abc' + 1", "ORA-01722"},
        {"-d", "ORA-00932"},
        // DECODE against a DATE: a text in another shape than the session's dates, a number.
        {"decode('2012-01-01', d, 'a', 'b')", "ORA-01861"},
        {"decode(1, d, 'a', 'b')", "ORA-00932"},
        {"decode(1, sysdate, 'a', 'b')", "ORA-00932"},
    };
    for (const auto &r : refused)
        expectRefused(
            QStringLiteral("select %1 v from (select data d from korva_fis.inconsistencia_contabilizacao)")
                .arg(QLatin1String(r.expression)),
            r.error);
    engine_->fixClock(QDateTime());
}

// The supported functions with Oracle's documented results; an empty expected value is NULL.
// A value read back against the expected one: invalid expects NULL, a number compares as a double.
void expectValue(const QVariant &v, const QVariant &expected, const char *expression)
{
    if (!expected.isValid())
        EXPECT_TRUE(v.isNull()) << expression << " gave " << v.toString().toStdString();
    else if (expected.typeId() == QMetaType::Int || expected.typeId() == QMetaType::Double)
        EXPECT_DOUBLE_EQ(v.toDouble(), expected.toDouble()) << expression;
    else
        EXPECT_EQ(v, expected) << expression;
}

TEST_F(OracleTablesTest, FunctionsGiveOraclesResults)
{
    const struct {
        const char *expression;
        QVariant expected; // invalid: NULL
    } cases[] = {
        // SUBSTR: position 0 is 1, negative counts from the end, a length below 1 or a start outside is NULL.
        {"substr('TechOnTheNet', 1, 4)", QStringLiteral("Tech")},
        {"substr('TechOnTheNet', -3, 3)", QStringLiteral("Net")},
        {"substr('TechOnTheNet', 6)", QStringLiteral("nTheNet")},
        {"substr('TechOnTheNet', -8, 0)", {}},
        {"substr('TechOnTheNet', -8, -1)", {}},
        {"substr('abcdef', 0, 2)", QStringLiteral("ab")},
        {"substr('abc', -5, 2)", {}},
        {"substr('abc', 4)", {}},
        {"substr('abcdef', 2.9, 2.9)", QStringLiteral("bc")},
        {"substr(12345, 2, 3)", QStringLiteral("234")},
        {"substr(null, 1, 2)", {}},
        {"substr('abc', null)", {}},
        // Empty results are NULL whatever produced them.
        {"nvl(trim('  '), 'x')", QStringLiteral("x")},
        {"nvl(replace('aa', 'a'), 'z')", QStringLiteral("z")},
        {"nvl(upper(''), 'u')", QStringLiteral("u")},
        {"nvl(rtrim('xx', 'x'), 'r')", QStringLiteral("r")},
        {"nvl('' || '', 'n')", QStringLiteral("n")},
        {"nvl(substr('abc', 2, 0), 's')", QStringLiteral("s")},
        // REPLACE: a null search changes nothing, a null replacement removes.
        {"replace('JACK and JUE', 'J', 'BL')", QStringLiteral("BLACK and BLUE")},
        {"replace('abc', null, 'x')", QStringLiteral("abc")},
        {"replace('abcb', 'b', null)", QStringLiteral("ac")},
        {"replace('abcb', 'b')", QStringLiteral("ac")},
        // LENGTH, INSTR, the trims of a set.
        {"length('Ação')", 4},
        {"length('')", {}},
        {"length(0.5)", 2},
        {"instr('CORPORATE FLOOR', 'OR', 3, 2)", 14},
        {"instr('CORPORATE FLOOR', 'OR', -3, 2)", 2},
        {"instr('abc', 'b')", 2},
        {"instr('abc', 'z')", 0},
        {"instr('abc', 'b', 0)", 0},
        {"ltrim('xxyabc', 'xy')", QStringLiteral("abc")},
        {"rtrim('abcxyx', 'xy')", QStringLiteral("abc")},
        // DECODE compares as the first search value's type; NULL matches NULL.
        {"decode(1, '01', 'num', 'str')", QStringLiteral("str")},
        {"decode('01', 1, 'num', 'str')", QStringLiteral("num")},
        {"decode(null, null, 'n', 'x')", QStringLiteral("n")},
        {"decode(2, 1, 'a', 2, 'b')", QStringLiteral("b")},
        {"decode(3, 1, 'a', 2, 'b')", {}},
        {"decode(date '2012-01-01', date '2012-01-01', 'd', 'x')", QStringLiteral("d")},
        // A text literal shaped like a date is text: compared as text, never refused as a DATE.
        {"decode('x', '2012-01-01 00:00:00', 'a', 'b')", QStringLiteral("b")},
        {"decode(5, '2012-01-01 00:00:00', 'a', 'b')", QStringLiteral("b")},
        {"decode('2012-01-01 00:00:00', '2012-01-01 00:00:00', 'a', 'b')", QStringLiteral("a")},
        // So is a text an expression makes (||, a text function), whatever its shape.
        {"decode(5, '2012-01-01 ' || '00:00:00', 'a', 'b')", QStringLiteral("b")},
        {"decode('x', substr('2012-01-01 00:00:00', 1), 'a', 'b')", QStringLiteral("b")},
        {"decode(5, upper('2012-01-01 00:00:00'), 'a', 'b')", QStringLiteral("b")},
        {"decode(1 + 1 || '', '2', 'a', 'b')", QStringLiteral("a")},
        // Numbers.
        {"round(1234.5678, -2)", 1200},
        {"trunc(1234.5678, -2)", 1200},
        {"mod(11, 4)", 3},
        {"mod(-11, 4)", -3},
        {"mod(11, 0)", 11},
        {"abs(-2.5)", 2.5},
        {"floor(-2.1)", -3},
        {"ceil(2.1)", 3},
        {"sign(-7)", -1},
        {"nvl2(null, 'a', 'b')", QStringLiteral("b")},
        {"nvl2(0, 'a', 'b')", QStringLiteral("a")},
        // An operator keyword before a parenthesis is no call: its right side is an operand like any other.
        {"case when 'ab' like ('a') || '%' then 1 else 0 end", 1},
        {"case when 'ab' like ('z') || '%' then 1 else 0 end", 0},
        {"case when 2 between (1) + 1 and 3 then 1 else 0 end", 1},
        {"case when 5 between (1) + 1 and (2) * 2 then 1 else 0 end", 0},
        // Numbers in a concatenation are written as Oracle writes them.
        {"0.5 || 'a'", QStringLiteral(".5a")},
        {"1.0 || 'x'", QStringLiteral("1x")},
        // DATE literals, with a date's arithmetic.
        {"date '2026-12-16' + 1", text::wallClock(QDate(2026, 12, 17), QTime(0, 0))},
        {"date '2026-12-16' - date '2026-12-01'", 15},
    };
    for (const auto &c : cases)
        expectValue(open(QStringLiteral("select %1 v from dual").arg(QString::fromUtf8(c.expression)))
                        ->field(0)
                        .value(),
                    c.expected, c.expression);
}

// MIN / MAX ... KEEP (DENSE_RANK FIRST | LAST ORDER BY key): the rows of the first or last rank by key, with
// Oracle's null placement, then the least or greatest value among them.
TEST_F(OracleTablesTest, KeepTakesTheFirstOrLastRank)
{
    engine_->createTable(QStringLiteral("c"), QStringLiteral("g INTEGER, id INTEGER, d DATE, w NUMBER"));
    raw(QStringLiteral("INSERT INTO c VALUES (1, 10, '2026-12-01 08:00:00', 101.5), "
                       "(1, 12, '2026-12-03 08:00:00', 99.8), (1, 11, '2026-12-03 08:00:00', 100.2), "
                       "(2, 20, NULL, 50), (2, 21, '2026-12-02 00:00:00', 51), "
                       "(3, 30, '2026-12-05 00:00:00', NULL), (3, 31, '2026-12-01 00:00:00', 7)"));
    // The embedded file's columns take any value, text in a number column too; the server's do not.
    if (!onServer())
        raw(QStringLiteral(
            "INSERT INTO c VALUES (4, 40, '2026-11-30 00:00:00', 'x'), (4, 41, '2026-11-30 00:00:00', 'y')"));
    const struct {
        const char *expression;
        QVariant expected; // invalid: NULL
        bool embeddedOnly = false;
    } cases[] = {
        {"max(w) keep (dense_rank last order by id) from c where g = 1", 99.8},
        // Ties on the key: all rows of that rank count.
        {"max(w) keep (dense_rank last order by d) from c where g = 1", 100.2},
        {"min(w) keep (dense_rank last order by d) from c where g = 1", 99.8},
        {"min(w) KEEP (DENSE_RANK FIRST ORDER BY d) from c where g = 1", 101.5},
        {"max(w) keep (dense_rank first order by id desc) from c where g = 1", 99.8},
        // Nulls are last ascending and first descending, unless said otherwise.
        {"max(w) keep (dense_rank last order by d) from c where g = 2", 50},
        {"max(w) keep (dense_rank last order by d nulls first) from c where g = 2", 51},
        {"max(w) keep (dense_rank first order by d desc) from c where g = 2", 50},
        {"max(w) keep (dense_rank first order by d desc nulls last) from c where g = 2", 51},
        // A null value in the chosen rank is no value; no rows give NULL.
        {"max(w) keep (dense_rank last order by d) from c where g = 3", {}},
        {"max(w) keep (dense_rank last order by d) from c where g = 9", {}},
        {"max(w) keep (dense_rank first order by d) from c where g = 4", QStringLiteral("y"), true},
        {"max(w + 1) keep (dense_rank last order by id - 0) from c where g = 1", 100.8},
    };
    for (const auto &c : cases)
        if (!c.embeddedOnly || !onServer())
            expectValue(
                open(QStringLiteral("select %1").arg(QString::fromUtf8(c.expression)))->field(0).value(),
                c.expected, c.expression);
    // Per group, and in a correlated subquery (the last check weight of each half).
    const auto column = [&](const char *sql) {
        QList<double> values;
        for (auto q = open(QString::fromUtf8(sql)); !q->eof(); q->next())
            values << q->field(1).value().toDouble();
        return values;
    };
    EXPECT_EQ(
        column("select g.g, (select max(x.w) keep (dense_rank last order by x.id) from c x where x.g = g.g)\n"
               "  from (select 1 g from dual union all select 2 g from dual) g order by 1"),
        (QList<double>{99.8, 51}));
    EXPECT_EQ(
        column(
            "select g, min(w) keep (dense_rank first order by id) from c where g < 3 group by g order by g"),
        (QList<double>{101.5, 50}));
}

// What the embedded database does not support is refused by the translator, by name and position.
TEST_F(OracleTablesTest, UnsupportedConstructsAreRefusedByName)
{
    const struct {
        const char *statement, *message;
    } cases[] = {
        {"select sinh(1) from dual",
         "the unknown function SINH (ORA-00904: \"SINH\": invalid identifier) at line 1, column 8"},
        {"select ifnull(null, 1) from dual", "ORA-00904: \"IFNULL\""},
        {"select korva_user() from dual", "ORA-00904: \"KORVA_USER\""},
        {"select korva.pkg_unknown.x(1) from dual", "ORA-00904: \"KORVA.PKG_UNKNOWN.X\""},
        {"select cast(3.6 as integer) from dual", "CAST, which the embedded database does not support"},
        {"select max(1, 2) from dual", "MAX with 2 argument(s) (ORA-00909"},
        {"select substr('a') from dual", "SUBSTR with 1 argument(s)"},
        {"select trim(leading 'x' from 'xa') from dual", "TRIM ... FROM"},
        {"select timestamp '2026-01-01 00:00:00' from dual", "a TIMESTAMP literal"},
        {"select date '2026-02-30' from dual", "the DATE literal '2026-02-30' (ORA-01861"},
        {"select 1 from dual where rownum = 1", "ROWNUM, which the embedded database does not support"},
        {"select current_date from dual", "CURRENT_DATE, which"},
        {"select systimestamp from dual", "SYSTIMESTAMP, which"},
        {"select level from dual connect by level < 3", "LEVEL, which"},
        {"select 1 from dual connect by 1 = 0", "CONNECT BY, which"},
        {"select sum(1) keep (dense_rank last order by 1) from dual", "KEEP other than after MIN"},
        {"select max(1) keep (rank last order by 1) from dual", "this KEEP clause"},
        {"select max(1) keep (dense_rank last order by 1, 2) from dual", "more than one ORDER BY key"},
        {"select max(1) keep (dense_rank last order by) from dual", "without an ORDER BY key"},
        {"select max(1) keep (dense_rank last order by 1) over () from dual", "KEEP ... OVER"},
    };
    for (const auto &c : cases) {
        try {
            open(QString::fromUtf8(c.statement));
            ADD_FAILURE() << c.statement << " ran";
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
        }
    }
    // A call of an unsupported function never reaches SQLite, where it could run with another meaning.
    EXPECT_THROW(open(QStringLiteral("select instr('abc', 'b') from dual where rtrim('a', 'b', 'c') = 'a'")),
                 std::exception);
    for (const char *valid :
         {"select count(*), sum(1), min(1), max(1), avg(1) from dual",
          "select x from (select 1 x from dual) where exists (select 1 from dual) and 1 in (1, 2)",
          "select row_number() over (order by 1) from dual"})
        EXPECT_NO_THROW(open(QString::fromUtf8(valid))) << valid;
    EXPECT_NO_THROW(prepare(QStringLiteral("begin korva.set_nls_parameters; end;"))->execSql());
}

// A text column gives back the characters it holds even where they look like a date-time; a date column, a
// column of a view over it and an expression give a date-time.
TEST_F(OracleTablesTest, TextThatLooksLikeADateStaysText)
{
    raw(QStringLiteral("INSERT INTO %1 (id_inconsistencia, data, chave) "
                       "VALUES (1, '2026-12-16 10:00:00', '2026-12-16 10:00:00')")
            .arg(table("korva_fis.inconsistencia_contabilizacao")));
    const QDateTime when = text::wallClock(QDate(2026, 12, 16), QTime(10, 0));
    struct Case {
        const char *column;
        QVariant expected;
    };
    const Case cases[] = {
        {"chave", QStringLiteral("2026-12-16 10:00:00")},   {"data", when},      {"v.data", when},
        {"v.chave", QStringLiteral("2026-12-16 10:00:00")}, {"max(data)", when}, {"nvl(data, sysdate)", when},
    };
    for (const Case &c : cases) {
        const auto q = open(QStringLiteral("select %1 from (select data, chave from "
                                           "korva_fis.inconsistencia_contabilizacao) v")
                                .arg(QLatin1String(c.column)));
        EXPECT_EQ(q->field(0).value(), c.expected)
            << c.column << ": " << q->field(0).asString().toStdString();
    }
    // A date column without a value still reads as a date column.
    raw(QStringLiteral("UPDATE %1 SET data = NULL").arg(table("korva_fis.inconsistencia_contabilizacao")));
    EXPECT_EQ(
        open(QStringLiteral("select data from korva_fis.inconsistencia_contabilizacao"))->field(0).dataType(),
        db::DataType::DateTime);
}

} // namespace
