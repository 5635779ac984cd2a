/*
 * Checks the translator by exact text: Oracle statements go in, and the SQLite text that comes out
 * must match character for character, so even a change of spacing or keyword case in the output
 * fails here. No database is opened, so the korva_ functions in the expected texts are only names
 * and their results are not tested. Statements the translator cannot handle must raise
 * TranslateError, whose construct, line and column are compared with the place in the input. The
 * last test covers the values passed to and read from storage. The tests share no state and can
 * run in any order.
 */
#include "enterprise/oracletranslator.h"
#include "qtprinters.h"
#include "text/dateformat.h"

#include <QDateTime>

#include <gtest/gtest.h>

using enterprise::OracleTranslator;
using enterprise::TranslateError;

namespace
{

// Serves the cases where one Oracle statement must give exactly one SQLite statement. The input is
// read as UTF-8 because some cases carry accented aliases. An exception from translate() is not
// caught here, so it ends the calling test and its remaining rows go unchecked.
QString one(const char *oracle)
{
    const QStringList out = OracleTranslator().translate(QString::fromUtf8(oracle));
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_EQ(out.size(), 1) << oracle;
    // value(0) gives an empty string when the list is empty, so the caller's comparison fails in
    // the ordinary way instead of indexing past the end.
    return out.value(0);
}

// One row of the table below; construct is only the label printed when the row fails.
struct Case {
    const char *construct;
    const char *oracle;
    const char *sqlite;
};

TEST(OracleTranslator, OneCasePerConstruct)
{
    // Arithmetic becomes a first operand followed by pairs of operator code and operand, which
    // keeps the left to right order: a + b - c gives korva_arith(a, 1, b, -1, c), and in korva_mul
    // 1 multiplies while -1 divides. A leading minus becomes a subtraction from 0. ORDER BY terms
    // get an explicit null placement because Oracle puts nulls last when ascending and first when
    // descending, the reverse of SQLite's default; a placement already written is kept. The last
    // row also shows that the newline after a closing comment is dropped.
    const Case cases[] = {
        {"schema table, package function without parentheses",
         "select nome from korva_fis.empresa where codigo_empresa = KORVA.PKG_KORVA.GET_EMPRESA",
         "select nome from \"korva_fis.empresa\" where codigo_empresa = korva_pkg_korva_get_empresa()"},
        {"function with arguments", "select korva.pkg_erro.mensagem_erro(:1) mensagem from dual",
         "select korva_pkg_erro_mensagem_erro(:1) mensagem from dual"},
        {"SYSDATE, DUAL, quoted alias", "SELECT SYSDATE \"Data\" FROM DUAL",
         "SELECT korva_sysdate() \"Data\" FROM DUAL"},
        {"USER", "select trim(user) u from dual", "select trim(korva_user()) u from dual"},
        {"SYSDATE and USER keep their names as whole select items",
         "select sysdate, x.a, user from t x where x.d < sysdate order by user",
         "select korva_sysdate() AS \"SYSDATE\", x.a, korva_user() AS \"USER\" from t x where x.d < "
         "korva_sysdate() "
         "order by korva_user() NULLS LAST"},
        {"empty literal is null", "select * from t where a = '' or b <> 'x'",
         "select * from t where a = NULL or b <> 'x'"},
        {"MINUS", "select a from t minus select a from u", "select a from t EXCEPT select a from u"},
        {"queries in parentheses among set operators, in a subquery and in a call",
         "select max((select 1 from dual)) from t where a in ((select a from u) minus select b from w union "
         "all "
         "(select c from v order by c))",
         "select max((select 1 from dual)) from t where a in (SELECT * FROM (select a from u) EXCEPT select "
         "b "
         "from w union all SELECT * FROM (select c from v order by c NULLS LAST))"},
        {"concatenation skips nulls", "select a || '-' || b.c x from t b",
         "select nullif(korva_text(a) || korva_text('-') || korva_text(b.c), '') x from t b"},
        {"concatenation of calls inside CASE",
         "select case when x = 0 then 'A' else t.c || nvl(t.d, 'z') end from t",
         "select case when x = 0 then 'A' else nullif(korva_text(t.c) || korva_text(nvl(t.d, 'z')), '') end "
         "from t"},
        {"exact products and quotients, left to right, zero divisor refused",
         "select a / b, (a-b) / nullif(c, 0) * 100, a/-b, count(*), t.* from t",
         "select korva_mul(a, -1, b), korva_mul((korva_arith(a, -1, b)), -1, nullif(c, 0), 1, 100), "
         "korva_mul(a, -1, korva_arith(0, -1, b)), count(*), t.* from t"},
        {"+ and - of numbers and dates, left to right, signs and products kept",
         "select a + b - c, -a * 2 + b, x - -y, case when 1 = 1 then 2 end + 1, t.d - 1 || 'x' from t",
         "select korva_arith(a, 1, b, -1, c), korva_arith(korva_mul(korva_arith(0, -1, a), 1, 2), 1, b), "
         "korva_arith(x, -1, korva_arith(0, -1, y)), "
         "korva_arith(case when 1 = 1 then 2 end, 1, 1), korva_arith(t.d, -1, 1, 0, 'x') from t"},
        {"SYSDATE and DATE literals take the same arithmetic as columns",
         "select sysdate - 1, sysdate + x.n * 2, sysdate - x.d, date '2024-01-31' + 1 from t x",
         "select korva_arith(korva_sysdate(), -1, 1), korva_arith(korva_sysdate(), 1, korva_mul(x.n, 1, 2)), "
         "korva_arith(korva_sysdate(), -1, x.d), korva_arith('2024-01-31 00:00:00', 1, 1) from t x"},
        {"null ordering", "select * from t order by a, b desc, c asc, d nulls first, 1",
         "select * from t order by a NULLS LAST, b desc NULLS FIRST, c asc NULLS LAST, d nulls first, 1 "
         "NULLS LAST"},
        {"ordering in a window and before a comment",
         "select sum(x) over (partition by y order by z desc) from t order by \"Código\" ASC /* ORDER ASC */",
         "select sum(x) over (partition by y order by z desc NULLS FIRST) from t order by \"Código\" ASC "
         "NULLS LAST /* "
         "ORDER ASC */"},
        {"DELETE without FROM", "delete korva.korva_session where name like '*BDE*%'",
         "delete FROM \"korva.korva_session\" where name like '*BDE*%'"},
        {"outer join", "select * from a, b where a.x = b.x (+) and b.y(+) = 3",
         "select * from a LEFT JOIN b ON a.x = b.x AND b.y = 3"},
        {"chained outer joins with a filter on the optional table",
         "select * from a, b, c where a.x = b.x (+) and b.y = c.y (+) and c.z = 1",
         "select * from a LEFT JOIN b ON a.x = b.x LEFT JOIN c ON b.y = c.y where c.z = 1"},
        {"outer join to an inline view",
         "select * from korva_pec.a a, (select 1 x from dual) u where a.x = u.x (+)",
         "select * from \"korva_pec.a\" a LEFT JOIN (select 1 x from dual) u ON a.x = u.x"},
        {"outer join condition with a call and BETWEEN kept apart",
         "select * from r, ea where x between 1 and 2 and nvl(r.b, r.a) = ea.id (+)",
         "select * from r LEFT JOIN ea ON nvl(r.b, r.a) = ea.id where x between 1 and 2"},
        {"KEEP: the first or last rank's least or greatest value, null placement spelled out",
         "select max(u.peso) keep (dense_rank last order by u.id), min(a + 1) KEEP (DENSE_RANK FIRST ORDER "
         "BY "
         "t.d desc nulls last) from korva_pec.u u, t",
         "select korva_keep(u.peso, u.id, 3), korva_keep(korva_arith(a, 1, 1), t.d, 4) from \"korva_pec.u\" "
         "u, "
         "t"},
        {"strings and comments are left alone", "select ':x || (+)' /* a / b */ from dual -- USER\n",
         "select ':x || (+)' /* a / b */ from dual -- USER"},
    };
    // A mismatch is not fatal, so one run reports all the rows that differ.
    for (const Case &c : cases)
        EXPECT_EQ(one(c.oracle), QString::fromUtf8(c.sqlite)) << c.construct;
}

// PL/SQL blocks and session commands have no SQLite counterpart, so procedure calls come out as
// SELECTs of a function named after the whole dotted path in lower case, with underscores for the
// dots. Comparing whole lists also checks how many statements a block yields.
TEST(OracleTranslator, BlocksAndSessionStatements)
{
    const OracleTranslator t;
    EXPECT_EQ(t.translate(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;")),
              QStringList{QStringLiteral("SELECT korva_set_nls_parameters()")});
    // Arguments keep their bind names, so values bound to :empresa still find their place after
    // translation.
    EXPECT_EQ(t.translate(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;")),
              QStringList{QStringLiteral("SELECT korva_pkg_korva_set_empresa(:empresa)")});
    EXPECT_EQ(
        t.translate(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;")),
        QStringList{QStringLiteral("SELECT korva_fis_pkg_inconsistencia_contabil_grava_inconsistencia()")});
    // Two statements in one block give two list entries in source order. The extra parentheses
    // around the expected list keep the preprocessor from splitting the macro's arguments at the
    // comma between its entries.
    EXPECT_EQ(
        t.translate(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                                   "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;")),
        (QStringList{QStringLiteral("SELECT korva_fis_pkg_inconsistencia_contabil_zera_inconsistencia()"),
                     QStringLiteral("DELETE FROM \"korva_fis.inconsistencia_contabilizacao\"")}));
    // The password moves from a double-quoted identifier to a single-quoted string, so the quote
    // inside it has to be doubled; otherwise it would end the string early.
    EXPECT_EQ(t.translate(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"s3cr'et\"")),
              QStringList{QStringLiteral("SELECT korva_set_role('KORVA_USER', 's3cr''et')")});
    EXPECT_EQ(
        t.translate(
            QStringLiteral("select * from korva.korva_session where name like '*BDE*%' order by n_value")),
        QStringList{QStringLiteral("select * from \"korva.korva_session\" where name like '*BDE*%' order by "
                                   "n_value NULLS LAST")});
}

// One statement that must be refused, with the position its error must carry.
struct Untranslatable {
    const char *oracle;
    const char *construct; // part of the error's construct
    // Both count from 1. A column of 0 means the column is not compared, while the line still is.
    int line, column;
};

TEST(OracleTranslator, RefusesWhatItCannotTranslateAndSaysWhere)
{
    const Untranslatable cases[] = {
        {"select * from a, b where a.x = b.x (+) or a.y = 1", "OR", 1, 40},
        {"select * from a, b, c where a.x (+) = b.x (+) and c.x = a.x", "two tables", 1, 0},
        {"select * from a where a.x = u.x (+)", "no table of the FROM list", 1, 0},
        {"select * from a, b\nwhere a.x (+) = 1 and b.x (+) = 2", "every table", 1, 0},
        {"select * from a join b on a.x = b.x where a.x = b.y (+)", "JOIN", 1, 17},
        {"select * from a, b where (a.x = b.x (+))", "(+) inside", 1, 0},
        {"DECLARE x NUMBER; BEGIN NULL; END;", "DECLARE", 1, 1},
        {"BEGIN KORVA.NAO_EXISTE; END;", "KORVA.NAO_EXISTE", 1, 7},
        {"BEGIN x := 1; END;", "x", 1, 7},
        {"MERGE INTO t USING u ON (1=1)", "MERGE", 1, 1},
        {"select (a from t", "unbalanced '('", 1, 8},
        {"select 'abc from t", "unterminated string", 1, 8},
        {"select 1 from dual; select 2 from dual", "second statement", 1, 19},
        {"SET TRANSACTION READ ONLY", "SET", 1, 1},
        {"select a from t order by a minus select a from u", "ORA-00933", 1, 28},
        {"select a from t minus", "a query expected", 1, 0},
    };
    // Only TranslateError counts as a refusal; another exception type would leave the loop and
    // fail the whole test.
    for (const Untranslatable &c : cases) {
        try {
            OracleTranslator().translate(QString::fromUtf8(c.oracle));
            ADD_FAILURE() << "translated: " << c.oracle;
        } catch (const TranslateError &e) {
            // A substring match, so the error may say more about the construct than the row spells
            // out.
            EXPECT_TRUE(e.construct.contains(QString::fromUtf8(c.construct)))
                << c.oracle << " -> " << e.what();
            EXPECT_EQ(e.line, c.line) << c.oracle;
            if (c.column > 0) {
                EXPECT_EQ(e.column, c.column) << c.oracle << " -> " << e.what();
            }
            // The message itself must mention the line, not just the error's fields, since what()
            // may be all that a caller shows.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("line"))) << e.what();
        }
    }
}

// Hostile input: refused with a clear error, never a crash or a cut statement.
TEST(OracleTranslator, HostileInputIsRefused)
{
    // nested(2) gives "select ((1)) from dual": balanced input whose only difficulty is its depth.
    const auto nested = [](int depth) {
        return QStringLiteral("select ") + QString(depth, QLatin1Char('(')) + QStringLiteral("1") +
               QString(depth, QLatin1Char(')')) + QStringLiteral(" from dual");
    };
    EXPECT_NO_THROW(OracleTranslator().translate(nested(150)));
    // 201 is the first depth past the limit; 30000 checks that the limit acts before deep nesting
    // can exhaust the stack. Even that text is only some 60000 characters, so the length limit is
    // not what refuses it.
    for (int depth : {201, 30000}) {
        try {
            OracleTranslator().translate(nested(depth));
            ADD_FAILURE() << depth << " levels translated";
        } catch (const TranslateError &e) {
            EXPECT_TRUE(e.construct.contains(QStringLiteral("nested deeper than 200"))) << e.what();
        }
    }
    // If the text were cut at the NUL, the condition "and 1 = 0" would be lost and the DELETE
    // would match rows it was written to spare. The 29 characters before the NUL put it at column
    // 30.
    QString withNul = QStringLiteral("delete from t where banda = 1");
    withNul += QChar(0);
    withNul += QStringLiteral(" and 1 = 0");
    try {
        OracleTranslator().translate(withNul);
        ADD_FAILURE() << "a NUL was translated";
    } catch (const TranslateError &e) {
        EXPECT_TRUE(e.construct.contains(QStringLiteral("NUL"))) << e.what();
        EXPECT_EQ(e.column, 30);
    }
    // CASE nests as deep as parentheses.
    QString cases = QStringLiteral("select ");
    for (int k = 0; k < 201; ++k)
        cases += QStringLiteral("case when 1 = 1 then ");
    // Every CASE is closed, so depth is the only reason left to refuse the statement.
    cases +=
        QStringLiteral("1") + QString(QStringLiteral(" end")).repeated(201) + QStringLiteral(" from dual");
    try {
        OracleTranslator().translate(cases);
        ADD_FAILURE() << "201 CASE levels translated";
    } catch (const TranslateError &e) {
        EXPECT_TRUE(e.construct.contains(QStringLiteral("CASE nested deeper than 200"))) << e.what();
    }
    // A statement is at most a million characters; the translation of one that long takes memory in
    // proportion (bench_translator measures it), and a longer one is refused where it passes the limit.
    const auto sum = [](int terms) {
        // The length is 8 characters for "select 1", 2 for each further term and 10 for the line
        // break with "from dual". With 499992 terms that is 8 + 999982 + 10 = 1000000.
        QString s = QStringLiteral("select 1");
        s += QString(QStringLiteral("+1")).repeated(terms - 1);
        return s + QStringLiteral("\nfrom dual");
    };
    const QString atLimit = sum(499992);
    // Fatal, because the checks after it mean nothing unless the text sits exactly on the limit.
    ASSERT_EQ(atLimit.size(), 1000000);
    // SQLite limits the number of arguments in a function call, so a sum this long cannot be
    // written as one plain korva_arith call with a pair for each term; the packed form is expected
    // instead.
    EXPECT_TRUE(OracleTranslator().translate(atLimit).first().startsWith(
        QStringLiteral("select korva_arith_packed(")));
    try {
        OracleTranslator().translate(atLimit + QStringLiteral("  "));
        ADD_FAILURE() << "a statement longer than the limit translated";
    } catch (const TranslateError &e) {
        EXPECT_TRUE(e.construct.contains(QStringLiteral("longer than 1000000 characters"))) << e.what();
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.column, 10);
    }
    // Arithmetic with nothing after its operator is refused by name, never read past the statement's end.
    for (const char *dangling :
         {"select (sysdate +) from dual", "select (sysdate - -- the rest\n) from dual",
          "select (date '2026-12-16' +) from dual", "select sysdate -", "select 1 + from dual"}) {
        // The operand is missing before a parenthesis, a keyword, a comment or the very end of the
        // text; the comment must be skipped in the search for an operand, not taken for one.
        try {
            OracleTranslator().translate(QString::fromLatin1(dangling));
            ADD_FAILURE() << dangling << " translated";
        } catch (const TranslateError &e) {
            EXPECT_TRUE(e.construct.startsWith(QStringLiteral("the right operand of "))) << e.what();
        }
    }
}

// Storage holds dates as text in the form yyyy-MM-dd HH:mm:ss, and reading has to tell such text
// from ordinary strings.
TEST(OracleTranslator, ValuesToAndFromStorage)
{
    const OracleTranslator t;
    // Null and empty strings are both stored as null, in line with Oracle, where '' is null.
    EXPECT_TRUE(t.toStorage(QString()).isNull());
    EXPECT_TRUE(t.toStorage(QStringLiteral("")).isNull());
    EXPECT_EQ(t.toStorage(QStringLiteral("x")).toString(), QStringLiteral("x"));
    // A date without a time is stored as midnight, so that dates and date-times share one format.
    EXPECT_EQ(t.toStorage(QDate(2026, 12, 16)).toString(), QStringLiteral("2026-12-16 00:00:00"));
    // The format has four digits for the year, so year 10000 and years before 1 are refused
    // instead of being stored in a form that would not sort or read back properly.
    EXPECT_THROW(t.toStorage(QDate(10000, 1, 1)), std::runtime_error);
    EXPECT_THROW(t.toStorage(text::wallClock(QDate(-1, 1, 1), QTime(0, 0))), std::runtime_error);
    // The lowest year accepted here is padded with zeros, which keeps the text order the same as
    // the date order.
    EXPECT_EQ(t.toStorage(QDate(1, 1, 1)).toString(), QStringLiteral("0001-01-01 00:00:00"));
    EXPECT_EQ(t.toStorage(text::wallClock(QDate(2026, 1, 2), QTime(3, 4, 5))).toString(),
              QStringLiteral("2026-01-02 03:04:05"));
    EXPECT_EQ(t.fromStorage(QStringLiteral("2026-01-02 03:04:05")).toDateTime(),
              text::wallClock(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // Text becomes a date only if it has the full form and names a real date: these lack the time,
    // have a month 13, have letters where digits belong, or are plain text, and all stay strings.
    for (const char *notADate : {"2026-01-02", "2026-13-02 03:04:05", "abcd-ef-gh ij:kl:mn", "CÂMARA 01"})
        EXPECT_EQ(t.fromStorage(QString::fromUtf8(notADate)).typeId(), QMetaType::QString) << notADate;
}

} // namespace
