// The enterprise database on a PostgreSQL server. The cases that need a server run under
// tests/support/with-postgres.sh, which starts a private cluster and names it in KORVA_TEST_PG*; without it
// they are skipped with the reason.

#include "db/database.h"
#include "db/dberror.h"
#include "db/query.h"
#include "enterprise/demodata.h"
#include "enterprise/errormessages.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/schema.h"
#include "enterprise/serverdatabase.h"
#include "enterprise/serverschema.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace
{

using enterprise::ServerAddress;

// --- Names: a file or a server ---------------------------------------------------------------------------

TEST(ServerAddressTest, ReadsTheUriFormsLibpqTakes)
{
    // A port of 0 and an empty text stand for a part the URI does not give. The host may come from
    // the authority or from the query, brackets around an IPv6 address are taken off, and %40 in a
    // user name is read as @.
    struct Case {
        const char *uri;
        const char *host;
        int port;
        const char *database, *user, *sslmode;
    } cases[] = {
        {"postgresql://korva@db.frigorifico:6543/korva?sslmode=verify-full", "db.frigorifico", 6543, "korva",
         "korva", "verify-full"},
        {"postgresql:///korva?host=/run/postgresql", "/run/postgresql", 0, "korva", "", ""},
        {"postgres://127.0.0.1/k2?user=noturno&port=5433&sslmode=require", "127.0.0.1", 5433, "k2", "noturno",
         "require"},
        {"POSTGRESQL://[::1]:5432/korva", "::1", 5432, "korva", "", ""},
        {"postgresql://relatorio%40planta@h/korva", "h", 0, "korva", "relatorio@planta", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uri);
        ASSERT_TRUE(enterprise::isServerAddress(QString::fromUtf8(c.uri)));
        const ServerAddress a = enterprise::parseServerAddress(QString::fromUtf8(c.uri));
        EXPECT_EQ(a.host, QString::fromUtf8(c.host));
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.database, QString::fromUtf8(c.database));
        EXPECT_EQ(a.user, QString::fromUtf8(c.user));
        EXPECT_EQ(a.option(QStringLiteral("sslmode")), QString::fromUtf8(c.sslmode));
    }
    // Anything else is a file's name, taken as it is.
    for (const char *file : {"postgresql:/x/y.db", "file:x.db", "demo.db", "/tmp/postgresql://x", "C:/k.db"})
        EXPECT_FALSE(enterprise::isServerAddress(QString::fromUtf8(file))) << file;
}

TEST(ServerAddressTest, RefusesInOneLineWithoutRepeatingASecret)
{
    // The second field is a piece of the expected message, not the whole of it, so the wording
    // around it may change without touching this table.
    struct Case {
        const char *uri;
        const char *says;
    } cases[] = {
        {"postgresql://korva:S3gr3d0!@db/korva", "carries a password"},
        {"postgresql://korva:@db/korva", "carries a password"},
        {"postgresql://db/korva?password=S3gr3d0!", "carries the secret password"},
        {"postgresql://db/korva?sslpassword=S3gr3d0!", "carries the secret sslpassword"},
        {"postgresql://db/korva?sslmode=always", "sslmode 'always' is none of"},
        {"postgresql://db/korva?port=x", "port 'x' is no port"},
        {"postgresql://db/korva?options=-c%20x", "parameter 'options' is not taken here"},
        {"postgresql://db/a/b", "holds a slash"},
        {"postgresql://db/korva?sslrootcert=a;b", "cannot hold a semicolon"},
        {"postgresql://a,b/korva", "no valid URI"},
        {"postgresql://db/korva?host=a,b", "several hosts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uri);
        try {
            enterprise::parseServerAddress(QString::fromUtf8(c.uri));
            // Reached when the parser accepts the URI, which is a failure for each of these cases.
            ADD_FAILURE() << "taken";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            // The secret is looked for without its final exclamation mark, so a message that cuts
            // or escapes that character is still caught.
            EXPECT_FALSE(e.message().contains(QLatin1String("S3gr3d0"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1Char('\n')));
        }
    }
}

// An exit code of -1 marks a program that did not finish in time or did not end normally; it
// differs from the 0 and 1 the tests expect, so such a run cannot pass for a refusal.
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// Runs a program to its end and gathers both streams as UTF-8 text. An empty folder leaves the
// current one in force, and the input is empty unless the caller pipes a statement in.
Outcome runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                   const QString &folder = {}, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(program, args);
    p.write(input);
    // Closing the channel gives the child the end of its input; a program that reads a statement
    // from standard input would otherwise wait until the time limit.
    p.closeWriteChannel();
    // The limit is 300000 ms, five minutes. After it the default Outcome goes back, with empty
    // texts, and the destructor of the QProcess kills the child.
    if (!p.waitForFinished(300000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The name a user typed as a server's address is never a file: nothing is made under the current folder.
TEST(ServerAddressTest, ADemoOnAnAddressMakesNoFolders)
{
    // Two folders, so that whatever the program keeps in its configuration folder does not show up
    // in the current folder, whose emptiness is the point of the test.
    QTemporaryDir cwd, config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVA_CONFIG_DIR"), config.path());
    const Outcome r = runProgram(QStringLiteral(KORVA_HOST_BIN),
                                 {QStringLiteral("--create-demo-db"),
                                  QStringLiteral("postgresql://postgres@127.0.0.1:1/korva"),
                                  QStringLiteral("--days"), QStringLiteral("1")},
                                 env, cwd.path());
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // Trimming takes off the final line end, so a count of 0 line breaks means the message is one
    // line. The same check is used throughout these tests.
    EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("No PostgreSQL server answers at postgres@127.0.0.1:1/korva")))
        << r.err.toStdString();
    // Hidden entries are listed too, so a leftover that starts with a dot would be noticed.
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // A file in a folder that does not exist: refused, the folder not made.
    const Outcome file =
        runProgram(QStringLiteral(KORVA_HOST_BIN),
                   {QStringLiteral("--create-demo-db"), QStringLiteral("postgresql:/x/demo.db"),
                    QStringLiteral("--days"), QStringLiteral("1")},
                   env, cwd.path());
    // With one slash after the colon the name is no server address but a relative path: the folder
    // is "postgresql:/x" under the current one. The expected message uses the canonical path,
    // because the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_EQ(file.err.trimmed(),
              QStringLiteral("korva-host: the folder %1/postgresql:/x does not exist; nothing was written")
                  .arg(QDir(cwd.path()).canonicalPath()));
    EXPECT_TRUE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// --- On the private cluster ------------------------------------------------------------------------------

// A fresh database of the test cluster for each test, and a superuser connection to it.
class ServerTest : public ::testing::Test
{
protected:
    // Makes the database through a short-lived connection to the maintenance database, then opens
    // db_ on the new one. GTEST_SKIP() returns from here and the body does not run, but TearDown()
    // still does; it then finds an empty handle and no connection of that name, which is harmless.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KORVA_TEST_PGHOST"))
            GTEST_SKIP() << "no test server: run under tests/support/with-postgres.sh";
        // The number is unique within the process alone, so a database of the same name may remain
        // from an earlier run and is dropped before the CREATE.
        static int counter = 0;
        database_ = QStringLiteral("korva_test_%1").arg(++counter);
        {
            // The admin handle and its queries live in this block so that they are gone when
            // removeDatabase() is called below it.
            QSqlDatabase admin = superuser(QStringLiteral("postgres"), QStringLiteral("server-test-admin"));
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database_));
            QSqlQuery create(admin);
            ASSERT_TRUE(create.exec(QStringLiteral("CREATE DATABASE %1").arg(database_)))
                << create.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("server-test-admin"));
        db_ = superuser(database_, QStringLiteral("server-test"));
        env_ = QProcessEnvironment::systemEnvironment();
        // The programs started by a test get a configuration folder of that test's own, so neither
        // the settings of the person running the tests nor those of another test reach them.
        env_.insert(QStringLiteral("KORVA_CONFIG_DIR"), dir_.filePath(QStringLiteral("config")));
        QDir().mkpath(dir_.filePath(QStringLiteral("config")));
    }
    void TearDown() override
    {
        // The handle is emptied before the connection is removed, as Qt requires. The database
        // itself stays in the cluster until a later run reaches the same number and drops it.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("server-test"));
    }

    static QString host() { return qEnvironmentVariable("KORVA_TEST_PGHOST"); }
    static int port() { return qEnvironmentVariableIntValue("KORVA_TEST_PGPORT"); }

    // A failed open is recorded but the handle is returned all the same, so the statements run on
    // it afterwards fail as well. The caller owns the name and has to remove the connection under
    // it.
    QSqlDatabase superuser(const QString &database, const QString &name)
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(host());
        c.setPort(port());
        c.setUserName(QStringLiteral("postgres"));
        c.setDatabaseName(database);
        EXPECT_TRUE(c.open()) << c.lastError().text().toStdString();
        return c;
    }
    // The test database by its socket.
    QString uri(const QString &user = QStringLiteral("postgres")) const
    {
        // The host goes into the query part because it can be a socket folder, whose slashes would
        // not fit between the @ and the database. The user is a parameter so that a test can come
        // in as a role other than the superuser.
        return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, database_, host()).arg(port());
    }
    ServerAddress address() const { return enterprise::parseServerAddress(uri()); }
    // The test database through ODBC (psqlODBC under unixODBC), by a whole connection string.
    QString odbc(const QString &user = QStringLiteral("postgres")) const
    {
        // The leading "odbc:" marks the name as an ODBC one for the programs' --db option. The
        // port is filled by a call of its own as it is a number; the last call then fills %3 and
        // %4.
        return QStringLiteral("odbc:DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4")
            .arg(host())
            .arg(port())
            .arg(database_, user);
    }
    // A login role that must give its password (the cluster's pg_hba.conf asks korva_senha for one). Roles
    // belong to the cluster: made once, found by the next test.
    void passwordRole(const QString &password)
    {
        // CREATE ROLE has no IF NOT EXISTS, hence the DO block. A fatal assertion in here leaves
        // only this helper, so the calling test continues with the failure recorded.
        ASSERT_EQ(exec(QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                                      "'korva_senha') THEN CREATE ROLE korva_senha LOGIN; END IF; END$$")),
                  QString());
        // Set on each call even when the role exists, since another test may have left it with a
        // different password.
        ASSERT_EQ(exec(QStringLiteral("ALTER ROLE korva_senha PASSWORD '%1'").arg(password)), QString());
        // What every connection reads first.
        ASSERT_EQ(exec(QStringLiteral("GRANT USAGE ON SCHEMA korva, korva_fis TO korva_senha")), QString());
        // These grants do not cover what a report reads; tests that need more add their own.
        ASSERT_EQ(exec(QStringLiteral("GRANT SELECT ON korva.schema_version, korva.usuario TO korva_senha")),
                  QString());
    }
    // Gives the first column of the first row as text. A statement without rows gives an empty
    // text and a failed one starts with "error: ", so comparing with QString() is how the tests
    // check that a DDL statement worked. A NULL reads as empty too, which is why questions about
    // NULL are put as "IS NULL" and answered with "true".
    QString exec(const QString &sql)
    {
        QSqlQuery q(db_);
        if (!q.exec(sql)) return QStringLiteral("error: ") + q.lastError().databaseText();
        return q.next() ? q.value(0).toString() : QString();
    }
    // A small embedded demo database, as korva-host makes it.
    QString embeddedDemo(int days, int head)
    {
        // The file name is fixed, so a test makes one demo and uses it throughout; a second call
        // in the same test would meet the first file.
        const QString file = dir_.filePath(QStringLiteral("demo.db"));
        enterprise::DemoOptions o;
        // The fixed last day keeps the data independent of the day the tests run, and it is the
        // date the reports below ask for: 2026-12-01.
        o.endDate = QDate(2026, 12, 1);
        o.days = days;
        o.headPerDay = head;
        // A known role password, which the connection check's test writes into its secrets file to
        // have the role accepted.
        o.rolePassword = QStringLiteral("papel-da-demo");
        {
            // The handle has to be gone before closeDatabase(); after that the file is closed and
            // another program can open or copy it.
            QSqlDatabase c = enterprise::createDatabase(file, QStringLiteral("server-test-demo"), o.user);
            enterprise::generateDemoData(c, o);
        }
        enterprise::closeDatabase(QStringLiteral("server-test-demo"));
        return file;
    }
    // The programs' environment with a secrets file that holds this password, and no libpq password file.
    QProcessEnvironment withPassword(const QString &password)
    {
        QProcessEnvironment env = env_;
        // The folder's name contains the password, so two environments made in one test, one right
        // and one wrong, do not overwrite each other's secrets file.
        const QString folder = dir_.filePath(QStringLiteral("config-") + password);
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/secrets"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file holds one line, user_password= followed by the password, and is closed before
        // its permissions change and before a program starts, so the text is on disk by then.
        f.write(("user_password=" + password + "\n").toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        env.insert(QStringLiteral("KORVA_CONFIG_DIR"), folder);
        // Points libpq at a file that does not exist; otherwise a password file in the home folder
        // could supply a password and hide a wrong one under test.
        env.insert(QStringLiteral("PGPASSFILE"), dir_.filePath(QStringLiteral("no-pgpass")));
        return env;
    }
    // Not to be mixed up with host() without arguments, which is the server's address: this
    // overload runs korva-host with the given arguments and environment.
    Outcome host(const QStringList &args, const QProcessEnvironment &env)
    {
        return runProgram(QStringLiteral(KORVA_HOST_BIN), args, env);
    }

    // Holds whatever a test writes: configuration folders, demo files, reports. It is removed with
    // the fixture object, after TearDown() has run.
    QTemporaryDir dir_;
    QString database_;
    QSqlDatabase db_;
    QProcessEnvironment env_;
};

// A value as the embedded file holds it, in the text the server gives back for its column: numbers as their
// shortest decimal, an empty text as NULL (Oracle has no empty text), pictures as hex.
QString embeddedText(sqlite3_stmt *s, int c)
{
    // Goes by the type of the stored value, not by the declared type of the column, since SQLite
    // keeps a type with each value and one column can hold integers and fractions.
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_NULL:
        // The same text a NULL from the server turns into when QVariant is read as a string, so
        // the two compare equal.
        return QString();
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(s, c));
    case SQLITE_FLOAT:
        // The shortest text that reads back as the same double: 82.5 gives "82.5" and not
        // "82.500000", and 100.0 gives "100".
        return QString::number(sqlite3_column_double(s, c), 'g', QLocale::FloatingPointShortest);
    case SQLITE_BLOB:
        // Lower-case digits, as PostgreSQL's encode(..., 'hex') writes them.
        return QString::fromLatin1(
            QByteArray(static_cast<const char *>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c))
                .toHex());
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                                 sqlite3_column_bytes(s, c));
    }
}

TEST_F(ServerTest, ACopiedDatabaseReadsBackRowForRow)
{
    // Checks the copy in two directions: each embedded row must be on the server with equal
    // values, and the server may hold no row beyond them.
    const QString file = embeddedDemo(3, 150);
    const enterprise::CopySummary summary = enterprise::copyToServer(file, address());
    ASSERT_EQ(summary.tables.size(), enterprise::serverTables().size());
    sqlite3 *embedded = nullptr;
    // Read through SQLite itself rather than through QtSql, because embeddedText() needs the type
    // of the stored value. Opened read-only, so the comparison cannot alter its source.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &embedded, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    qint64 compared = 0;
    for (const enterprise::ServerTable &t : enterprise::serverTables()) {
        SCOPED_TRACE(t.name.toStdString());
        // The server gives numbers and dates in its own text; both sides ordered by the key, the first
        // column.
        QStringList serverColumns;
        // The picture column is binary, so it is asked for as hex; the other columns are cast to
        // text by the server, which keeps the digits of a numeric instead of passing them through
        // a double.
        for (const QString &c : t.columns)
            serverColumns << (c == QLatin1String("logotipo") ? QStringLiteral("encode(logotipo, 'hex')")
                                                             : c + QStringLiteral("::text"));
        QSqlQuery server(db_);
        // The rows are read once from first to last, in step with SQLite's, so no way back is
        // needed.
        server.setForwardOnly(true);
        // Two columns, because the first alone may repeat in a table whose key has several parts;
        // with ties left open the two engines could give the same rows in different orders. It
        // requires that each copied table has at least two columns.
        const QString order = t.columns[0] + QStringLiteral(", ") + t.columns[1];
        // Ordered by the stored values (a bare name would be the output column, a text).
        ASSERT_TRUE(server.exec(
            QStringLiteral("SELECT %1 FROM %2 AS t ORDER BY t.%3, t.%4")
                .arg(serverColumns.join(QStringLiteral(", ")), t.name, t.columns[0], t.columns[1])));
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(embedded,
                                     QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                                         .arg(t.columns.join(QStringLiteral(", ")), t.name, order)
                                         .toUtf8()
                                         .constData(),
                                     -1, &s, nullptr),
                  SQLITE_OK);
        qint64 rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // One step here for one step of SQLite's statement; a server that runs out first fails
            // with the number of the row it lacks.
            ASSERT_TRUE(server.next()) << "row " << rows << " missing on the server";
            for (int c = 0; c < t.columns.size(); ++c) {
                QString expected = embeddedText(s, c);
                const QString got = server.value(c).toString();
                // A date keeps its seconds: the server writes it with a 'T'-less ISO text too.
                ASSERT_EQ(got, expected) << t.columns[c].toStdString() << " of row " << rows;
            }
            ++rows;
        }
        // The statement has to be finalised before the file is closed: sqlite3_close() refuses a
        // connection that still has one.
        sqlite3_finalize(s);
        // The loop ends with the embedded rows, so it cannot notice a surplus on the server; this
        // call does.
        EXPECT_FALSE(server.next()) << "the server has more rows";
        compared += rows;
    }
    sqlite3_close(embedded);
    // Ties the count in the copy's summary to the rows that were really compared.
    EXPECT_EQ(compared, summary.rows);
    // Keeps the test from passing on empty tables, where the loops above would compare nothing.
    EXPECT_GT(summary.rows, 1000);
    // The weights add up exactly: numeric holds each weight as the embedded engine reads it.
    EXPECT_EQ(
        exec(QStringLiteral("SELECT sum(peso_conferencia)::text FROM korva_pec.carcaca_pesagem_conferencia")),
        [&] {
            // Sums the same column in the embedded file, as text on both sides, so a difference in
            // the last decimal shows. A failed query leaves the sum empty and the comparison
            // fails.
            QSqlDatabase c = enterprise::openDatabase(file, QStringLiteral("server-test-sum"),
                                                      QStringLiteral("KORVA"), enterprise::Access::ReadOnly);
            QString sum;
            {
                // The query ends with this block, then the handle is emptied, then the connection
                // closed; closing with either still alive would leave it in use.
                QSqlQuery q(c);
                q.exec(QStringLiteral("SELECT CAST(sum(peso_conferencia) AS TEXT) FROM "
                                      "\"korva_pec.carcaca_pesagem_conferencia\""));
                if (q.next()) sum = q.value(0).toString();
            }
            c = QSqlDatabase();
            enterprise::closeDatabase(QStringLiteral("server-test-sum"));
            return sum;
        }());
}

TEST_F(ServerTest, ACopyIsAllOrNothingAndNeverOverAnotherSchema)
{
    // The failed copy comes first and the good one follows into the same database, so the second
    // also shows that the first left nothing in its way.
    const QString file = embeddedDemo(1, 40);
    // A schema of the same name as one of ours makes the copy fail half way: nothing of it stays.
    ASSERT_EQ(exec(QStringLiteral("CREATE SCHEMA korva_pec")), QString());
    // The schema in the way is one that the copy has to create itself. The message must name it
    // and stay on one line, although PostgreSQL's own error texts can run over several.
    try {
        enterprise::copyToServer(file, address());
        ADD_FAILURE() << "copied over an existing schema";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("korva_pec"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QLatin1Char('\n'))) << e.message().toStdString();
    }
    // to_regnamespace() gives NULL for a schema that does not exist, so "true" says that the
    // schema korva is not there and the copy was undone as a whole.
    EXPECT_EQ(exec(QStringLiteral("SELECT to_regnamespace('korva') IS NULL")), QStringLiteral("true"));
    ASSERT_EQ(exec(QStringLiteral("DROP SCHEMA korva_pec")), QString());

    // Through korva-host: copied once, refused the second time with the rows left as they were.
    const Outcome first = host({QStringLiteral("--copy-db"), file, uri()}, env_);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString carcasses = exec(QStringLiteral("SELECT count(*) FROM korva_pec.carcaca_pesagem"));
    // One day of 40 head gives 40 carcasses; the count is also the reference for the refused
    // second copy.
    EXPECT_EQ(carcasses, QStringLiteral("40"));
    const Outcome again = host({QStringLiteral("--copy-db"), file, uri()}, env_);
    EXPECT_EQ(again.exitCode, 1);
    // Here the target already holds the enterprise's schemas from the first run, and the refusal
    // says so instead of reporting a name collision.
    EXPECT_TRUE(again.err.contains(QLatin1String("already holds an enterprise schema")))
        << again.err.toStdString();
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM korva_pec.carcaca_pesagem")), carcasses);
}

TEST_F(ServerTest, TheDemoOnTheServerIsTheEmbeddedDemo)
{
    // The options are the same for both runs, with the last day given; without it the data could
    // depend on the date of the run and would not match the figures expected elsewhere.
    const QStringList demo = {QStringLiteral("--days"),         QStringLiteral("2"),
                              QStringLiteral("--head-per-day"), QStringLiteral("60"),
                              QStringLiteral("--end-date"),     QStringLiteral("2026-12-01")};
    // The two runs differ in the target alone: a URI makes the demo on the server, a path makes it
    // in a file. Both use env_, hence the same configuration folder and the same secrets file.
    const Outcome server = host(QStringList{QStringLiteral("--create-demo-db"), uri()} + demo, env_);
    ASSERT_EQ(server.exitCode, 0) << server.err.toStdString();
    const QString file = dir_.filePath(QStringLiteral("same.db"));
    const Outcome embedded = host(QStringList{QStringLiteral("--create-demo-db"), file} + demo, env_);
    ASSERT_EQ(embedded.exitCode, 0) << embedded.err.toStdString();
    // The same summary line, but for the name.
    EXPECT_EQ(server.err.section(QLatin1Char(':'), -1), embedded.err.section(QLatin1Char(':'), -1));
    // Count, sum and last date are joined into one text, so one comparison covers the number of
    // rows, the exact total of the weights and the form in which a date is kept.
    EXPECT_EQ(
        exec(QStringLiteral("SELECT count(*) || ' ' || sum(peso_conferencia) || ' ' || "
                            "max(data_conferencia) FROM korva_pec.carcaca_pesagem_conferencia")),
        [&] {
            QSqlDatabase c = enterprise::openDatabase(file, QStringLiteral("server-test-demo-read"),
                                                      QStringLiteral("KORVA"), enterprise::Access::ReadOnly);
            QString row;
            {
                // The block ends the query before the handle is emptied and the connection closed.
                QSqlQuery q(c);
                q.exec(QStringLiteral("SELECT count(*) || ' ' || CAST(sum(peso_conferencia) AS TEXT) || ' ' "
                                      "|| max(data_conferencia) FROM "
                                      "\"korva_pec.carcaca_pesagem_conferencia\""));
                if (q.next()) row = q.value(0).toString();
            }
            c = QSqlDatabase();
            enterprise::closeDatabase(QStringLiteral("server-test-demo-read"));
            return row;
        }());
    // The role password is the deployment's, checked on the server as on the file.
    EXPECT_TRUE(exec(QStringLiteral("SELECT korva.set_role('korva_user', 'errada')"))
                    .contains(QLatin1String("ORA-01979: missing or invalid password for role 'KORVA_USER'")));
    // The test sets no role password for these runs; it reads the one that stands in the secrets
    // file of their configuration folder afterwards.
    QFile secrets(dir_.filePath(QStringLiteral("config/secrets")));
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    // Takes what follows "role_password=" and cuts it at the line's end, so other lines in the
    // file do no harm. If the key is missing the result is empty, which the assertion below
    // catches before the password is tried.
    const QString rolePassword = QString::fromUtf8(secrets.readAll())
                                     .section(QStringLiteral("role_password="), 1)
                                     .section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(rolePassword.isEmpty());
    // The constant comes back when the call yields a row without raising an error, so the test
    // does not depend on what set_role() itself returns.
    EXPECT_EQ(
        exec(QStringLiteral("SELECT 'enabled' FROM korva.set_role('korva_user', '%1')").arg(rolePassword)),
        QStringLiteral("enabled"));
}

TEST_F(ServerTest, TheSessionLivesInItsConnection)
{
    enterprise::copyToServer(embeddedDemo(1, 20), address());
    // Both connections log in to PostgreSQL as the same superuser; what differs is the user given
    // as the last argument, and that is what korva_user() answers, in capitals.
    QSqlDatabase korva =
        enterprise::openServerDatabase(address(), QStringLiteral("server-test-a"), QStringLiteral("korva"));
    QSqlDatabase supervisor = enterprise::openServerDatabase(address(), QStringLiteral("server-test-b"),
                                                             QStringLiteral("supervisor"));
    // Keeps the first line of an error, since the server adds context lines to it, and answers
    // "(no row)" for an empty result so that it cannot be taken for a NULL or an empty text.
    const auto one = [](QSqlDatabase &c, const QString &sql) {
        QSqlQuery q(c);
        if (!q.exec(sql))
            return QStringLiteral("error: ") + q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0);
        return q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    };
    EXPECT_EQ(one(korva, QStringLiteral("SELECT korva.korva_user()")), QStringLiteral("KORVA"));
    EXPECT_EQ(one(supervisor, QStringLiteral("SELECT korva.korva_user()")), QStringLiteral("SUPERVISOR"));
    // The company one workstation makes current is not another's.
    EXPECT_FALSE(one(korva, QStringLiteral("SELECT korva.pkg_korva_set_empresa(1.0)"))
                     .startsWith(QLatin1String("error")));
    // Set as 1.0 and read back as "1": the value loses its trailing zero. Company 7.50 in the
    // error message below is likewise written 7.5.
    EXPECT_EQ(one(korva, QStringLiteral("SELECT korva.pkg_korva_get_empresa()::text")), QStringLiteral("1"));
    // The second session has set no company, so it must see NULL although the first has just
    // chosen one on the same database.
    EXPECT_EQ(one(supervisor, QStringLiteral("SELECT korva.pkg_korva_get_empresa() IS NULL")),
              QStringLiteral("true"));
    EXPECT_TRUE(one(supervisor, QStringLiteral("SELECT korva.pkg_korva_set_empresa(7.50)"))
                    .contains(QStringLiteral("ORA-20001: Empresa 7.5 não cadastrada.")));
    // Permissions follow the session's user: the demo's operator works for company 1 only.
    EXPECT_EQ(one(korva, QStringLiteral("SELECT korva.permissao_empresa(2)::text")), QStringLiteral("0"));
    // The same question with the other session's user gives the other answer, so the result comes
    // from the session and not from the login the two share.
    EXPECT_EQ(one(supervisor, QStringLiteral("SELECT korva.permissao_empresa(2)::text")),
              QStringLiteral("1"));
    // The host's hand-over rows are the connection's alone, and go with it.
    EXPECT_EQ(one(korva, QStringLiteral("INSERT INTO pg_temp.korva_session (name, c_value, n_value) VALUES "
                                        "('*BDE*LANGUAGE', '2', 1) RETURNING name")),
              QStringLiteral("*BDE*LANGUAGE"));
    // pg_temp stands for the temporary schema of the asking session. A count of 0, and no error,
    // shows that the supervisor's connection has a table of its own and does not see the row
    // inserted by the other.
    EXPECT_EQ(one(supervisor, QStringLiteral("SELECT count(*) FROM pg_temp.korva_session")),
              QStringLiteral("0"));
    // Looks for a permanent table of that name; temporary ones live in schemas that start with
    // pg_temp and are left out.
    EXPECT_EQ(
        exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_tables WHERE tablename = 'korva_session' AND "
                            "schemaname NOT LIKE 'pg_temp%'")),
        QStringLiteral("0"));
    // Both handles are emptied before their names are closed; the local variables would otherwise
    // still hold the connections.
    korva = QSqlDatabase();
    supervisor = QSqlDatabase();
    enterprise::closeDatabase(QStringLiteral("server-test-a"));
    enterprise::closeDatabase(QStringLiteral("server-test-b"));
}

// The user's text for a database error is the same on both engines.
TEST_F(ServerTest, ErrorTextsAsTheEmbeddedDatabaseGivesThem)
{
    enterprise::copyToServer(embeddedDemo(1, 10), address());
    // The expected texts are not written out here: userMessageFor() gives them, so the test holds
    // the two implementations together and does not fix their wording. The list includes a text
    // with two lines, one that fits no known pattern, and an empty one.
    const char *messages[] = {
        "ORA-20001: Empresa 9 não cadastrada.\nORA-06512: at line 1",
        "ORA-20500: CTB_ONLINE - Contabilização on-line com inconsistências ORA-06512",
        "UNIQUE constraint failed: korva_mat.camara.codigo_camara",
        "NOT NULL constraint failed: korva_pec.carcaca_pesagem.data",
        "ORA-01400: cannot insert NULL",
        "no such table: korva_pec.nada",
        "ORA-01979: missing or invalid password for role 'KORVA_USER'",
        "database is locked",
        "division by zero",
        "something else entirely\nsecond line",
        "",
    };
    for (const char *m : messages) {
        SCOPED_TRACE(m);
        // The message is bound as a value, not put into the statement, because some of these texts
        // contain quotes and line breaks.
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT korva.pkg_erro_mensagem_erro(?)"));
        q.addBindValue(QString::fromUtf8(m));
        ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
        EXPECT_EQ(q.value(0).toString(), enterprise::userMessageFor(QString::fromUtf8(m)));
    }
    // And the server's own texts.
    const struct {
        // PostgreSQL's own messages, with the expected text written out. They include a column
        // name that has to come out in capitals: peso1 becomes PESO1.
        const char *message, *text;
    } server[] = {
        {"ERROR:  null value in column \"peso1\" of relation \"carcaca_pesagem\" violates not-null "
         "constraint",
         "Campo obrigatório não informado: PESO1."},
        {"ERROR:  duplicate key value violates unique constraint \"camara_pkey\"",
         "Registro já cadastrado: a chave informada já existe."},
        {"FATAL:  terminating connection due to administrator command", "Sem conexão com o banco de dados."},
    };
    for (const auto &c : server) {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("SELECT korva.pkg_erro_mensagem_erro(?)"));
        q.addBindValue(QString::fromUtf8(c.message));
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(c.text));
    }
}

// The library's own connection (no host hands one over): the deployment names the server by its parts, or by
// a URI in SERVER NAME; the password comes from the component's parameters (the secrets file's).
TEST_F(ServerTest, AComponentConnectsByItselfToTheServerTheSettingsName)
{
    enterprise::copyToServer(embeddedDemo(1, 10), address());
    passwordRole(QStringLiteral("Senha-Certa-42"));
    // Both drivers are registered before a component is opened, as the cases choose them by the
    // names POSTGRESQL and ODBC.
    enterprise::registerServerDriver();
    enterprise::registerOdbcDriver();
    // The settings come as NAME=value texts. The cases add the user, and the password where one is
    // needed, to these shared parts.
    const QStringList parts = {QStringLiteral("HOST NAME=") + host(), QStringLiteral("PORT=%1").arg(port()),
                               QStringLiteral("DATABASE NAME=") + database_,
                               QStringLiteral("SSLMODE=prefer")};
    // An empty user means that the connection has to fail, and the next field is then the piece of
    // text expected in the error. The driver has a default, so the cases for PostgreSQL leave it
    // out.
    struct Case {
        const char *name;
        QStringList params;
        QString user; // korva.korva_user(), or empty when the connection must fail
        const char *says;
        const char *driver = "POSTGRESQL";
    } cases[] = {
        {"by its parts", parts + QStringList{QStringLiteral("USER NAME=postgres")},
         QStringLiteral("POSTGRES"), ""},
        {"by a URI",
         {QStringLiteral("SERVER NAME=") + uri(), QStringLiteral("USER NAME=postgres")},
         QStringLiteral("POSTGRES"),
         ""},
        {"with its password",
         parts +
             QStringList{QStringLiteral("USER NAME=korva_senha"), QStringLiteral("PASSWORD=Senha-Certa-42")},
         QStringLiteral("KORVA_SENHA"), ""},
        {"with a wrong password",
         parts +
             QStringList{QStringLiteral("USER NAME=korva_senha"), QStringLiteral("PASSWORD=Senha-Errada-7")},
         QString(), "refused the password of korva_senha"},
        {"through ODBC",
         {QStringLiteral("SERVER NAME=") + odbc(), QStringLiteral("USER NAME=postgres")},
         QStringLiteral("POSTGRES"),
         "",
         "ODBC"},
        {"through ODBC with its password",
         {QStringLiteral("SERVER NAME=") + odbc(QStringLiteral("korva_senha")),
          QStringLiteral("USER NAME=korva_senha"), QStringLiteral("PASSWORD=Senha-Certa-42")},
         QStringLiteral("KORVA_SENHA"),
         "",
         "ODBC"},
        {"through ODBC with a wrong password",
         {QStringLiteral("SERVER NAME=") + odbc(QStringLiteral("korva_senha")),
          QStringLiteral("USER NAME=korva_senha"), QStringLiteral("PASSWORD=Senha-Errada-7")},
         QString(),
         "refused the password",
         "ODBC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new component for each case, so no parameter or open connection carries over from the
        // one before.
        db::Database component(QStringLiteral("Server_Base"));
        component.setDriverName(QString::fromLatin1(c.driver));
        component.setParams(c.params);
        try {
            component.open();
            // Reached when the connection succeeded; for a case that expects a failure this is the
            // failing check.
            EXPECT_FALSE(c.user.isEmpty()) << "connected";
            QSqlQuery q(component.connection());
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT korva.korva_user()")) && q.next());
            EXPECT_EQ(q.value(0).toString(), c.user);
            // The library's statements are Oracle's, translated for the server.
            db::Query oracle(QStringLiteral("Server_Base"));
            oracle.setSql(QStringLiteral("select user from dual"));
            // PostgreSQL has no table dual, so this statement gets through after translation or
            // not at all; its answer must be the same user that korva_user() gave.
            oracle.open();
            EXPECT_EQ(oracle.fieldByName(QStringLiteral("USER")).asString(), c.user);
        } catch (const db::DbError &e) {
            // A connection error is right only in the cases without an expected user; in the
            // others the message is printed with the failure.
            EXPECT_TRUE(c.user.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
            // The passwords in the cases share the prefix "Senha-", so one search covers the right
            // and the wrong one.
            EXPECT_FALSE(e.message().contains(QLatin1String("Senha-"))) << e.message().toStdString();
        }
        // Comes after the try block, when the queries on the connection have been destroyed, and
        // runs for a failed open as well.
        component.close();
    }
}

// The same demo data on both engines, and on the server through ODBC: the report's files are the same bytes,
// for each layout and the trend.
TEST_F(ServerTest, TheReportOnTheServerIsTheEmbeddedReport)
{
    const QString file = embeddedDemo(4, 120);
    // The server's data is a copy of this very file, not a second generation, so a difference in
    // the reports comes from reading and calculating and not from the data.
    ASSERT_EQ(host({QStringLiteral("--copy-db"), file, uri()}, env_).exitCode, 0);
    const struct {
        const char *name;
        QStringList args;
    } runs[] = {
        {"synthetic", {QStringLiteral("--date"), QStringLiteral("2026-12-01")}},
        {"last weighings",
         {QStringLiteral("--date"), QStringLiteral("2026-11-30"), QStringLiteral("--layout"),
          QStringLiteral("1")}},
        {"all weighings, one chamber",
         {QStringLiteral("--date"), QStringLiteral("2026-12-01"), QStringLiteral("--layout"),
          QStringLiteral("2"), QStringLiteral("--camara"), QStringLiteral("101")}},
        {"trend",
         {QStringLiteral("--layout"), QStringLiteral("3"), QStringLiteral("--from"),
          QStringLiteral("2026-11-27"), QStringLiteral("--to"), QStringLiteral("2026-12-01")}},
        {"another user",
         {QStringLiteral("--date"), QStringLiteral("2026-11-29"), QStringLiteral("--user"),
          QStringLiteral("SUPERVISOR")}},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.name);
        // Writes the report to a file and gives its bytes back; an unreadable file gives an empty
        // array. The engines get files of different names, which a later run overwrites.
        const auto csv = [&](const QString &db, const QString &name) {
            const QString path = dir_.filePath(name);
            const Outcome o = host(QStringList{QStringLiteral("--report"), QStringLiteral("--db"), db} +
                                       r.args + QStringList{QStringLiteral("--csv"), path},
                                   env_);
            EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray embedded = csv(file, QStringLiteral("embedded.csv"));
        const QByteArray server = csv(uri(), QStringLiteral("server.csv"));
        const QByteArray throughOdbc = csv(odbc(), QStringLiteral("odbc.csv"));
        // Two failed reports would be equal as well, both empty. More than one line break means at
        // least one line besides the first, so the comparisons below have something to compare.
        EXPECT_GT(embedded.count('\n'), 1);
        EXPECT_EQ(server, embedded);
        // The embedded file is the reference for both ways to the server, so equality with it also
        // makes the two equal to each other.
        EXPECT_EQ(throughOdbc, embedded);
    }
}

// Oracle's semantics on the server, as korva-sql runs a statement on either engine: the same rows; what the
// translator cannot carry is refused on both with the same message, and nothing reaches the server.
TEST_F(ServerTest, OracleStatementsGiveTheEmbeddedRows)
{
    const QString file = embeddedDemo(1, 20);
    ASSERT_EQ(host({QStringLiteral("--copy-db"), file, uri()}, env_).exitCode, 0);
    // The statements lean on Oracle's own rules, such as an empty text being NULL, division with a
    // fraction, decode() matching NULL with NULL, keep (dense_rank ...), and the (+) outer join.
    // An unknown function is among them to bring out the refusal.
    const char *statements[] = {
        "select nvl(null, 1) n, nvl('a', 'b') t from dual",
        "select 7/2 q, 1 + 2 * 3 e, 10 - 4 - 3 l, -(2 - 5) s from dual",
        "select 'a' || null || 'b' c, null || '' e, 1 + 2 || 'x' m, 'x' || 2 * 3 p from dual",
        "select decode(null, null, 'n', 'x') a, decode(2, 1, 'a', 2, 'b', 'c') b, decode(3, 1, 'a') c from "
        "dual",
        "select count(*) n, sum(peso1) s, min(peso1) keep (dense_rank last order by data) k from "
        "korva_pec.carcaca_pesagem",
        "select max(peso2) keep (dense_rank first order by data desc) k, min(data) d from "
        "korva_pec.carcaca_pesagem",
        "select 1 a from dual minus select 2 from dual",
        "select c.codigo_camara, count(ea.id_endereco_almoxarifado) n from korva_mat.camara c, "
        "korva_mat.endereco_almoxarifado ea where ea.id_camara (+) = c.id_camara group by c.codigo_camara "
        "order by 1",
        "select user u, korva.pkg_korva.get_empresa e from dual",
        "select x from (select 1 x from dual union all select 2 from dual) order by x desc",
        "select cast(1 as number) c from dual",
        "select foo(1) from dual",
    };
    for (const char *statement : statements) {
        SCOPED_TRACE(statement);
        // The statement goes in through standard input, so its quotes and line breaks need no
        // escaping on a command line.
        const auto run = [&](const QString &db) {
            return runProgram(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("run"), db}, env_, {},
                              QByteArray(statement));
        };
        const Outcome embedded = run(file);
        const Outcome server = run(uri());
        // The codes are compared with each other, not with 0, because statements that have to be
        // refused are in the same list.
        EXPECT_EQ(server.exitCode, embedded.exitCode) << server.err.toStdString();
        // The column names are the server's own where a statement gives none.
        EXPECT_EQ(server.out.section(QLatin1Char('\n'), 1), embedded.out.section(QLatin1Char('\n'), 1));
        // What follows is for refused statements: the reason has to be the translator's, so a
        // fault from the server itself would not do, and the message has to be identical on both
        // engines.
        if (embedded.exitCode == 0) continue;
        EXPECT_TRUE(embedded.err.contains(QLatin1String("Cannot translate"))) << embedded.err.toStdString();
        EXPECT_EQ(server.err, embedded.err);
    }
}

// Connection faults: one line each that says what is wrong, exit 1, no secret echoed.
TEST_F(ServerTest, ConnectionFaultsSayWhatIsWrongInOneLine)
{
    ASSERT_EQ(host({QStringLiteral("--copy-db"), embeddedDemo(1, 10), uri()}, env_).exitCode, 0);
    const QString secret = QStringLiteral("Senha-Certa-42");
    passwordRole(secret);
    // The address at which the cluster also listens over TCP; it is empty when the cluster has its
    // socket alone.
    const QString tcp = qEnvironmentVariable("KORVA_TEST_PGTCP");
    // An existing folder without a socket in it: connecting there fails because no server answers,
    // not because the path is missing.
    const QString empty = dir_.filePath(QStringLiteral("no-server"));
    QDir().mkpath(empty);
    const auto secretsWith = [&](const QString &password) { return withPassword(password); };
    // Name, target, environment for the program, and a piece of the message that the program must
    // give.
    struct Case {
        QString name, uri;
        QProcessEnvironment env;
        QString says;
    };
    // The query part shared by the URIs that reach the real cluster. The next line has the same
    // place in the form in which the messages write it, user@host:port.
    const QString base = QStringLiteral("?host=%1&port=%2").arg(host()).arg(port());
    const QString sock = QStringLiteral("postgres@%1:%2").arg(host()).arg(port());
    QList<Case> cases = {
        {QStringLiteral("server not running"),
         QStringLiteral("postgresql://postgres@/%1?host=%2&port=%3").arg(database_, empty).arg(port()), env_,
         QStringLiteral(
             "No PostgreSQL server answers at postgres@%1:%2/%3 (is it running, and does it accept "
             "connections there?)")
             .arg(empty)
             .arg(port())
             .arg(database_)},
        {QStringLiteral("wrong password"),
         QStringLiteral("postgresql://korva_senha@/%1%2").arg(database_, base),
         secretsWith(QStringLiteral("Senha-Errada-7")),
         QStringLiteral("The PostgreSQL server korva_senha@%1:%2/%3 refused the password of korva_senha")
             .arg(host())
             .arg(port())
             .arg(database_)},
        {QStringLiteral("no password"), QStringLiteral("postgresql://korva_senha@/%1%2").arg(database_, base),
         [&] {
             // A copy of the environment in which no password can come from libpq's file; the test
             // puts none into the configuration folder either, so the server's request for one
             // goes unanswered.
             QProcessEnvironment env = env_;
             env.insert(QStringLiteral("PGPASSFILE"), dir_.filePath(QStringLiteral("no-pgpass")));
             return env;
         }(),
         QStringLiteral("asks for a password and none was found")},
        {QStringLiteral("unknown database"), QStringLiteral("postgresql://postgres@/nada%1").arg(base), env_,
         QStringLiteral("The PostgreSQL server %1/nada has no database nada").arg(sock)},
        {QStringLiteral("unknown role"), QStringLiteral("postgresql://ninguem@/%1%2").arg(database_, base),
         env_, QStringLiteral("has no role ninguem")},
    };
    // Over a Unix socket libpq does not use TLS and ignores sslmode, so this case makes sense on
    // the TCP address alone. Without that address the test fails instead of leaving the case out
    // unnoticed.
    if (!tcp.isEmpty())
        cases.append({QStringLiteral("refused TLS"),
                      QStringLiteral("postgresql://postgres@%1:%2/%3?sslmode=require")
                          .arg(tcp)
                          .arg(port())
                          .arg(database_),
                      env_,
                      QStringLiteral("The PostgreSQL server postgres@%1:%2/%3 does not offer TLS, which "
                                     "sslmode=require requires")
                          .arg(tcp)
                          .arg(port())
                          .arg(database_)});
    else
        ADD_FAILURE() << "the TLS case needs the cluster on the loopback address (with-postgres.sh --tcp)";
    // No case may write the file, so all of them can share its name: one left behind would make
    // its own case fail at once.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString csv = dir_.filePath(QStringLiteral("falha.csv"));
        const Outcome r =
            host({QStringLiteral("--report"), QStringLiteral("--db"), c.uri, QStringLiteral("--date"),
                  QStringLiteral("2026-12-01"), QStringLiteral("--csv"), csv},
                 c.env);
        EXPECT_EQ(r.exitCode, 1);
        // The one line starts with the program's name, so someone reading a log sees who is
        // speaking.
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("korva-host: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
        // Both passwords begin with "Senha-", so this covers the right one and the wrong one.
        EXPECT_FALSE(r.err.contains(QLatin1String("Senha-"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(csv));
    }
    // The right password, from the secrets file or from libpq's own password file, connects: the run gets as
    // far as the statements.
    QProcessEnvironment pgpass = env_;
    {
        QFile f(dir_.filePath(QStringLiteral("pgpass")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password; the stars match whatever the
        // first three are, so the entry holds for the socket folder too.
        f.write(("*:*:*:korva_senha:" + secret + "\n").toUtf8());
        f.close();
        // libpq ignores a password file that the group or others may read, so without this line
        // the connection would be made without a password.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        pgpass.insert(QStringLiteral("PGPASSFILE"), f.fileName());
    }
    // With this grant the session's set-up can read the company; the role still lacks the report's
    // tables, which is why the exit code below is not checked.
    ASSERT_EQ(exec(QStringLiteral("GRANT SELECT ON korva_fis.empresa TO korva_senha")), QString());
    // The two sources are tried apart: the first environment has the password in the secrets file
    // and no password file, the second has it in the password file alone.
    for (const QProcessEnvironment &env : {secretsWith(secret), pgpass}) {
        const Outcome r = host({QStringLiteral("--report"), QStringLiteral("--db"),
                                QStringLiteral("postgresql://korva_senha@/%1%2").arg(database_, base),
                                QStringLiteral("--date"), QStringLiteral("2026-12-01"),
                                QStringLiteral("--csv"), dir_.filePath(QStringLiteral("x.csv"))},
                               env);
        EXPECT_FALSE(r.err.contains(QLatin1String("refused the password"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(secret));
    }
}

// Through ODBC: a data source by its name or a whole connection string reaches the report; what is wrong
// is said in one line naming the data source, never a password; nothing is written.
TEST_F(ServerTest, OdbcDataSourcesReachTheReportOrSayWhatIsWrong)
{
    // The file serves twice: as the source of the server's data and, later, as the database of
    // another kind that the program has to turn down.
    const QString file = embeddedDemo(1, 10);
    ASSERT_EQ(host({QStringLiteral("--copy-db"), file, uri()}, env_).exitCode, 0);
    passwordRole(QStringLiteral("Senha-Certa-42"));
    // What a report reads.
    for (const char *schema : {"korva", "korva_fis", "korva_mat", "korva_pcp", "korva_pec"})
        ASSERT_EQ(
            exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO korva_senha; GRANT SELECT ON ALL TABLES IN "
                                "SCHEMA %1 TO korva_senha; GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %1 "
                                "TO korva_senha")
                     .arg(QLatin1String(schema))),
            QString());
    // A data source of the user's own (unixODBC reads ODBCINI).
    QProcessEnvironment dsn = env_;
    {
        // The block closes the file, which writes it out, before a program reads it. The user
        // stands in the file, so the case needs no more than the name of the data source.
        QFile ini(dir_.filePath(QStringLiteral("odbc.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[korva_teste]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\n"
                                 "Database=%3\nUsername=postgres\n")
                      .arg(host())
                      .arg(port())
                      .arg(database_)
                      .toUtf8());
        dsn.insert(QStringLiteral("ODBCINI"), ini.fileName());
    }
    const QString empty = dir_.filePath(QStringLiteral("no-server"));
    QDir().mkpath(empty);
    // Both variants are the working string with one part exchanged, so the server's folder or the
    // database's name is the one thing that can be at fault.
    QString stopped = odbc();
    stopped.replace(QStringLiteral("SERVER=") + host(), QStringLiteral("SERVER=") + empty);
    QString nada = odbc();
    nada.replace(QStringLiteral("DATABASE=") + database_, QStringLiteral("DATABASE=nada"));
    // An expected text that is empty means success; the code is written out besides it, so both
    // are checked.
    struct Case {
        const char *name;
        QString db;
        QProcessEnvironment env;
        QString says; // empty: the report is written
        int exitCode;
    } cases[] = {
        {"a data source by its name", QStringLiteral("odbc:DSN=korva_teste"), dsn, QString(), 0},
        {"a connection string with the password in the secrets file", odbc(QStringLiteral("korva_senha")),
         withPassword(QStringLiteral("Senha-Certa-42")), QString(), 0},
        {"no such data source", QStringLiteral("odbc:DSN=korva_nada"), dsn,
         QStringLiteral("The ODBC data source of DSN=korva_nada is not set up on this machine"), 1},
        {"a password in the string", QStringLiteral("odbc:DSN=korva_teste;PWD={Senha-Na-Linha}"), dsn,
         QStringLiteral("carries a password (PWD)"), 1},
        {"a wrong password", odbc(QStringLiteral("korva_senha")),
         withPassword(QStringLiteral("Senha-Errada-7")), QStringLiteral("refused the password"), 1},
        {"no server", stopped, env_, QStringLiteral("No server answers for"), 1},
        {"no such database", nada, env_, QStringLiteral("has no database nada"), 1},
        {"a database of another kind", QStringLiteral("odbc:DRIVER={SQLite3};Database=") + file, env_,
         QStringLiteral("and this program speaks to Oracle and PostgreSQL only"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString csv = dir_.filePath(QStringLiteral("odbc.csv"));
        // The cases share one file name and some of them succeed; without the removal a report
        // from an earlier case would look like one written by a failing case.
        QFile::remove(csv);
        const Outcome r =
            host({QStringLiteral("--report"), QStringLiteral("--db"), c.db, QStringLiteral("--date"),
                  QStringLiteral("2026-12-01"), QStringLiteral("--csv"), csv},
                 c.env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // Ties the file to the outcome: it must be there when no error is expected and must be
        // missing otherwise.
        EXPECT_EQ(QFile::exists(csv), c.says.isEmpty());
        // An empty text is contained in whatever the program says, so this check holds for the
        // successful cases by itself.
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
        // Covers the passwords in the secrets files and the one written into the connection
        // string, as they share this prefix.
        EXPECT_FALSE(r.err.contains(QLatin1String("Senha-"))) << r.err.toStdString();
    }
}

// korva-host --check-db, what a plant's IT runs before the first report: one line per check, each failing
// alone where only its part is wrong, the later ones not tried where the connection cannot be made.
TEST_F(ServerTest, TheConnectionCheckSaysEachLine)
{
    const QString file = embeddedDemo(1, 10);
    ASSERT_EQ(host({QStringLiteral("--copy-db"), file, uri()}, env_).exitCode, 0);
    // A deployment whose secrets hold the demo's role password, and its settings.
    const auto deployment = [&](const QString &name, const QString &settings,
                                const QString &rolePassword = QStringLiteral("papel-da-demo")) {
        // Each deployment has a folder of its own, named by the caller, so cases with different
        // settings stand side by side. Empty settings give an empty korva.ini.
        const QString folder = dir_.filePath(name);
        QDir().mkpath(folder);
        QFile secrets(folder + QStringLiteral("/secrets"));
        EXPECT_TRUE(secrets.open(QIODevice::WriteOnly));
        secrets.write(("role_password=" + rolePassword + "\n").toUtf8());
        secrets.close();
        secrets.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile ini(folder + QStringLiteral("/korva.ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        // The file is written out when its object is destroyed at the end of the lambda, which is
        // before a program can be started with the returned environment.
        ini.write(settings.toUtf8());
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("KORVA_CONFIG_DIR"), folder);
        return env;
    };
    const QProcessEnvironment plain = deployment(QStringLiteral("plain"), QString());
    const QString empty = dir_.filePath(QStringLiteral("no-server"));
    QDir().mkpath(empty);
    // The names as the program prints them and in the order in which it runs the checks; the
    // expected marks are built from this list.
    const QStringList checks = {QStringLiteral("driver"),  QStringLiteral("server"),
                                QStringLiteral("user"),    QStringLiteral("role"),
                                QStringLiteral("session"), QStringLiteral("statements"),
                                QStringLiteral("clock")};
    // The statements at the end, where given, change the database before the run and put it back
    // after it. Cases without --db are sent to their database by the settings; there the
    // connection string goes without the five characters "odbc:", hence mid(5).
    struct Case {
        const char *name;
        QStringList args;
        QProcessEnvironment env;
        QString failing; // the one check that fails; the later ones are "--" for driver and server
        QString setUp = {}, tearDown = {};
    } cases[] = {
        {"the server", {QStringLiteral("--db"), uri()}, plain, QString()},
        {"the server through ODBC", {QStringLiteral("--db"), odbc()}, plain, QString()},
        {"the embedded file", {QStringLiteral("--db"), file}, plain, QString()},
        {"the server the settings name",
         {QStringLiteral("--user"), QStringLiteral("KORVA")},
         deployment(QStringLiteral("settings-pg"),
                    QStringLiteral("[database]\ndriver=POSTGRESQL\nhost=%1\nport=%2\ndatabase=%3\n"
                                   "user_name=postgres\n")
                        .arg(host())
                        .arg(port())
                        .arg(database_)),
         QString()},
        {"the data source the settings name",
         {QStringLiteral("--user"), QStringLiteral("KORVA")},
         deployment(QStringLiteral("settings-odbc"),
                    QStringLiteral("[database]\ndriver=ODBC\nserver_name=\"%1\"\n").arg(odbc().mid(5))),
         QString()},
        {"no driver for the settings' Oracle",
         {},
         deployment(QStringLiteral("settings-oracle"), QStringLiteral("[database]\ndriver=ORACLE\n")),
         QStringLiteral("driver")},
        {"no server",
         {QStringLiteral("--db"),
          QStringLiteral("postgresql://postgres@/%1?host=%2&port=%3").arg(database_, empty).arg(port())},
         plain,
         QStringLiteral("server")},
        {"not a user",
         {QStringLiteral("--db"), uri(), QStringLiteral("--user"), QStringLiteral("NINGUEM")},
         plain,
         QStringLiteral("user")},
        {"a wrong role password",
         {QStringLiteral("--db"), uri()},
         deployment(QStringLiteral("wrong-role"), QString(), QStringLiteral("papel-errado")),
         QStringLiteral("role")},
        {"a table the report reads is missing",
         {QStringLiteral("--db"), odbc()},
         plain,
         QStringLiteral("statements"),
         QStringLiteral("ALTER TABLE korva_pec.carcaca_pesagem_conferencia RENAME TO guardada"),
         QStringLiteral("ALTER TABLE korva_pec.guardada RENAME TO carcaca_pesagem_conferencia")},
        {"the server's clock four hours ahead",
         {QStringLiteral("--db"), uri()},
         plain,
         QStringLiteral("clock"),
         QStringLiteral("CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0) LANGUAGE sql STABLE "
                        "AS $$ SELECT (localtimestamp + interval '4 hours')::timestamp(0) $$"),
         QStringLiteral("CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0) LANGUAGE sql STABLE "
                        "AS $$ SELECT localtimestamp(0) $$")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setUp.isEmpty()) {
            // Runs before the program; if the change cannot be made the test stops, since the
            // check would then find nothing wrong.
            ASSERT_EQ(exec(c.setUp), QString());
        }
        const Outcome r = host(QStringList{QStringLiteral("--check-db")} + c.args, c.env);
        if (!c.tearDown.isEmpty()) {
            // Comes straight after the run and ahead of the expectations, because the later cases
            // use the same database and need it as it was.
            ASSERT_EQ(exec(c.tearDown), QString());
        }
        // One failed check is enough for exit code 1, even when the others pass.
        EXPECT_EQ(r.exitCode, c.failing.isEmpty() ? 0 : 1) << r.out.toStdString() << r.err.toStdString();
        // The mark of each check, in order: ok, FAIL, or -- (not tried).
        QStringList marks;
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // A line has its mark in the first four characters, then a space, then the name up to
            // the colon: "FAIL role: ..." gives the name "role" and the mark "FAIL", joined to
            // "role FAIL"; "ok" is padded and gets trimmed. Lines with another name are passed
            // over.
            const QString check = line.mid(5).section(QLatin1Char(':'), 0, 0);
            if (checks.contains(check)) marks << check + QLatin1Char(' ') + line.left(4).trimmed();
        }
        QStringList expected;
        // Without a driver or a server there is no connection, so the later checks cannot be
        // tried. A wrong user, role, statement or clock leaves them to run.
        const bool cut = c.failing == QLatin1String("driver") || c.failing == QLatin1String("server");
        bool past = false;
        // With "server" failing this builds driver ok, server FAIL and "--" for the remaining
        // five; with "role" failing the others stay ok. The flag is set after a check's own entry,
        // so it touches the later ones alone.
        for (const QString &check : checks) {
            expected << check + QLatin1Char(' ') +
                            (check == c.failing ? QStringLiteral("FAIL")
                             : past && cut      ? QStringLiteral("--")
                                                : QStringLiteral("ok"));
            past = past || check == c.failing;
        }
        // Compared as one text, so that a failure prints both rows of marks whole; it covers a
        // missing, doubled or misplaced line too.
        EXPECT_EQ(marks.join(QStringLiteral(", ")).toStdString(),
                  expected.join(QStringLiteral(", ")).toStdString())
            << r.out.toStdString();
        // Failed checks are part of the answer and belong on standard output; nothing goes to the
        // error stream even when the exit code is 1.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QLatin1String("papel-"))) << r.out.toStdString();
    }
}

// --- Faults in the middle of a run -----------------------------------------------------------------------

// What a failed run leaves in its folder: the entries, staging folders included.
QStringList entriesOf(const QString &folder)
{
    // Sorted by name, so a comparison with a fixed list does not depend on the file system's
    // order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Another session holds the check weighings locked (its transaction open) while the block runs.
class TableLock
{
public:
    // LOCK TABLE holds until its transaction ends, so a BEGIN has to come first. ACCESS EXCLUSIVE
    // conflicts even with a plain SELECT, which weaker modes let pass, so a program reading the
    // table has to wait.
    TableLock(QSqlDatabase &c, const QString &table = QStringLiteral("korva_pec.carcaca_pesagem_conferencia"))
        : c_(c)
    {
        QSqlQuery q(c_);
        EXPECT_TRUE(q.exec(QStringLiteral("BEGIN")));
        EXPECT_TRUE(q.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table)))
            << q.lastError().text().toStdString();
    }
    // Ends the transaction and with it the lock, and also undoes whatever else ran on this
    // connection in between. The result is ignored: when the server has been stopped meanwhile,
    // the statement fails and the lock is gone anyway.
    ~TableLock() { QSqlQuery(c_).exec(QStringLiteral("ROLLBACK")); }

private:
    // A reference, so the connection has to outlive the lock; the tests pass the fixture's db_.
    QSqlDatabase &c_;
};

// The settings' statement_timeout bounds every statement on the server: a report and korva-sql that wait on a
// lock past it fail in one line that names the setting, and write nothing.
TEST_F(ServerTest, TheSettingsStatementTimeoutCancelsAStatementInOneLine)
{
    ASSERT_EQ(host({QStringLiteral("--copy-db"), embeddedDemo(2, 40), uri()}, env_).exitCode, 0);
    const QString config = dir_.filePath(QStringLiteral("config"));
    // Rewrites korva.ini in the folder that env_ points to. The file is closed when the lambda
    // returns, so the next program started reads the new value.
    const auto settings = [&](const QString &timeout) {
        QFile ini(config + QStringLiteral("/korva.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(("[database]\nstatement_timeout=" + timeout + "\n").toUtf8());
    };
    const QString out = dir_.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    // The third element is the database; the run through ODBC below exchanges just that one. Both
    // a CSV and a PDF are asked for, so a leftover of either would show in the folder.
    const QStringList report = {
        QStringLiteral("--report"),     QStringLiteral("--db"),       uri(),
        QStringLiteral("--date"),       QStringLiteral("2026-12-01"), QStringLiteral("--csv"),
        out + QStringLiteral("/r.csv"), QStringLiteral("--pdf"),      out + QStringLiteral("/r.pdf")};
    const QByteArray select = "select count(*) n from korva_pec.carcaca_pesagem_conferencia";
    settings(QStringLiteral("250"));
    {
        // The lock lasts to the end of this block and is held by db_, a session apart from those
        // of the programs, so their statements wait until the limit of 250 ms cancels them.
        TableLock lock(db_);
        const Outcome r = host(report, env_);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QLatin1String("exceeded the statement_timeout of 250 ms set in the settings")))
            << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0) << r.err.toStdString();
        // The folder must be empty, so neither a target nor a temporary file beside it may remain.
        EXPECT_TRUE(entriesOf(out).isEmpty()) << entriesOf(out).join(QLatin1Char(' ')).toStdString();
        const Outcome sql =
            runProgram(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("run"), uri()}, env_, {}, select);
        EXPECT_EQ(sql.exitCode, 1);
        // The whole line is compared here, as it has to tell the reader which setting in which
        // file to change.
        EXPECT_EQ(sql.err.trimmed(),
                  QStringLiteral("korva-sql: The statement exceeded the statement_timeout of "
                                 "250 ms set in the settings ([database] statement_timeout "
                                 "of korva.ini) and was cancelled"));
        EXPECT_TRUE(sql.out.isEmpty());
        // Through ODBC the same setting, the same line.
        QStringList throughOdbc = report;
        // Element 2 is the value after --db; the rest of the command stays the same.
        throughOdbc[2] = odbc();
        const Outcome o = host(throughOdbc, env_);
        EXPECT_EQ(o.exitCode, 1) << o.err.toStdString();
        EXPECT_TRUE(
            o.err.contains(QLatin1String("exceeded the statement_timeout of 250 ms set in the settings")))
            << o.err.toStdString();
        EXPECT_EQ(o.err.trimmed().count(QLatin1Char('\n')), 0) << o.err.toStdString();
        EXPECT_TRUE(entriesOf(out).isEmpty()) << entriesOf(out).join(QLatin1Char(' ')).toStdString();
    }
    // Without the lock the same settings let the statements through.
    const Outcome free =
        runProgram(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("run"), uri()}, env_, {}, select);
    // Shows that the lock caused the failures above and that 250 ms is no hindrance to the
    // statement as such.
    EXPECT_EQ(free.exitCode, 0) << free.err.toStdString();
    // A value that is no number of milliseconds is refused before the server is asked.
    settings(QStringLiteral("1s"));
    const Outcome bad = host(report, env_);
    EXPECT_EQ(bad.exitCode, 1);
    // The message must name both the setting and the value found, so the line in the settings file
    // can be traced.
    EXPECT_TRUE(bad.err.contains(QLatin1String("statement_timeout of [database]"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.err.contains(QLatin1String("'1s'"))) << bad.err.toStdString();
    EXPECT_TRUE(entriesOf(out).isEmpty());
}

// A report blocked on a lock when its server session ends (the backend terminated, or the whole server
// stopped fast): exit 1, one line that says the connection was lost, the old targets untouched and nothing
// staged.
TEST_F(ServerTest, AServerLostInTheMiddleOfAReportLeavesTheTargetsAsTheyWere)
{
    ASSERT_EQ(host({QStringLiteral("--copy-db"), embeddedDemo(2, 40), uri()}, env_).exitCode, 0);
    const QString ctl = qEnvironmentVariable("KORVA_TEST_PGCTL");
    const QString out = dir_.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString csv = out + QStringLiteral("/r.csv");
    {
        // An existing report stands at the target, and its bytes are compared after each lost run;
        // the block closes the file so that they are on disk before the first one.
        QFile old(csv);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old report\n");
    }
    // Lost while the report reads its rows, and while the session is being set up (the host's own
    // statements: the company's check reads korva_fis.empresa).
    const struct {
        // Two tables to lock, at two stages of the run, each with two ways of losing the server,
        // make the four cases.
        const char *table;
        bool stopServer;
    } cases[] = {{"korva_pec.carcaca_pesagem_conferencia", false},
                 {"korva_pec.carcaca_pesagem_conferencia", true},
                 {"korva_fis.empresa", false},
                 {"korva_fis.empresa", true}};
    for (const auto &c : cases) {
        const bool stopServer = c.stopServer;
        SCOPED_TRACE(c.table);
        SCOPED_TRACE(stopServer ? "server stopped" : "session terminated");
        // A missing control program counts as a failure, but the loop goes on, so the cases that
        // merely end a session are still run.
        if (stopServer && ctl.isEmpty()) {
            ADD_FAILURE() << "with-postgres.sh names no KORVA_TEST_PGCTL";
            continue;
        }
        // runProgram() would block until the end; here the test has to act while the report is
        // waiting, so it keeps the process in its own hands.
        QProcess run;
        run.setProcessEnvironment(env_);
        {
            // The lock is taken before the program starts, so the report cannot get past the
            // table, and it is held until the program has ended.
            TableLock lock(db_, QString::fromLatin1(c.table));
            run.start(QStringLiteral(KORVA_HOST_BIN),
                      {QStringLiteral("--report"), QStringLiteral("--db"), uri(), QStringLiteral("--date"),
                       QStringLiteral("2026-12-01"), QStringLiteral("--csv"), csv});
            // The report's backend waits on the lock (the activity read afresh: the lock's transaction keeps
            // its first view of it).
            QString pid;
            // Asks again about every 50 ms until a waiting session is seen. waitForFinished()
            // serves as the pause and also notices the end of the process, so a report that fails
            // early ends the loop instead of leaving it running for good.
            while (pid.isEmpty() && run.state() != QProcess::NotRunning) {
                exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
                // Picks out the report's session by its application name and by the fact that it
                // waits for a lock; the test's own session is not waiting, so it is not found.
                pid = exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'korva' "
                                          "AND wait_event_type = 'Lock'"));
                if (pid.isEmpty()) run.waitForFinished(50);
            }
            // Without a pid the program ended before it reached the lock, and its error text is
            // shown to explain why.
            ASSERT_FALSE(pid.isEmpty()) << run.readAllStandardError().toStdString();
            if (stopServer) {
                // The server goes down under the report and under db_ alike, which is why db_ is
                // opened again further down.
                ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("stop")}), 0);
            } else {
                // "true" says that the signal was sent to the report's session; db_ keeps its
                // connection and its lock.
                ASSERT_EQ(exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)),
                          QStringLiteral("true"));
            }
            // Two minutes at most; the lost connection has to end the program, because nobody
            // releases the lock while it runs.
            ASSERT_TRUE(run.waitForFinished(120000));
        }
        if (stopServer) {
            // The next cases and the last report need the server, and the old connection of db_
            // died with it. Closing and opening uses the same parameters again, and the restarted
            // cluster has kept its databases.
            ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("start")}), 0);
            db_.close();
            ASSERT_TRUE(db_.open()) << db_.lastError().text().toStdString();
        }
        const QString err = QString::fromUtf8(run.readAllStandardError());
        EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
        EXPECT_EQ(err.trimmed().count(QLatin1Char('\n')), 0) << err.toStdString();
        EXPECT_TRUE(
            err.contains(QStringLiteral("The connection to the PostgreSQL server postgres@%1:%2/%3 was lost")
                             .arg(host())
                             .arg(port())
                             .arg(database_)))
            << err.toStdString();
        // The old file is the one entry, so no temporary file or folder is left beside it.
        EXPECT_EQ(entriesOf(out), QStringList{QStringLiteral("r.csv")});
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("the old report\n"));
    }
    // The server back, the same run writes its report.
    const Outcome again =
        host({QStringLiteral("--report"), QStringLiteral("--db"), uri(), QStringLiteral("--date"),
              QStringLiteral("2026-12-01"), QStringLiteral("--csv"), csv},
             env_);
    // The earlier losses have left nothing behind, on the server or in the folder, that keeps a
    // normal run from replacing the old file.
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

// korva-sql plan on a server: PostgreSQL's EXPLAIN of the statement it would run, generic without values and
// for the values given with them.
TEST_F(ServerTest, PlanShowsTheServersPlanOfTheTranslatedStatement)
{
    ASSERT_EQ(host({QStringLiteral("--copy-db"), embeddedDemo(1, 10), uri()}, env_).exitCode, 0);
    // Holds one named parameter, :d, and question marks inside text literals. Those must stay
    // text: counted as placeholders they would make the number of values wrong.
    const QByteArray statement =
        "select id_lote_abate from korva_pec.lote_abate where data = :d and 'a?' = 'a?'";
    // The statement goes in through standard input; the extra arguments carry the values, or
    // nothing for the generic plan.
    const auto plan = [&](const QStringList &more) {
        return runProgram(QStringLiteral(KORVA_SQL_BIN), QStringList{QStringLiteral("plan"), uri()} + more,
                          env_, {}, statement);
    };
    const Outcome generic = plan({});
    EXPECT_EQ(generic.exitCode, 0) << generic.err.toStdString();
    EXPECT_TRUE(generic.out.contains(QLatin1String("on lote_abate"))) << generic.out.toStdString();
    // The placeholder stands in the plan itself, which shows that it was made without a value.
    EXPECT_TRUE(generic.out.contains(QLatin1String("$1"))) << generic.out.toStdString();
    const Outcome valued = plan({QStringLiteral("--param"), QStringLiteral("d=2026-12-01")});
    EXPECT_EQ(valued.exitCode, 0) << valued.err.toStdString();
    EXPECT_TRUE(valued.out.contains(QLatin1String("on lote_abate"))) << valued.out.toStdString();
    // The date given without a time arrives as midnight, and the plan shows the value in the
    // placeholder's stead.
    EXPECT_TRUE(valued.out.contains(QLatin1String("'2026-12-01 00:00:00'"))) << valued.out.toStdString();
    EXPECT_FALSE(valued.out.contains(QLatin1String("$1"))) << valued.out.toStdString();
    // What the translator refuses is refused as run refuses it.
    const Outcome refused = runProgram(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("plan"), uri()}, env_,
                                       {}, QByteArray("select foo(1) from dual"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("Cannot translate"))) << refused.err.toStdString();
}

} // namespace

// A server database made by the program before Oracle's operators (schema version 4) is refused with the
// way out; a login that may not create in the schema cannot upgrade it and leaves it as it was; its owner
// upgrades it once, two at a time included, and the report then gives the embedded rows.
TEST_F(ServerTest, AnOlderServerSchemaIsRefusedUntilItsOwnerUpgradesIt)
{
    // The schema is copied in its present form and then taken back to version 4, so the upgrade is
    // tried on a database with real rows in it.
    const QString file = embeddedDemo(2, 40);
    ASSERT_EQ(host({QStringLiteral("--copy-db"), file, uri()}, env_).exitCode, 0);
    // Back to version 4: the objects the upgrade makes, dropped.
    static const QRegularExpression created(
        QStringLiteral("^CREATE (FUNCTION|DOMAIN|TABLE) ([a-z_.]+(\\([^)]*\\))?)"));
    // Goes through the statements of the upgrade itself, so objects added to it later are dropped
    // too if their CREATE has the form the pattern knows. It captures the kind and the name with
    // its argument list, as in "FUNCTION korva.f(integer)", which DROP needs to tell overloads
    // apart.
    for (const QString &s : enterprise::serverSchemaUpgrade(enterprise::kOldestUpgradableServerSchema)) {
        const QRegularExpressionMatch m = created.match(s);
        if (m.hasMatch()) {
            // CASCADE takes along what depends on the object, operators built on a function
            // included. IF EXISTS is needed because an earlier CASCADE may already have removed
            // this one.
            ASSERT_EQ(exec(QStringLiteral("DROP %1 IF EXISTS %2 CASCADE").arg(m.captured(1), m.captured(2))),
                      QString());
        }
    }
    ASSERT_EQ(exec(QStringLiteral("UPDATE korva.schema_version SET version = 4")), QString());
    // The pattern does not match CREATE OPERATOR, so this makes sure that the operators went with
    // their functions.
    ASSERT_EQ(exec(QStringLiteral("SELECT count(*) FROM pg_operator o JOIN pg_namespace n ON n.oid = "
                                  "o.oprnamespace WHERE n.nspname = 'korva'")),
              QStringLiteral("0"));

    const QStringList report = {QStringLiteral("--report"), QStringLiteral("--date"),
                                QStringLiteral("2026-12-01")};
    // Gives the outcome together with the bytes of the report; the array is empty when no file was
    // written, which is what the refused run is checked for.
    const auto csv = [&](const QString &db, const QString &name) {
        const QString path = dir_.filePath(name);
        const Outcome o =
            host(report + QStringList{QStringLiteral("--db"), db, QStringLiteral("--csv"), path}, env_);
        QFile f(path);
        return std::make_pair(o, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    };
    const auto [refused, none] = csv(uri(), QStringLiteral("old.csv"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(refused.err.trimmed().count(QLatin1Char('\n')), 0) << refused.err.toStdString();
    // The line has to name both versions and the command that helps, so the reader can act on it
    // without a manual.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("schema version 4; this program needs 5")) &&
                refused.err.contains(QStringLiteral("korva-host --upgrade-db URI")))
        << refused.err.toStdString();

    // A login without the right to create in the schema.
    passwordRole(QStringLiteral("senha-sem-dono"));
    const QString other =
        QStringLiteral("postgresql://korva_senha@/%1?host=%2&port=%3").arg(database_, host()).arg(port());
    // The role can log in and read the version, so the attempt gets as far as creating objects and
    // is refused there by PostgreSQL.
    const Outcome notOwner =
        host({QStringLiteral("--upgrade-db"), other}, withPassword(QStringLiteral("senha-sem-dono")));
    EXPECT_EQ(notOwner.exitCode, 1);
    EXPECT_TRUE(notOwner.err.contains(QStringLiteral("permission denied"))) << notOwner.err.toStdString();
    EXPECT_FALSE(notOwner.err.contains(QStringLiteral("senha-sem-dono")));
    // Neither the version nor a new function may remain from the refused attempt, or a later
    // upgrade would start from a half-made schema.
    EXPECT_EQ(exec(QStringLiteral("SELECT version FROM korva.schema_version")), QStringLiteral("4"));
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                  "p.pronamespace WHERE n.nspname = 'korva' AND p.proname LIKE 'oracle%'")),
              QStringLiteral("0"));

    // The owner, twice at once: one upgrades, the other waits for it and finds nothing to do.
    QProcess a, b;
    // Both are started before either is waited for, so that they overlap; waiting inside this loop
    // would run them one after the other.
    for (QProcess *p : {&a, &b}) {
        p->setProcessEnvironment(env_);
        p->start(QStringLiteral(KORVA_HOST_BIN), {QStringLiteral("--upgrade-db"), uri()});
    }
    QStringList said;
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // The message of the expectation above is evaluated only if it fails, so on success the
        // error stream has not been read yet and both streams are still whole here.
        said << QString::fromUtf8(p->readAllStandardOutput() + p->readAllStandardError()).trimmed();
    }
    // Either process may come first, so the order of the answers is not known. Sorted, the line
    // that starts with "Brought" is expected ahead of the other.
    said.sort();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Brought ")) &&
                said[0].endsWith(QStringLiteral("from schema version 4 to 5")))
        << said.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said[1].endsWith(QStringLiteral("has schema version 5 already; nothing was changed")))
        << said.join(QLatin1Char('\n')).toStdString();

    const auto [served, rows] = csv(uri(), QStringLiteral("upgraded.csv"));
    EXPECT_EQ(served.exitCode, 0) << served.err.toStdString();
    // The rows themselves were in the database all along; equal bytes show that the upgraded
    // functions calculate with them as the embedded engine does.
    EXPECT_EQ(rows, csv(file, QStringLiteral("embedded.csv")).second);
    EXPECT_GT(rows.count('\n'), 1);
    // The trend's sums came with the upgrade, none listed: the trend reads the carcasses until a refresh.
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM korva_pec.quebra_dia_atual")), QStringLiteral("0"));
    EXPECT_EQ(host({QStringLiteral("--refresh-trend-sums"), QStringLiteral("--db"), uri()}, env_).exitCode,
              0);
    // After the refresh the list has one entry for each day that has a slaughter lot.
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM korva_pec.quebra_dia_atual")),
              exec(QStringLiteral("SELECT count(DISTINCT data) FROM korva_pec.lote_abate")));
}

// The server keeps the trend's per-day sums as the embedded file does: the copy computes them, the trend
// reads them, a writer's change takes its day off the list in the writer's transaction (the trend then reads
// that day's carcasses), and --refresh-trend-sums lists it again; the CSVs equal the embedded file's
// throughout.
TEST_F(ServerTest, TheTrendReadsTheServersOwnSumsAndAWriteTakesItsDayOff)
{
    const QString file = embeddedDemo(6, 60);
    const Outcome copied = host({QStringLiteral("--copy-db"), file, uri()}, env_);
    ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    EXPECT_TRUE(copied.out.contains(QStringLiteral("days computed")) ||
                copied.err.contains(QStringLiteral("days computed")))
        << copied.out.toStdString() << copied.err.toStdString();
    // Kept as text, as exec() gives it, and used as the expected length of the list at each stage
    // below.
    const QString days = exec(QStringLiteral("SELECT count(DISTINCT data) FROM korva_pec.lote_abate"));
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM korva_pec.quebra_dia_atual")), days);

    // Asks for layout 3 over a range that reaches past the demo's last days, and returns the
    // file's bytes; called for both engines with the same arguments.
    const auto trend = [&](const QString &db, const QString &name) {
        const QString path = dir_.filePath(name);
        const Outcome o =
            host({QStringLiteral("--report"), QStringLiteral("--db"), db, QStringLiteral("--layout"),
                  QStringLiteral("3"), QStringLiteral("--from"), QStringLiteral("2026-11-20"),
                  QStringLiteral("--to"), QStringLiteral("2026-12-01"), QStringLiteral("--csv"), path},
                 env_);
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = trend(file, QStringLiteral("before.csv"));
    EXPECT_GT(before.count('\n'), 1);
    // With every day listed, this compares the trend made from the server's sums with the embedded
    // file's.
    EXPECT_EQ(trend(uri(), QStringLiteral("server-before.csv")), before);

    // The same write on both engines: the check weighings of the last day, 7 kg lighter.
    const QByteArray write =
        "update korva_pec.carcaca_pesagem_conferencia set peso_conferencia = peso_conferencia - 7 "
        "where id_registro_abate in (select r.id_registro_abate from korva_pec.registro_abate r, "
        "korva_pec.lote_abate la where la.id_lote_abate = r.id_lote_abate "
        "and la.data = (select max(data) from korva_pec.lote_abate))";
    // Run through korva-sql, so both engines get the same Oracle statement, on the server in
    // translated form. --write is given because the statement changes data.
    for (const QString &db : {file, uri()}) {
        const Outcome o = runProgram(QStringLiteral(KORVA_SQL_BIN),
                                     {QStringLiteral("run"), db, QStringLiteral("--write")}, env_, {}, write);
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
    }
    // Exactly one day is gone: with 6 days the list has 5 entries, and 5 + 1 is 6 again. More than
    // one missing day would mean that the write struck off days it did not touch.
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) + 1 FROM korva_pec.quebra_dia_atual")), days)
        << "the written day is no longer listed";
    const QByteArray after = trend(file, QStringLiteral("after.csv"));
    // Shows that the write changed the report at all; without it, stale sums on both engines would
    // still compare equal.
    EXPECT_NE(after, before);
    EXPECT_EQ(trend(uri(), QStringLiteral("server-after.csv")), after);

    const Outcome refreshed =
        host({QStringLiteral("--refresh-trend-sums"), QStringLiteral("--db"), uri()}, env_);
    EXPECT_EQ(refreshed.exitCode, 0) << refreshed.err.toStdString();
    // Only the day taken off is computed again. The colon and the space in front keep a number
    // such as 11 from matching.
    EXPECT_TRUE((refreshed.out + refreshed.err).contains(QStringLiteral(": 1 days recomputed")))
        << refreshed.out.toStdString() << refreshed.err.toStdString();
    EXPECT_EQ(exec(QStringLiteral("SELECT count(*) FROM korva_pec.quebra_dia_atual")), days);
    // The recomputed sums give the same bytes as the carcasses read directly in the step before,
    // so the change between the two ways of reading does not show in the report.
    EXPECT_EQ(trend(uri(), QStringLiteral("server-refreshed.csv")), after);
}
