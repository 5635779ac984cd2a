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

class EnterpriseTest : public EmbeddedDbTest
{
protected:
    // Two companies, the user KORVA allowed for company 1, chambers 7 and 8 with one address each, one
    // address without chamber, one line with one lot on 2026-12-10.
    void seed()
    {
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
    auto empty = prepare(QStringLiteral("select count(*) n from dual where :p is null"));
    empty->paramByName(QStringLiteral("p")).setAsString(QString());
    empty->open();
    EXPECT_EQ(empty->fieldByName(QStringLiteral("n")).asInteger(), 1) << "an empty text is NULL";

    EXPECT_EQ(
        open(QStringLiteral("select * from korva_mat.camara where descricao like 'câmara%'"))->recordCount(),
        0);
    EXPECT_EQ(
        open(QStringLiteral("select * from korva_mat.camara where descricao like 'Câmara%'"))->recordCount(),
        2);

    auto asc =
        open(QStringLiteral("select id_camara from korva_mat.endereco_almoxarifado order by id_camara"));
    asc->last();
    EXPECT_TRUE(asc->field(0).isNull()) << "nulls last ascending";
    auto desc =
        open(QStringLiteral("select id_camara from korva_mat.endereco_almoxarifado order by id_camara desc"));
    EXPECT_TRUE(desc->field(0).isNull()) << "nulls first descending";

    auto dates = open(
        QStringLiteral("select min(x.data) menor, max(x.data) maior, case when 1 = 1 then max(x.data) end c "
                       "from (select data from korva_pec.carcaca_pesagem) x"));
    for (const char *f : {"menor", "maior", "c"})
        EXPECT_EQ(dates->fieldByName(QString::fromLatin1(f)).dataType(), db::DataType::DateTime) << f;
    EXPECT_EQ(dates->fieldByName(QStringLiteral("maior")).asDateTime(),
              text::wallClock(QDate(2026, 12, 10), QTime(6, 3)));

    auto text = prepare(QStringLiteral("select descricao from korva_mat.camara where codigo_camara = :1"));
    text->paramByName(QStringLiteral("1")).setAsString(QStringLiteral("7"));
    text->open();
    EXPECT_EQ(text->field(0).asString(), QStringLiteral("Câmara Sete")) << "numbers compare with text";

    auto misc =
        open(QStringLiteral("select trim(user) u, 1/2 half, 7 || '-' || null c, sysdate s from dual"));
    EXPECT_EQ(misc->fieldByName(QStringLiteral("u")).asString(), QStringLiteral("KORVA"));
    EXPECT_DOUBLE_EQ(misc->fieldByName(QStringLiteral("half")).asFloat(), 0.5);
    EXPECT_EQ(misc->fieldByName(QStringLiteral("c")).asString(), QStringLiteral("7-"));
    EXPECT_LE(std::abs(misc->fieldByName(QStringLiteral("s")).asDateTime().secsTo(text::wallClockNow())), 2);
}

TEST_F(EnterpriseTest, ServerClockFollowsTheOffset)
{
    enterprise::setServerClockOffset(3 * 3600);
    auto q = open(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    const qint64 ahead = text::wallClockNow().secsTo(q->fieldByName(QStringLiteral("Data")).asDateTime());
    EXPECT_NEAR(ahead, 3 * 3600, 2);
}

TEST_F(EnterpriseTest, CompanyPackageAndPermission)
{
    seed();
    auto get = [&] { return open(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual")); };
    EXPECT_TRUE(get()->field(0).isNull());
    auto set = prepare(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
    set->paramByName(QStringLiteral("empresa")).setAsFloat(2);
    set->execSql();
    EXPECT_EQ(get()->field(0).asInteger(), 2);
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
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("select korva_pkg_korva_get_empresa()")) && q.next());
        EXPECT_TRUE(q.value(0).isNull());
    }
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
    enterprise::setRolePassword(connection_, QStringLiteral("KORVA_USER"), QStringLiteral("s3gr edo'"));
    auto role = [&](const QString &stmt) { prepare(stmt)->execSql(); };
    EXPECT_NO_THROW(role(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"s3gr edo'\"")));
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
    auto stored = open(QStringLiteral("select * from korva.papel"));
    for (int c = 0; c < stored->fieldCount(); ++c)
        EXPECT_FALSE(stored->field(c).asString().contains(QStringLiteral("s3gr")));
}

TEST_F(EnterpriseTest, ErrorMessagesForTheUser)
{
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
        q->close();
        q->paramByName(QStringLiteral("1")).setAsString(QString::fromUtf8(technical));
        q->open();
        EXPECT_EQ(q->fieldByName(QStringLiteral("mensagem")).asString(), QString::fromUtf8(user))
            << technical;
    }
    q->close();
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
    prepare(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  "
                           "DELETE KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"))
        ->execSql();
    EXPECT_EQ(count(), 0);
    prepare(QStringLiteral("BEGIN  KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"))
        ->execSql();
    EXPECT_EQ(count(), 0) << "the staging was reset";
}

TEST_F(EnterpriseTest, DecodeAndNvlAsOracle)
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
TEST_F(EnterpriseTest, OuterJoinPatternMatchesLeftJoin)
{
    seed();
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
    const QString leftJoin = QStringLiteral(
        "select cp.id_carcaca_pesagem, c.codigo_camara\n"
        "  from \"korva_pec.carcaca_pesagem\" cp\n"
        "  join \"korva_pec.registro_abate\" r on r.id_carcaca_pesagem = cp.id_carcaca_pesagem\n"
        "  join \"korva_pec.lote_abate\" la on cp.id_lote_abate = la.id_lote_abate\n"
        "  join \"korva_pec.ordem_compra_gado\" oc on la.id_ordem_compra_gado = oc.id_ordem_compra_gado\n"
        "  join \"korva_pcp.linha_producao\" lp on oc.id_linha_producao = lp.id_linha_producao\n"
        "  left join \"korva_mat.endereco_almoxarifado\" ea\n"
        "    on ifnull(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) = "
        "ea.id_endereco_almoxarifado\n"
        "  left join \"korva_mat.camara\" c on ea.id_camara = c.id_camara\n"
        " where la.data = ? and oc.id_linha_producao = ?\n"
        "   and c.codigo_camara = case when ? = 0 then c.codigo_camara else ? end");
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
        QSqlQuery r(connection_);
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

// The statements that take a database of this version back to the schema before the trend sums (3).
QStringList withoutTrendSums(const QString &connection)
{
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
    const auto execAll = [](const QString &connection, const QStringList &statements) {
        QSqlDatabase c = QSqlDatabase::database(connection);
        for (const QString &sql : statements) {
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
    };
    const auto scalar = [](const QString &connection, const QString &sql) {
        QSqlQuery q(QSqlDatabase::database(connection));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    };
    enterprise::createDatabase(path, QStringLiteral("make"), QStringLiteral("KORVA"));
    execAll(QStringLiteral("make"), withoutTrendSums(QStringLiteral("make")));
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
    EXPECT_EQ(enterprise::storedSchemaVersion(path), 2);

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
    execAll(QStringLiteral("up"), {QStringLiteral("UPDATE \"korva.schema_version\" SET version = 1")});
    enterprise::closeDatabase(QStringLiteral("up"));
    try {
        enterprise::openDatabase(path, QStringLiteral("old"), QStringLiteral("KORVA"));
        ADD_FAILURE() << "a database of schema version 1 was opened";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("schema version 1"))) << e.what();
    }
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
    const QString sumsObjects =
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'quebra_dia%' "
                       "OR name LIKE 'korva_pec.quebra_dia%'");
    enterprise::createDatabase(path, QStringLiteral("make"), QStringLiteral("KORVA"));
    QStringList v3 = withoutTrendSums(QStringLiteral("make"));
    EXPECT_EQ(v3.size(), 15 + 2) << "insert, update and delete on five tables; the two tables";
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
    EXPECT_EQ(
        scalar(QStringLiteral("up"), QStringLiteral("SELECT count(*) FROM \"korva_pec.quebra_dia_atual\""))
            .toInt(),
        0);
    EXPECT_EQ(
        scalar(QStringLiteral("up"), QStringLiteral("SELECT count(*) FROM \"korva_pec.lote_abate\"")).toInt(),
        1);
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
    EXPECT_THROW(enterprise::openDatabase(missing, QStringLiteral("c1"), QStringLiteral("KORVA")), DbError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString corrupt = dir.filePath(QStringLiteral("corrupt.db"));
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
    EXPECT_THROW(enterprise::createDatabase(foreign, QStringLiteral("c4"), QStringLiteral("KORVA")), DbError);
}

} // namespace

namespace
{

// ROUND works on the decimal a number stands for, half away from zero, at any places.
TEST_F(EmbeddedDbTest, RoundIsOracleRound)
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

} // namespace

namespace
{

// || ranks with binary + and -, left to right, below * / and the signs.
TEST_F(EmbeddedDbTest, ConcatenationPrecedence)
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
TEST_F(EmbeddedDbTest, AnalyticsQueriesInParenthesesAndForUpdate)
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
// keeps their names.
TEST_F(EmbeddedDbTest, LongChainsAndSelectListsRun)
{
    const auto repeated = [](const char *head, const char *item, int n) {
        QString sql = QString::fromLatin1(head);
        for (int i = 0; i < n; ++i)
            sql += QString::fromLatin1(item);
        return sql;
    };
    const struct {
        QString expression, expected;
    } cases[] = {
        {repeated("0", " + 1", 3000), QStringLiteral("3000")},
        // || of NULL leaves the sum as text, and the next + reads it back
        {repeated("0", " + 2 - 1 || ''", 2000), QStringLiteral("2000")},
        {repeated("1", " * 2 / 2", 2000), QStringLiteral("1")},
        {repeated("'x'", " || 'y'", 300), QStringLiteral("x") + QString(300, QLatin1Char('y'))},
    };
    for (const auto &c : cases) {
        auto q = open(QStringLiteral("select %1 v from dual").arg(c.expression));
        EXPECT_EQ(q->field(0).asString(), c.expected) << c.expression.left(60).toStdString();
    }
    QStringList items;
    for (int i = 0; i < 2000; ++i)
        items << (i % 2 ? QStringLiteral("user") : QStringLiteral("sysdate"));
    auto q =
        open(QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from dual"));
    ASSERT_EQ(q->fieldCount(), 2000);
    EXPECT_EQ(q->field(0).fieldName(), QStringLiteral("SYSDATE"));
    EXPECT_EQ(q->field(1999).fieldName(), QStringLiteral("USER"));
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
    auto failing = prepare(QStringLiteral(
        "begin delete korva_mat.camara where codigo_camara = 10; korva.pkg_korva.set_empresa(999); end;"));
    EXPECT_THROW(failing->execSql(), std::exception);
    EXPECT_EQ(count(), 2) << "the delete was undone";
    prepare(QStringLiteral("begin delete korva_mat.camara where codigo_camara = 10; "
                           "korva.pkg_korva.set_empresa(1); end;"))
        ->execSql();
    EXPECT_EQ(count(), 1);
}

} // namespace

namespace
{

// Numbers are Oracle's exact decimals: sums, differences, products and quotients of stored weights give the
// decimal the user typed, and ROUND rounds that decimal, whatever the machine's locale.
TEST_F(EmbeddedDbTest, NumbersAreExactDecimalsInTheUsersSetting)
{
    const UsersSetting setting;
    if (!setting.localeAvailable()) GTEST_SKIP() << "no pt_BR.UTF-8 locale on this machine";
    raw(QStringLiteral("CREATE TABLE w (k INTEGER, hot REAL, chk REAL)"));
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
TEST_F(EmbeddedDbTest, WholeNumbersPastIntegersStayExact)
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
TEST_F(EmbeddedDbTest, DatesAreWallClockValuesInTheUsersSetting)
{
    const UsersSetting setting;
    const QDate change(2018, 11, 4); // America/Sao_Paulo had no 00:00 on this day
    raw(QStringLiteral("INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" (id_inconsistencia, data) "
                       "VALUES (1, '2018-11-03 00:00:00'), (2, '2018-11-04 00:06:55'), (3, '2018-11-05 "
                       "00:00:00')"));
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
TEST_F(EmbeddedDbTest, NoSilentWrongResults)
{
    enterprise::setServerClockFixed(text::wallClock(QDate(2026, 12, 16), QTime(10, 30)));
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
    raw(QStringLiteral("INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" (id_inconsistencia, data) "
                       "VALUES (1, '2026-12-16 10:00:00')"));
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
    enterprise::setServerClockFixed(QDateTime());
}

} // namespace

namespace
{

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

TEST_F(EmbeddedDbTest, FunctionsGiveOraclesResults)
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
TEST_F(EmbeddedDbTest, KeepTakesTheFirstOrLastRank)
{
    raw(QStringLiteral("CREATE TABLE c (g INTEGER, id INTEGER, d DATE, w REAL)"));
    raw(QStringLiteral("INSERT INTO c VALUES (1, 10, '2026-12-01 08:00:00', 101.5), "
                       "(1, 12, '2026-12-03 08:00:00', 99.8), (1, 11, '2026-12-03 08:00:00', 100.2), "
                       "(2, 20, NULL, 50), (2, 21, '2026-12-02 00:00:00', 51), "
                       "(3, 30, '2026-12-05 00:00:00', NULL), (3, 31, '2026-12-01 00:00:00', 7), "
                       "(4, 40, '2026-11-30 00:00:00', 'x'), (4, 41, '2026-11-30 00:00:00', 'y')"));
    const struct {
        const char *expression;
        QVariant expected; // invalid: NULL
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
        {"max(w) keep (dense_rank first order by d) from c where g = 4", QStringLiteral("y")},
        {"max(w + 1) keep (dense_rank last order by id - 0) from c where g = 1", 100.8},
    };
    for (const auto &c : cases)
        expectValue(open(QStringLiteral("select %1").arg(QString::fromUtf8(c.expression)))->field(0).value(),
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
TEST_F(EmbeddedDbTest, UnsupportedConstructsAreRefusedByName)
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

} // namespace

// A text column gives back the characters it holds even where they look like a date-time; a date column, a
// column of a view over it and an expression give a date-time.
TEST_F(EmbeddedDbTest, TextThatLooksLikeADateStaysText)
{
    raw(QStringLiteral(
        "INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" (id_inconsistencia, data, chave) "
        "VALUES (1, '2026-12-16 10:00:00', '2026-12-16 10:00:00')"));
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
    raw(QStringLiteral("UPDATE \"korva_fis.inconsistencia_contabilizacao\" SET data = NULL"));
    EXPECT_EQ(
        open(QStringLiteral("select data from korva_fis.inconsistencia_contabilizacao"))->field(0).dataType(),
        db::DataType::DateTime);
}

namespace
{

// A statement watched by a callback that runs the event loop (the trend's progress window): a statement
// started from inside it is refused, the watched one goes on; the callback's own error is the statement's.
TEST_F(EmbeddedDbTest, AWatchedStatementGuardsItsConnection)
{
    const QString counting =
        QStringLiteral("with c (n) as (select 1 n from dual union all select n + 1 from c "
                       "where n < 200000) select count(*) k from c");
    auto watched = prepare(counting);
    QString inner;
    int ticks = 0;
    watched->setWhileRunning([&] {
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
    EXPECT_EQ(watched->field(0).asInteger(), 200000);
    EXPECT_EQ(open(QStringLiteral("select 2 v from dual"))->field(0).asInteger(), 2) << "free again";

    auto failing = prepare(counting);
    failing->setWhileRunning([]() -> bool { throw std::runtime_error("the window could not be shown"); });
    try {
        failing->open();
        ADD_FAILURE() << "the callback's error was lost";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "the window could not be shown");
    }
}

} // namespace
