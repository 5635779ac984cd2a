/*
 * Checks an SQLite database that takes SQL and PL/SQL text in Oracle's dialect and has to answer
 * as Oracle would, in results, types, package calls and error texts. Most tests go through the
 * fixture: raw writes rows under SQLite's own table names, while prepare and open take the Oracle
 * text on the fixture's connection. The tests of database files instead create, open and close
 * files in a temporary directory, each connection under a name of its own. They fix when a stored
 * schema is accepted, upgraded or refused, and what a refused file leaves behind. The last tests
 * cover a block that fails halfway and a second statement started while another runs.
 */
#include "db/dberror.h"
#include "embeddedfixture.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "text/dateformat.h"
#include "usersetting.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using db::DbError;

namespace
{

// Adds only the sample rows to the fixture. They are not inserted by themselves: a test that needs
// them calls seed() first.
class EnterpriseTest : public EmbeddedDbTest
{
protected:
    // Two companies, the user KORVA allowed for company 1, chambers 7 and 8 with one address each, one
    // address without chamber, one line with one lot on 2026-12-10.
    void seed()
    {
        // These statements use SQLite's names, in which schema, dot and table form one quoted
        // identifier; the Oracle text elsewhere writes korva_mat.camara without quotes. Parents
        // come before the rows that refer to them, so keep that order when adding rows.
        for (const char *s : {
                 "INSERT INTO \"korva_fis.empresa\" VALUES (1, 'Frigorífico Um', NULL), (2, 'Dois', NULL)",
                 "INSERT INTO \"korva.usuario\" VALUES ('KORVA', 'Operador')",
                 "INSERT INTO \"korva.usuario_empresa\" VALUES ('KORVA', 1)",
                 "INSERT INTO \"korva_mat.camara\" VALUES (1, 7, 'Câmara Sete', 7), (2, 8, 'Câmara Oito', 8)",
                 "INSERT INTO \"korva_mat.endereco_almoxarifado\" VALUES (10, 1, 'C7'), (20, 2, 'C8'), (30, "
                 "NULL, 'doca')",
                 "INSERT INTO \"korva_pcp.linha_producao\" VALUES (1, 1, 'Linha 1', 1, 1, NULL, 1, 'M')",
                 "INSERT INTO \"korva_pec.ordem_compra_gado\" VALUES (1, 1, 1, 1, '2026-12-10 00:00:00')",
                 "INSERT INTO \"korva_pec.lote_abate\" VALUES (1, 1, '2026-12-10 00:00:00', 1)",
                 // carcass 1 in chamber 7; 2 at an address without chamber; 3 without address;
                 // 4 with half 2 in chamber 8
                 "INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES (1, 1, 120, 121, '2026-12-10 06:00:00'), "
                 "(2, 1, 130, 131, '2026-12-10 06:01:00'), (3, 1, 140, 141, '2026-12-10 06:02:00'), "
                 "(4, 1, 150, 151, '2026-12-10 06:03:00')",
                 "INSERT INTO \"korva_pec.registro_abate\" VALUES (1, 1, 1, 1, 10, NULL, '2026-12-10 "
                 "00:00:00'), "
                 "(2, 2, 1, 2, 30, NULL, '2026-12-10 00:00:00'), (3, 3, 1, 3, NULL, NULL, '2026-12-10 "
                 "00:00:00'), "
                 "(4, 4, 1, 4, 10, 20, '2026-12-10 00:00:00')",
             })
            raw(QString::fromUtf8(s));
    }
};

TEST_F(EnterpriseTest, OracleBehaviourWhereResultsDependOnIt)
{
    seed();
    // dual has one row, so the count is 1 only if the where clause holds, that is, if the bound
    // empty text counts as NULL. In plain SQLite an empty text is not NULL and the count would be
    // 0.
    auto empty = prepare(QStringLiteral("select count(*) n from dual where :p is null"));
    empty->paramByName(QStringLiteral("p")).setAsString(QString());
    empty->open();
    EXPECT_EQ(empty->fieldByName(QStringLiteral("n")).asInteger(), 1) << "an empty text is NULL";

    // LIKE has to respect case as in Oracle. SQLite's default LIKE ignores the case of ASCII
    // letters, so the lower-case pattern would find both seeded chambers instead of none.
    EXPECT_EQ(
        open(QStringLiteral("select * from korva_mat.camara where descricao like 'câmara%'"))->recordCount(),
        0);
    EXPECT_EQ(
        open(QStringLiteral("select * from korva_mat.camara where descricao like 'Câmara%'"))->recordCount(),
        2);

    // Address 30 has no chamber, so ascending order must give 1, 2, NULL and descending order
    // NULL, 2, 1. SQLite by itself sorts NULL as the smallest value, which would reverse both
    // places. The descending query is read on its first row, hence no call to last().
    auto asc =
        open(QStringLiteral("select id_camara from korva_mat.endereco_almoxarifado order by id_camara"));
    asc->last();
    EXPECT_TRUE(asc->field(0).isNull()) << "nulls last ascending";
    auto desc =
        open(QStringLiteral("select id_camara from korva_mat.endereco_almoxarifado order by id_camara desc"));
    EXPECT_TRUE(desc->field(0).isNull()) << "nulls first descending";

    // SQLite has no date type, and an aggregate or a case expression over a subquery carries no
    // declared column type. The result must still be reported as DateTime for each of the three
    // forms. The latest weighing is carcass 4 at 06:03.
    auto dates = open(
        QStringLiteral("select min(x.data) menor, max(x.data) maior, case when 1 = 1 then max(x.data) end c "
                       "from (select data from korva_pec.carcaca_pesagem) x"));
    for (const char *f : {"menor", "maior", "c"})
        EXPECT_EQ(dates->fieldByName(QString::fromLatin1(f)).dataType(), db::DataType::DateTime) << f;
    EXPECT_EQ(dates->fieldByName(QStringLiteral("maior")).asDateTime(),
              text::wallClock(QDate(2026, 12, 10), QTime(6, 3)));

    // The seed wrote the chamber code as the number 7 and the bind holds the text "7"; the
    // comparison has to find the row all the same.
    auto text = prepare(QStringLiteral("select descricao from korva_mat.camara where codigo_camara = :1"));
    text->paramByName(QStringLiteral("1")).setAsString(QStringLiteral("7"));
    text->open();
    EXPECT_EQ(text->field(0).asString(), QStringLiteral("Câmara Sete")) << "numbers compare with text";

    // Each column differs in plain SQLite: 1/2 would be the integer 0, and joining a text with
    // null would give NULL instead of "7-". The user is the one the database works under, KORVA.
    // The clock is read once by the statement and once by the test, so two seconds of difference
    // are allowed.
    auto misc =
        open(QStringLiteral("select trim(user) u, 1/2 half, 7 || '-' || null c, sysdate s from dual"));
    EXPECT_EQ(misc->fieldByName(QStringLiteral("u")).asString(), QStringLiteral("KORVA"));
    EXPECT_DOUBLE_EQ(misc->fieldByName(QStringLiteral("half")).asFloat(), 0.5);
    EXPECT_EQ(misc->fieldByName(QStringLiteral("c")).asString(), QStringLiteral("7-"));
    EXPECT_LE(std::abs(misc->fieldByName(QStringLiteral("s")).asDateTime().secsTo(text::wallClockNow())), 2);
}

TEST_F(EnterpriseTest, ServerClockFollowsTheOffset)
{
    // The offset is given in seconds, here 3 * 3600 = 10800, and names no connection, yet the
    // fixture's connection follows it. secsTo counts from the local clock to the database's, so a
    // positive result means that the database is ahead.
    enterprise::setServerClockOffset(3 * 3600);
    auto q = open(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    const qint64 ahead = text::wallClockNow().secsTo(q->fieldByName(QStringLiteral("Data")).asDateTime());
    EXPECT_NEAR(ahead, 3 * 3600, 2);
}

TEST_F(EnterpriseTest, CompanyPackageAndPermission)
{
    seed();
    // Runs a new query at each call, so it shows the package's company at that moment. Before the
    // first SET_EMPRESA that is NULL.
    auto get = [&] { return open(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual")); };
    EXPECT_TRUE(get()->field(0).isNull());
    auto set = prepare(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
    // Company 2 is accepted although the seed allows KORVA only company 1: setting a company asks
    // that it exists, not that the user may work in it. The permission is a separate question,
    // answered by PERMISSAO_EMPRESA below with 1 or 0.
    set->paramByName(QStringLiteral("empresa")).setAsFloat(2);
    set->execSql();
    EXPECT_EQ(get()->field(0).asInteger(), 2);
    // The seed has only companies 1 and 2, so 99 is refused with an error. The same prepared
    // statement is used again with a new value.
    set->paramByName(QStringLiteral("empresa")).setAsFloat(99);
    try {
        set->execSql();
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-20001"))) << e.what();
    }
    EXPECT_EQ(get()->field(0).asInteger(), 2) << "a refused company leaves the current one";

    auto perm = open(
        QStringLiteral("select KORVA.PERMISSAO_EMPRESA(1) um, KORVA.PERMISSAO_EMPRESA(2) dois from dual"));
    EXPECT_EQ(perm->fieldByName(QStringLiteral("um")).asInteger(), 1);
    EXPECT_EQ(perm->fieldByName(QStringLiteral("dois")).asInteger(), 0);

    // Package state belongs to the connection.
    QSqlDatabase other = enterprise::openDatabase(path_, QStringLiteral("other"), QStringLiteral("KORVA"));
    {
        // Calls the function directly by its SQLite name on the second connection. NULL here,
        // while the fixture's connection holds company 2, proves that the two do not share the
        // value. The inner block ends the query before the connection is closed.
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("select korva_pkg_korva_get_empresa()")) && q.next());
        EXPECT_TRUE(q.value(0).isNull());
    }
    // Qt expects no handle or query to be using a connection when it is removed, so this copy lets
    // go of it first.
    other = QSqlDatabase();
    enterprise::closeDatabase(QStringLiteral("other"));
}

TEST_F(EnterpriseTest, RolePasswordIsCheckedAndNeverStoredInTheClear)
{
    // Only passwords the library can send are accepted (no double quote, no control character, not empty).
    for (const char *unusable : {"s3gr\"edo", "", "tab\there"})
        EXPECT_THROW(enterprise::setRolePassword(connection_, QStringLiteral("KORVA_USER"),
                                                 QString::fromUtf8(unusable)),
                     DbError)
            << unusable;
    // The space and the apostrophe are allowed because SET ROLE carries the password between
    // double quotes. A double quote inside it would end it early, which is why the loop above
    // expects such a password to be refused.
    enterprise::setRolePassword(connection_, QStringLiteral("KORVA_USER"), QStringLiteral("s3gr edo'"));
    auto role = [&](const QString &stmt) { prepare(stmt)->execSql(); };
    EXPECT_NO_THROW(role(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"s3gr edo'\"")));
    // A wrong password in quotes, one without quotes and none at all must end in the same
    // ORA-01979 error.
    for (const char *wrong : {"SET ROLE KORVA_USER IDENTIFIED BY \"errada\"",
                              "SET ROLE KORVA_USER IDENTIFIED BY x", "SET ROLE KORVA_USER"}) {
        try {
            role(QString::fromUtf8(wrong));
            ADD_FAILURE() << wrong;
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-01979"))) << e.what();
        }
    }
    EXPECT_THROW(role(QStringLiteral("SET ROLE OUTRO IDENTIFIED BY x")), DbError);
    // Looks through every column of the stored role for the beginning of the password, so a column
    // added to the table later is covered too.
    auto stored = open(QStringLiteral("select * from korva.papel"));
    for (int c = 0; c < stored->fieldCount(); ++c)
        EXPECT_FALSE(stored->field(c).asString().contains(QStringLiteral("s3gr")));
}

TEST_F(EnterpriseTest, ErrorMessagesForTheUser)
{
    // Each pair holds a technical text and the sentence the user should see. An ORA-20010 text
    // keeps its own wording but loses the code and the ORA-06512 line. Names of tables and columns
    // come out in upper case, and SQLite's tail "Unable to execute statement" is dropped. A text
    // that fits no known form gets the general sentence with its first line only.
    const std::pair<const char *, const char *> cases[] = {
        {"ORA-20010: Lote já encerrado.\nORA-06512: at line 3", "Lote já encerrado."},
        {"UNIQUE constraint failed: korva_mat.camara.codigo_camara",
         "Registro já cadastrado: a chave informada já existe."},
        {"FOREIGN KEY constraint failed",
         "O registro está relacionado a outro cadastro que não existe ou que ainda o utiliza."},
        {"NOT NULL constraint failed: korva_fis.empresa.razao_social",
         "Campo obrigatório não informado: KORVA_FIS.EMPRESA.RAZAO_SOCIAL."},
        {"no such table: korva_pec.lote Unable to execute statement",
         "Tabela ou visão não existe: KORVA_PEC.LOTE."},
        {"ORA-01979: missing or invalid password for role 'KORVA_USER'",
         "Senha inválida para o papel do banco de dados."},
        {"algo inesperado\nsegunda linha", "Erro no banco de dados: algo inesperado."},
    };
    auto q = prepare(QStringLiteral("select korva.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    for (const auto &[technical, user] : cases) {
        // The statement is closed before its parameter changes, so that open() runs it again with
        // the new text.
        q->close();
        q->paramByName(QStringLiteral("1")).setAsString(QString::fromUtf8(technical));
        q->open();
        EXPECT_EQ(q->fieldByName(QStringLiteral("mensagem")).asString(), QString::fromUtf8(user))
            << technical;
    }
    q->close();
    // An empty text is NULL, and no error gives no message rather than the general sentence.
    q->paramByName(QStringLiteral("1")).setAsString(QString());
    q->open();
    EXPECT_TRUE(q->fieldByName(QStringLiteral("mensagem")).isNull());
}

TEST_F(EnterpriseTest, AccountingInconsistenciesAreStagedRecordedAndReset)
{
    seed();
    auto post =
        prepare(QStringLiteral("BEGIN KORVA_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE(:e, :d); END;"));
    post->paramByName(QStringLiteral("e")).setAsFloat(1);
    post->paramByName(QStringLiteral("d")).setAsString(QStringLiteral("123"));
    try {
        // The posting fails, yet its findings must outlive the failure: they are staged, not yet
        // in the table, so the count is still 0. Only grava_inconsistencia turns them into the two
        // rows counted next.
        post->execSql();
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CTB_ONLINE"))) << e.what();
    }
    auto count = [&] {
        return open(QStringLiteral("select count(*) n from KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO"))
            ->field(0)
            .asInteger();
    };
    EXPECT_EQ(count(), 0);
    prepare(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"))
        ->execSql();
    EXPECT_EQ(count(), 2);
    auto rows =
        open(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao "
                            "from korva_fis.inconsistencia_contabilizacao i order by i.data, i.especie"));
    EXPECT_EQ(rows->fieldByName(QStringLiteral("especie")).asString(), QStringLiteral("CTB"));
    EXPECT_EQ(rows->fieldByName(QStringLiteral("data")).dataType(), db::DataType::DateTime);
    // Two separate things are cleared here: zera_inconsistencia empties the staging, and the
    // DELETE, in Oracle's form without FROM, removes the recorded rows. The count of 0 shows only
    // the second; recording once more shows the first.
    prepare(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                           "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"))
        ->execSql();
    EXPECT_EQ(count(), 0);
    prepare(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"))
        ->execSql();
    EXPECT_EQ(count(), 0) << "the staging was reset";
}

// The statements that take a database of this version back to the schema before the trend sums (3).
QStringList withoutTrendSums(const QString &connection)
{
    // The names are collected as text first and dropped later by the caller, so no query is still
    // reading sqlite_master while the schema changes. It has to be called while the triggers still
    // exist. The index of the sums needs no statement, since SQLite drops an index along with its
    // table.
    QStringList drops;
    QSqlQuery q(QSqlDatabase::database(connection));
    if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")))
        while (q.next())
            drops << QStringLiteral("DROP TRIGGER %1").arg(q.value(0).toString());
    return drops << QStringLiteral("DROP TABLE \"korva_pec.quebra_dia_soma\"")
                 << QStringLiteral("DROP TABLE \"korva_pec.quebra_dia_atual\"");
}

// A database of schema version 2 differs only in an index: a run that only reads takes it as it is, one that
// writes brings it up to date in place, its rows kept; an older one is refused.
TEST(EmbeddedDatabaseFiles, SchemaTwoIsUpgradedInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v2.db"));
    // ASSERT_TRUE leaves only this lambda, not the test: the remaining statements are skipped, the
    // failure is recorded and the test goes on.
    const auto execAll = [](const QString &connection, const QStringList &statements) {
        QSqlDatabase c = QSqlDatabase::database(connection);
        for (const QString &sql : statements) {
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    };
    // A statement that fails or finds no row gives an invalid QVariant, which toInt() turns into 0
    // and toString() into an empty text.
    const auto scalar = [](const QString &connection, const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(connection));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    };
    enterprise::createDatabase(path, QStringLiteral("make"), QStringLiteral("KORVA"));
    // The older file is made by going backwards from a current one: the trend sums go first,
    // because version 2 had neither them nor the present index.
    execAll(QStringLiteral("make"), withoutTrendSums(QStringLiteral("make")));
    // The index keeps its name but gets other columns, so an upgrade that only created missing
    // objects would leave it as it is. The user ANA is the row that must survive.
    execAll(QStringLiteral("make"),
            {QStringLiteral("DROP INDEX conferencia_registro"),
             QStringLiteral("CREATE INDEX conferencia_registro ON \"korva_pec.carcaca_pesagem_conferencia\" "
                            "(id_registro_abate, banda, id_carcaca_pesagem_conferencia)"),
             QStringLiteral("UPDATE \"korva.schema_version\" SET version = 2"),
             QStringLiteral("INSERT INTO \"korva.usuario\" VALUES ('ANA', 'Ana')")});
    enterprise::closeDatabase(QStringLiteral("make"));
    EXPECT_EQ(enterprise::storedSchemaVersion(path), 2);

    // A run that only reads (a night job that may not write the file) takes it as it is.
    enterprise::openDatabase(path, QStringLiteral("read"), QStringLiteral("KORVA"),
                             enterprise::Access::ReadOnly);
    EXPECT_EQ(scalar(QStringLiteral("read"),
                     QStringLiteral("SELECT nome FROM \"korva.usuario\" WHERE usuario = 'ANA'"))
                  .toString(),
              QStringLiteral("Ana"));
    EXPECT_EQ(scalar(QStringLiteral("read"),
                     QStringLiteral("SELECT count(*) FROM \"korva_pec.carcaca_pesagem_conferencia\" "
                                    "WHERE id_registro_abate = 1 AND banda = 1"))
                  .toInt(),
              0);
    enterprise::closeDatabase(QStringLiteral("read"));
    // The version read back from the file is still 2, so opening for reading did not upgrade it.
    EXPECT_EQ(enterprise::storedSchemaVersion(path), 2);

    // Without an access argument the database is opened for writing, and openDatabase itself does
    // the upgrade before it returns.
    enterprise::openDatabase(path, QStringLiteral("up"), QStringLiteral("KORVA"));
    EXPECT_EQ(
        scalar(QStringLiteral("up"), QStringLiteral("SELECT version FROM \"korva.schema_version\"")).toInt(),
        enterprise::kSchemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("up"), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                          "'conferencia_registro'"))
                  .toString(),
              QString::fromLatin1(enterprise::kCheckWeighingIndex));
    EXPECT_EQ(scalar(QStringLiteral("up"),
                     QStringLiteral("SELECT nome FROM \"korva.usuario\" WHERE usuario = 'ANA'"))
                  .toString(),
              QStringLiteral("Ana"));
    // Only the stored number changes, the tables stay current; the refusal below therefore rests
    // on the number alone.
    execAll(QStringLiteral("up"), {QStringLiteral("UPDATE \"korva.schema_version\" SET version = 1")});
    enterprise::closeDatabase(QStringLiteral("up"));
    try {
        enterprise::openDatabase(path, QStringLiteral("old"), QStringLiteral("KORVA"));
        ADD_FAILURE() << "a database of schema version 1 was opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("schema version 1"))) << e.what();
    }
    // A refused open must also take its connection name out of Qt's list.
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("old")));
}

// A database of schema version 3 keeps no trend sums: a run that only reads takes it as it is (the trend
// reads the carcasses), one that writes adds the sums' tables and triggers, listing no day, its rows kept;
// from then on a write takes its day off the list.
TEST(EmbeddedDatabaseFiles, SchemaThreeGainsTheTrendSums)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v3.db"));
    const auto scalar = [](const QString &connection, const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(connection));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    };
    const auto execAll = [](const QString &connection, const QStringList &statements) {
        QSqlDatabase c = QSqlDatabase::database(connection);
        for (const QString &sql : statements) {
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    };
    // Two patterns are needed because the tables carry the prefix korva_pec. in their names while
    // other objects of the sums do not.
    const QString sumsObjects =
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'quebra_dia%' "
                       "OR name LIKE 'korva_pec.quebra_dia%'");
    enterprise::createDatabase(path, QStringLiteral("make"), QStringLiteral("KORVA"));
    QStringList v3 = withoutTrendSums(QStringLiteral("make"));
    EXPECT_EQ(v3.size(), 15 + 2) << "insert, update and delete on five tables; the two tables";
    // These rows are added after the drops in the same list, so no trigger sees them, as in a real
    // file of version 3.
    v3 << QStringLiteral("UPDATE \"korva.schema_version\" SET version = 3")
       << QStringLiteral("INSERT INTO \"korva_fis.empresa\" VALUES (1, 'F', NULL)")
       << QStringLiteral(
              "INSERT INTO \"korva_pcp.linha_producao\" (id_linha_producao, codigo_empresa, descricao) "
              "VALUES (1, 1, 'L')")
       << QStringLiteral(
              "INSERT INTO \"korva_pec.ordem_compra_gado\" VALUES (1, 1, 1, 1, '2026-03-01 00:00:00')")
       << QStringLiteral("INSERT INTO \"korva_pec.lote_abate\" VALUES (1, 1, '2026-03-10 00:00:00', 1)");
    execAll(QStringLiteral("make"), v3);
    EXPECT_EQ(scalar(QStringLiteral("make"), sumsObjects).toInt(), 0);
    enterprise::closeDatabase(QStringLiteral("make"));

    enterprise::openDatabase(path, QStringLiteral("read"), QStringLiteral("KORVA"),
                             enterprise::Access::ReadOnly);
    EXPECT_EQ(scalar(QStringLiteral("read"), sumsObjects).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("read"), QStringLiteral("SELECT count(*) FROM \"korva_pec.lote_abate\""))
                  .toInt(),
              1);
    enterprise::closeDatabase(QStringLiteral("read"));
    EXPECT_EQ(enterprise::storedSchemaVersion(path), 3);

    enterprise::openDatabase(path, QStringLiteral("up"), QStringLiteral("KORVA"));
    EXPECT_EQ(enterprise::storedSchemaVersion(path), enterprise::kSchemaVersion);
    EXPECT_EQ(scalar(QStringLiteral("up"), sumsObjects).toInt(), 15 + 3)
        << "the triggers, two tables, an index";
    // The lot of 2026-03-10 was there before the upgrade, but its day must not be listed as
    // current, because no sums were computed for it.
    EXPECT_EQ(
        scalar(QStringLiteral("up"), QStringLiteral("SELECT count(*) FROM \"korva_pec.quebra_dia_atual\""))
            .toInt(),
        0);
    EXPECT_EQ(
        scalar(QStringLiteral("up"), QStringLiteral("SELECT count(*) FROM \"korva_pec.lote_abate\"")).toInt(),
        1);
    // The day is listed by hand, at midnight, and then a carcass weighed at 08:00 that day is
    // inserted. Its trigger has to take the day off the list again, leaving 0.
    execAll(QStringLiteral("up"),
            {QStringLiteral("INSERT INTO \"korva_pec.quebra_dia_atual\" VALUES ('2026-03-10 00:00:00')"),
             QStringLiteral("INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES (1, 1, 100, 100, "
                            "'2026-03-10 08:00:00')")});
    EXPECT_EQ(
        scalar(QStringLiteral("up"), QStringLiteral("SELECT count(*) FROM \"korva_pec.quebra_dia_atual\""))
            .toInt(),
        0)
        << "the carcass's day is no longer current";
    enterprise::closeDatabase(QStringLiteral("up"));
}

TEST(EmbeddedDatabaseFiles, BadFilesGiveClearErrorsAndNothingIsWritten)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    // SQLite by default creates a file that does not exist when it is opened, so a mistyped path
    // would leave an empty database behind. Here it must be an error and no file may appear.
    EXPECT_THROW(enterprise::openDatabase(missing, QStringLiteral("c1"), QStringLiteral("KORVA")), DbError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString corrupt = dir.filePath(QStringLiteral("corrupt.db"));
    // The bytes follow a fixed rule, beginning 7, 138, 18, so each run writes the same content and
    // it lacks the header of an SQLite file. The copy in memory is compared with the file after
    // the refused open.
    QByteArray junk(8192, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131 + 7) % 251);
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    try {
        enterprise::openDatabase(corrupt, QStringLiteral("c2"), QStringLiteral("KORVA"));
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(corrupt)) << e.what();
    }
    QFile f(corrupt);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);

    const QString foreign = dir.filePath(QStringLiteral("foreign.db"));
    {
        // A valid SQLite file with a table that does not belong to this schema: it opens, so only
        // a look at its contents can refuse it. The block ends the handle before removeDatabase.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        c.setDatabaseName(foreign);
        ASSERT_TRUE(c.open());
        QSqlQuery(c).exec(QStringLiteral("create table x (a)"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    try {
        enterprise::openDatabase(foreign, QStringLiteral("c3"), QStringLiteral("KORVA"));
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no complete enterprise database"))) << e.what();
    }
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("c3")));
    // Creating a database over this existing file is refused as well.
    EXPECT_THROW(enterprise::createDatabase(foreign, QStringLiteral("c4"), QStringLiteral("KORVA")), DbError);
}

} // namespace

namespace
{

// A block whose later step fails undoes its earlier steps; a block that ends well keeps them all.
TEST_F(EmbeddedDbTest, BlocksRunWholeOrNotAtAll)
{
    raw(QStringLiteral("INSERT INTO \"korva_fis.empresa\" VALUES (1, 'UM', NULL)"));
    raw(QStringLiteral("INSERT INTO \"korva_mat.camara\" VALUES (1, 10, 'A', 1), (2, 20, 'B', 2)"));
    const auto count = [&] {
        return open(QStringLiteral("select count(*) from korva_mat.camara"))->field(0).asInteger();
    };
    // The delete works by itself, and only then does set_empresa fail, as company 999 does not
    // exist. The count returns to 2 only if the whole block is undone. The second block has the
    // same delete with the existing company 1 and keeps it.
    auto failing = prepare(QStringLiteral(
        "begin delete korva_mat.camara where codigo_camara = 10; korva.pkg_korva.set_empresa(999); end;"));
    EXPECT_THROW(failing->execSql(), std::exception);
    EXPECT_EQ(count(), 2) << "the delete was undone";
    prepare(QStringLiteral("begin delete korva_mat.camara where codigo_camara = 10; "
                           "korva.pkg_korva.set_empresa(1); end;"))
        ->execSql();
    EXPECT_EQ(count(), 1);
}

// A statement watched by a callback that runs the event loop (the trend's progress window): a statement
// started from inside it is refused, the watched one goes on; the callback's own error is the statement's.
TEST_F(EmbeddedDbTest, AWatchedStatementGuardsItsConnection)
{
    // Counts up from 1 to 200000 within the statement, long enough for the callback to be called
    // while it runs.
    const QString counting =
        QStringLiteral("with c (n) as (select 1 n from dual union all select n + 1 from c "
                       "where n < 200000) select count(*) k from c");
    auto watched = prepare(counting);
    QString inner;
    int ticks = 0;
    watched->setWhileRunning([&] {
        // Only the first call tries a second statement. Its error is caught here, since one that
        // left the callback would end the watched statement; returning true lets that go on.
        if (ticks++ == 0) {
            try {
                open(QStringLiteral("select 1 from dual"));
                inner = QStringLiteral("ran");
            } catch (const std::exception &e) {
                inner = QString::fromUtf8(e.what());
            }
        }
        return true;
    });
    watched->open();
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(inner.startsWith(QStringLiteral("Another statement is being read on this connection")))
        << inner.toStdString();
    // The full count shows that the refused statement did not cut the watched one short. The next
    // query runs although watched has not been closed: the connection is blocked only while the
    // statement runs.
    EXPECT_EQ(watched->field(0).asInteger(), 200000);
    EXPECT_EQ(open(QStringLiteral("select 2 v from dual"))->field(0).asInteger(), 2) << "free again";

    auto failing = prepare(counting);
    // The return type is written out because a lambda that only throws would otherwise return
    // void, and the callback has to give a bool. The error must reach the caller of open() with
    // its text unchanged.
    failing->setWhileRunning([]() -> bool { throw std::runtime_error("the window could not be shown"); });
    try {
        failing->open();
        ADD_FAILURE() << "the callback's error was lost";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "the window could not be shown");
    }
}

} // namespace
