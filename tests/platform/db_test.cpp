/*
 * Tests the database layer on a temporary SQLite file: the Database component, Query with its
 * parameters and fields, the statement translator hook, the table model and the SQL text helpers.
 * The fixture plays the host program: it opens a Qt connection under the name derived from a
 * handle, and the component then attaches to it. Queries find their component by its registered
 * name, ignoring case, so "data_base" reaches "Data_Base". Tests that need a connection of their
 * own create a second Database and let the first query open it. Errors are expected as DbError,
 * often with a check of the message text.
 */
#include "db/database.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "db/sqltext.h"
#include "db/translator.h"
#include "tempdir.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace db;

namespace
{

// Stands for the handle a host would pass in. Any value works as long as the connection name and
// attach() use the same one.
constexpr quint32 kHandle = 0x1234;

// A host connection on a throw-away SQLite file, registered under a handle, and the library's component.
class DbTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        // The three rows serve the tests below: descriptions that differ in the case of a
        // non-ASCII word, capacities with and without a fraction, and a last row with nulls.
        file_ = path(QStringLiteral("test.db"));
        {
            // The inner block ends the life of the query and the connection object before
            // attaching. The connection itself stays registered and open under its name.
            QSqlDatabase host = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), hostName());
            host.setDatabaseName(file_);
            ASSERT_TRUE(host.open());
            QSqlQuery q(host);
            for (const char *s : {
                     "create table camara (id_camara integer primary key, codigo_camara integer, descricao "
                     "text, "
                     "capacidade real, data_inclusao text)",
                     "insert into camara values (1, 7, 'Câmara 7', 120.5, '2026-12-01')",
                     "insert into camara values (2, 8, 'câmara oito', 90, '2026-12-02')",
                     "insert into camara values (3, 9, null, null, null)",
                 })
                ASSERT_TRUE(q.exec(QString::fromUtf8(s)));
        }
        database_ = std::make_unique<Database>(QStringLiteral("Data_Base"));
        // Needs the host connection registered first, as attaching to an unknown handle throws.
        database_->attach(kHandle);
    }
    void TearDown() override
    {
        // The component goes before the connection is removed, because Qt warns and leaves queries
        // unusable if a connection is removed while still in use.
        database_.reset();
        QSqlDatabase::removeDatabase(hostName());
    }
    static QString hostName() { return Database::connectionNameForHandle(kHandle); }

    QString file_;
    std::unique_ptr<Database> database_;
};

TEST_F(DbTest, RegistryIgnoresCaseAndRefusesDuplicates)
{
    EXPECT_EQ(Database::find(QStringLiteral("DATA_BASE")), database_.get());
    EXPECT_EQ(Database::find(QStringLiteral("other")), nullptr);
    EXPECT_THROW(Database(QStringLiteral("data_base")), DbError);
}

TEST_F(DbTest, ParameterListTakesTheFirstKeyIgnoringCase)
{
    Database d(QStringLiteral("Params"));
    d.setParamsText(QStringLiteral("LANGUAGE=3\r\nSERVER NAME=orcl\r\nlanguage=2\r\nEMPTY=\r\n"));
    // The repeated key stays in the list and counts, so there are four entries, but a lookup for
    // either spelling gives the first value, "3".
    EXPECT_EQ(d.params().size(), 4);
    EXPECT_EQ(d.paramValue(QStringLiteral("Language")), QStringLiteral("3"));
    EXPECT_EQ(d.paramValue(QStringLiteral("server name")), QStringLiteral("orcl"));
    // A key with an empty value still exists. hasParam() tells it from a missing key, for which
    // paramValue() returns an empty text too.
    EXPECT_TRUE(d.hasParam(QStringLiteral("empty")));
    EXPECT_FALSE(d.hasParam(QStringLiteral("missing")));
    EXPECT_TRUE(d.paramValue(QStringLiteral("missing")).isEmpty());
    // The list changes only while not connected.
    EXPECT_THROW(database_->setParams({QStringLiteral("A=1")}), DbError);
}

TEST_F(DbTest, AttachAndDetachNeverCloseTheHostConnection)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select count(*) from camara"));
    q.open();
    EXPECT_EQ(database_->state(), Database::State::Attached);
    // Closing the component closes its datasets and lets go of the host's connection, which the
    // host still owns and uses.
    database_->close();
    EXPECT_FALSE(q.isActive()); // datasets closed with the component
    // The false argument keeps Qt from opening the connection during the lookup, which would hide
    // that it had been closed.
    EXPECT_TRUE(QSqlDatabase::database(hostName(), false).isOpen());
    // No connection is registered for this handle. The failed attempt leaves the component able to
    // attach again.
    EXPECT_THROW(database_->attach(0xdead), DbError);
    database_->attach(kHandle);
    EXPECT_EQ(database_->state(), Database::State::Attached);
}

TEST_F(DbTest, ConnectsByItselfAndRunsTheAfterConnectHook)
{
    Database own(QStringLiteral("Own"));
    own.setDriverName(QStringLiteral("SQLITE"));
    own.setParams({QStringLiteral("SERVER NAME=") + file_});
    QStringList steps;
    // The hook runs while the first query is opening the connection, and its own query already
    // works on it. It creates the table and then throws, to show what remains of a hook that fails
    // halfway.
    own.setAfterConnect([&](Database &d) {
        steps << d.databaseName();
        Query q(QStringLiteral("Own"));
        q.setSql(QStringLiteral("create temp table sessao (x)"));
        q.execSql();
        throw DbError(QStringLiteral("second step failed"));
    });
    Query q(QStringLiteral("own"));
    q.setSql(QStringLiteral("select * from sessao"));
    EXPECT_THROW(q.open(), DbError);
    EXPECT_EQ(steps, QStringList{QStringLiteral("Own")});
    // The connection stays open with the steps before the failing one done.
    EXPECT_EQ(own.state(), Database::State::Connected);
    // Succeeds because the temporary table lives on this same connection. It also shows that the
    // hook does not run again, as creating the table a second time would fail.
    EXPECT_NO_THROW(q.open());
}

TEST_F(DbTest, UnknownDriverOrDatabaseNameIsAClearError)
{
    Database own(QStringLiteral("Nowhere"));
    own.setDriverName(QStringLiteral("PARADOX"));
    Query q(QStringLiteral("Nowhere"));
    // Setting an unknown driver name is accepted; the error comes when the query first needs the
    // connection.
    q.setSql(QStringLiteral("select 1"));
    try {
        q.open();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PARADOX"))) << e.what();
    }
    // No component has this name, and here too the error waits until the query is opened.
    Query r(QStringLiteral("NoSuchName"));
    r.setSql(QStringLiteral("select 1"));
    EXPECT_THROW(r.open(), DbError);
}

TEST_F(DbTest, NamedAndNumberedParametersWithOneValuePerName)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select descricao from camara\n"
                            "where codigo_camara = :cod or (:cod = 0 and id_camara = :1)\n"
                            "and descricao <> ':not_a_param'"));
    // :cod appears twice but is one parameter, and the text inside quotes is none, so with :1
    // there are two.
    ASSERT_EQ(q.params().count(), 2);
    // With 7 the first condition finds "Câmara 7". After the change to 0 below, the second
    // condition applies and :1, the text "2", picks the row with id 2, since SQLite converts it
    // for an integer column.
    q.paramByName(QStringLiteral("COD")).setAsFloat(7);
    q.paramByName(QStringLiteral("1")).setAsString(QStringLiteral("2"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("Câmara 7"));
    q.close();
    q.paramByName(QStringLiteral("cod")).setAsFloat(0);
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("descricao")).asString(), QStringLiteral("câmara oito"));
}

TEST_F(DbTest, ChangingTheStatementClosesAndKeepsValuesOfNamesThatStay)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select * from camara where codigo_camara = :cod"));
    q.paramByName(QStringLiteral("cod")).setAsInteger(8);
    q.open();
    // A changed statement makes the open result stale, so the query closes. The parameter list is
    // rebuilt: cod keeps its 8 and id joins without a value.
    q.addSql(QStringLiteral("and id_camara = :id"));
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(q.params().count(), 2);
    EXPECT_EQ(q.paramByName(QStringLiteral("cod")).value().toInt(), 8);
    EXPECT_THROW(q.paramByName(QStringLiteral("nope")), DbError);
    try {
        // A parameter that was never given a value is an error that names it, not a silent NULL
        // that would just match no rows.
        q.open(); // :id has no value yet
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'id'")));
    }
    EXPECT_FALSE(q.isActive());
}

TEST_F(DbTest, RejectedStatementNamesItsFirstLine)
{
    Query q(QStringLiteral("data_base"));
    // Starts with a blank line and an indented one, so the message must skip the first and trim
    // the second to quote useful text.
    q.setSql(QStringLiteral("\n  select * from tabela_inexistente\nwhere 1 = 1"));
    try {
        q.open();
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("SQL: select * from tabela_inexistente")))
            << e.what();
    }
    EXPECT_FALSE(q.isActive());
    Query bad(QStringLiteral("data_base"));
    bad.setSql(QStringLiteral("select * from camara where id_camara = :id"));
    // Text that is not a number is refused when it is assigned as a Float, before the statement is
    // ever run.
    EXPECT_THROW(bad.paramByName(QStringLiteral("id")).setText(QStringLiteral("doze"), DataType::Float),
                 DbError);
}

// A NUL would make the database run only the text before it; the statement is refused whole. A role's
// password never appears in an error.
TEST_F(DbTest, StatementsThatMustNotRunAsWritten)
{
    // Counts through a new query on each call, so the result comes from the table as it is now and
    // not from an open dataset.
    const auto rows = [] {
        Query c(QStringLiteral("data_base"));
        c.setSql(QStringLiteral("select count(*) n from camara"));
        c.open();
        return c.fieldByName(QStringLiteral("N")).asInteger();
    };
    const qint64 before = rows();
    // Up to the NUL this text would empty the table, while the whole statement would delete
    // nothing. A changed row count would therefore reveal a cut statement. The first part has 18
    // characters, which puts the NUL at offset 18.
    QString cut = QStringLiteral("delete from camara");
    cut += QChar(0);
    cut += QStringLiteral(" where 1 = 0");
    Query q(QStringLiteral("data_base"));
    q.setSql(cut);
    try {
        q.execSql();
        ADD_FAILURE() << "a statement with a NUL ran";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NUL character at offset 18"))) << e.what();
    }
    EXPECT_EQ(rows(), before);

    Query role(QStringLiteral("data_base"));
    // SQLite has no such statement, so it fails. Errors normally quote the statement's first line,
    // which here would hold the password.
    role.setSql(QStringLiteral("set role r_korva identified by \"Segredo1\""));
    try {
        role.execSql();
        ADD_FAILURE() << "SET ROLE ran on plain SQLite";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("Segredo1"))) << e.what();
    }
}

TEST_F(DbTest, NavigationAndFieldsFollowTheOriginalSemantics)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select id_camara, descricao, capacidade from camara order by id_camara"));
    int afterOpen = 0;
    QObject::connect(&q, &Query::afterOpen, [&](Query *) { ++afterOpen; });
    q.open();
    EXPECT_EQ(afterOpen, 1);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    QStringList seen;
    // Moving past the last row sets eof() but leaves the position on row 2, counted from 0. A loop
    // must test eof(), as the position alone does not show the end.
    for (q.first(); !q.eof(); q.next())
        seen << q.field(0).asString();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(q.recNo(), 2); // stays on the last row
    q.last();
    q.prior();
    EXPECT_EQ(q.field(0).asInteger(), 2);
    EXPECT_FALSE(q.bof());

    // The reference follows the query's current row: it reads 90 on the second row and null after
    // last(), without being fetched again.
    Field &cap = q.fieldByName(QStringLiteral("capacidade"));
    EXPECT_EQ(cap.dataType(), DataType::Float); // 120.5 and 90 read as one numeric type
    EXPECT_DOUBLE_EQ(cap.asFloat(), 90);
    cap.setDisplayFormat(QStringLiteral("#,0.00"));
    // The format's point stands for the decimal separator, which comes out as a comma in the
    // displayed text.
    EXPECT_EQ(cap.displayText(), QStringLiteral("90,00"));
    q.last();
    EXPECT_TRUE(cap.isNull());
    // A null reads as an empty text or 0, so isNull() is the way to tell it from a real empty or
    // zero value.
    EXPECT_EQ(cap.asString(), QString());
    EXPECT_DOUBLE_EQ(cap.asFloat(), 0);
    EXPECT_THROW(q.fieldByName(QStringLiteral("nao_existe")), DbError);
}

TEST_F(DbTest, OpeningAStatementWithoutRowsChangesNothing)
{
    Query del(QStringLiteral("data_base"));
    // The leading comment must not hide that this statement returns no rows. Opening it throws,
    // and the count below still finds the three rows.
    del.setSql(QStringLiteral("/* limpeza */ delete from camara"));
    EXPECT_THROW(del.open(), DbError);
    Query count(QStringLiteral("data_base"));
    // The opposite case: a comment before a select must not cause it to be refused.
    count.setSql(QStringLiteral("-- quantas\nselect count(*) from camara"));
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 3);
}

TEST_F(DbTest, EmptyResult)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select * from camara where 1 = 0"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    // With no rows the query is at the beginning and at the end at once. The fields still exist,
    // so their count and names can be read, and their values are null.
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.fieldCount(), 5);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("descricao")).isNull());
}

TEST_F(DbTest, LocateByValueCaseAndPrefix)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select codigo_camara, descricao from camara order by id_camara"));
    q.open();
    // Matches are reported as a zero-based position, so code 8 in the second row gives 1.
    EXPECT_TRUE(q.locate(QStringLiteral("codigo_camara"), {8}));
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_FALSE(q.locate(QStringLiteral("descricao"), {QStringLiteral("CÂMARA 7")}));
    EXPECT_EQ(q.recNo(), 1); // a miss keeps the row
    // Ignoring case must also work beyond ASCII, as in "Â" against "â". The match lies above the
    // current row, so the search is not limited to the rows after it.
    EXPECT_TRUE(q.locate(QStringLiteral("descricao"), {QStringLiteral("CÂMARA 7")}, LocateCaseInsensitive));
    EXPECT_EQ(q.recNo(), 0);
    // A prefix match still respects case: "câmara o" fits "câmara oito" in the second row but not
    // "Câmara 7".
    EXPECT_TRUE(q.locate(QStringLiteral("descricao"), {QStringLiteral("câmara o")}, LocatePartialKey));
    EXPECT_EQ(q.recNo(), 1);
    // Several columns are separated by semicolons and take their values in the same order. An
    // invalid QVariant matches a null, which finds the third row.
    EXPECT_TRUE(q.locate(QStringLiteral("codigo_camara;descricao"), {9, QVariant()}));
    EXPECT_EQ(q.recNo(), 2);
}

TEST_F(DbTest, ExecSqlAndTypedNulls)
{
    Query ins(QStringLiteral("data_base"));
    ins.setSql(QStringLiteral("insert into camara values (:id, :cod, :descr, :cap, :data)"));
    ins.paramByName(QStringLiteral("id")).setAsInteger(10);
    ins.paramByName(QStringLiteral("cod")).setAsFloat(12);
    // A null set on purpose counts as a value, unlike a parameter that was never set, and carries
    // its type.
    ins.paramByName(QStringLiteral("descr")).setNull(DataType::String);
    ins.paramByName(QStringLiteral("cap")).setAsFloat(1.25);
    ins.paramByName(QStringLiteral("data")).setAsDate(QDate(2026, 12, 16));
    EXPECT_EQ(ins.execSql(), 1);
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select descricao, capacidade, data_inclusao from camara where id_camara = 10"));
    q.open();
    EXPECT_TRUE(q.field(0).isNull());
    EXPECT_DOUBLE_EQ(q.field(1).asFloat(), 1.25);
    // The column is text, so the date parameter is stored and read back in ISO form.
    EXPECT_EQ(q.field(2).asString(), QStringLiteral("2026-12-16"));
}

// Upper-cases statements and turns '' into NULL: shows the hook is applied to statements and values.
class UpperTranslator : public StatementTranslator
{
public:
    QStringList translate(const QString &sql) const override
    {
        if (sql.contains(QStringLiteral("(+)"))) throw DbError(QStringLiteral("cannot translate (+) at 1"));
        // Returns two statements for one. The query must take its rows from the last, as a dataset
        // from "select 1" would have no column N.
        return {QStringLiteral("select 1"), sql.toUpper()};
    }
    QVariant toStorage(const QVariant &v) const override
    {
        // Values that are not texts, and texts that are not empty, pass through unchanged.
        return v.typeId() == QMetaType::QString && v.toString().isEmpty() ? QVariant() : v;
    }
};

TEST_F(DbTest, TranslatorHookPerConnection)
{
    setConnectionTranslator(hostName(), std::make_shared<UpperTranslator>());
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select count(*) n from camara where descricao is :d"));
    // The translator turns the empty text into NULL, so "descricao is" finds the one row without a
    // description.
    q.paramByName(QStringLiteral("d")).setAsString(QString());
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 1);
    Query bad(QStringLiteral("data_base"));
    bad.setSql(QStringLiteral("select * from a, b where a.x = b.x (+)"));
    // An error thrown while translating reaches the caller of open() as it is.
    EXPECT_THROW(bad.open(), DbError);
    // The translator is kept under the connection's name, which the fixture uses again for the
    // next test, so it has to be taken off.
    setConnectionTranslator(hostName(), nullptr);
}

// A translator the opener gave its connection goes when the connection closes or fails to open: a later
// connection reusing the name must not inherit it.
TEST_F(DbTest, AConnectionsOwnTranslatorGoesWithIt)
{
    QString opened;
    // The opener receives the component and the connection name chosen for it. The name is saved
    // in opened so that the test can register the same one again later.
    Database::registerOpener(QStringLiteral("TRANSLATED"), [&](const Database &d, const QString &name) {
        opened = name;
        // Set before the connection is opened, so it is in place even when opening fails, which is
        // the second case tested below.
        setConnectionTranslator(name, std::make_shared<UpperTranslator>());
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        c.setDatabaseName(d.paramValue(QStringLiteral("SERVER NAME")));
        c.open();
        return c;
    });
    // Opens and closes a component on the file, then registers a new connection under the same
    // name and reports whether it still finds a translator. A failed open is swallowed, since both
    // outcomes must clean up.
    const auto translatorAfter = [&](const QString &file) {
        Database own(QStringLiteral("Translated"));
        own.setDriverName(QStringLiteral("TRANSLATED"));
        own.setParams({QStringLiteral("SERVER NAME=") + file});
        try {
            own.open();
        } catch (const DbError &) {
        }
        own.close();
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), opened);
        const bool kept = translatorFor(probe) != nullptr;
        // Drops this reference first, because Qt expects no connection object in use when its name
        // is removed.
        probe = QSqlDatabase();
        QSqlDatabase::removeDatabase(opened);
        return kept;
    };
    EXPECT_FALSE(translatorAfter(file_)) << "closed";
    // SQLite does not create missing folders, so opening this path fails.
    EXPECT_FALSE(translatorAfter(QStringLiteral("/nonexistent/folder/x.db"))) << "failed to open";
}

TEST_F(DbTest, QueryModelShowsVisibleFieldsWithLabels)
{
    Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral("select id_camara, codigo_camara, descricao from camara order by 1"));
    // Created while the query is closed, the model has no rows. It then follows the query's
    // opening and closing, as the row counts before any refresh show.
    QueryModel model(&q);
    EXPECT_EQ(model.rowCount(), 0);
    q.open();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    // A hidden field loses its column in the model but stays in the query. Model columns therefore
    // no longer equal field numbers.
    q.field(0).setVisible(false);
    q.fieldByName(QStringLiteral("codigo_camara")).setDisplayLabel(QStringLiteral("Número Câmara"));
    model.refresh();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Número Câmara"));
    // With the id hidden, model column 1 is descricao, the query's third field, and row 1 is the
    // second row.
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("câmara oito"));
    q.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(SqlText, PositionalSkipsQuotesAndComments)
{
    // Colons in a quoted text, a quoted name and both kinds of comment are no parameters, nor is
    // the "::" of a cast.
    const PositionalSql p = toPositional(QStringLiteral(
        "select ':x', \"a:b\" -- :y\n from t where a = :a and b = :1 /* :z */ and c = :a and d::int = 1"));
    // Holds one entry per placeholder in order, so a repeated name appears again and its value can
    // be bound at each position.
    EXPECT_EQ(p.occurrences, (QStringList{QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("a")}));
    EXPECT_TRUE(p.text.contains(QStringLiteral("a = ? and b = ?")));
    // Here each name appears once, compared without case and kept in its first spelling, so :A and
    // :a give "A".
    EXPECT_EQ(parameterNames(QStringLiteral("x = :A or y = :a or z = :b")),
              (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
}

} // namespace
