// The tables of Oracle's behaviour on a PostgreSQL server: the test cluster of with-postgres.sh, an empty
// enterprise schema copied once into a template database, a database made from it for each test.

#include "db/database.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "enterprise/serverdatabase.h"
#include "enterprise/serverschema.h"
#include "oracleengine.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace
{

QString host()
{
    return qEnvironmentVariable("KORVA_TEST_PGHOST");
}

// The authority ends at the @ and the host goes into the query part, where a socket folder with
// its slashes can stand. The first arg() call fills %1 and %2 together, so a percent sign in the
// database name or host is not taken for a marker.
QString uriOf(const QString &database)
{
    return QStringLiteral("postgresql://postgres@/%1?host=%2&port=%3")
        .arg(database, host())
        .arg(qEnvironmentVariableIntValue("KORVA_TEST_PGPORT"));
}

// A statement as the cluster's superuser on its maintenance database; the server's text when it fails.
QString admin(const QString &sql)
{
    const QString name = QStringLiteral("oracle-tables-admin");
    // The inner block ends the query and the handle before removeDatabase(), which Qt wants called
    // with no object left on that connection; the error text outlives them.
    QString error;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        c.setHostName(host());
        c.setPort(qEnvironmentVariableIntValue("KORVA_TEST_PGPORT"));
        c.setUserName(QStringLiteral("postgres"));
        c.setDatabaseName(QStringLiteral("postgres"));
        if (!c.open())
            error = c.lastError().text();
        else {
            QSqlQuery q(c);
            if (!q.exec(sql)) error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

const QString kTemplate = QStringLiteral("korva_oracle_tables");

// The template database, made once for the process: the empty enterprise schema of a new embedded file.
QString makeTemplate()
{
    // A static initialiser runs once, and its result is kept: after a failure later tests get the
    // same reason at once, with no second attempt.
    static const QString fault = [] {
        // Clears what an earlier run may have left; its result is ignored because the CREATE after
        // it reports a database that is still there.
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(kTemplate));
        QString error = admin(QStringLiteral("CREATE DATABASE %1").arg(kTemplate));
        if (!error.isEmpty()) return error;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("empty.db"));
        {
            // The handle dies with this block, so closeDatabase() finds the file unused before the
            // copy reads it.
            QSqlDatabase c = enterprise::createDatabase(file, QStringLiteral("oracle-tables-empty"),
                                                        QStringLiteral("KORVA"));
        }
        enterprise::closeDatabase(QStringLiteral("oracle-tables-empty"));
        try {
            enterprise::copyToServer(file, enterprise::parseServerAddress(uriOf(kTemplate)));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }();
    return fault;
}

class ServerEngine final : public OracleEngine
{
public:
    static constexpr quint32 kHandle = 0x53;

    bool isServer() const override { return true; }
    QString start() override
    {
        if (host().isEmpty())
            return QStringLiteral("no test server: run under tests/support/with-postgres.sh");
        // Comes before the test's own database is made, since CREATE DATABASE copies from the
        // template. PostgreSQL refuses that copy while another session is connected to the
        // template.
        const QString fault = makeTemplate();
        if (!fault.isEmpty()) return QStringLiteral("the template database: ") + fault;
        static int counter = 0;
        // Numbers start at 1 in each process, so a name can be left from an earlier run; it is
        // dropped first.
        database_ = QStringLiteral("korva_oracle_tables_%1").arg(++counter);
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database_));
        const QString error =
            admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(database_, kTemplate));
        if (!error.isEmpty()) {
            // The failure is recorded besides the returned reason: googletest counts a test with a
            // failure as failed even when SetUp() then skips it, so a broken cluster does not pass
            // as a mere skip.
            ADD_FAILURE() << error.toStdString();
            return QStringLiteral("no test database");
        }
        connection_ = enterprise::openServerDatabase(enterprise::parseServerAddress(uriOf(database_)), name(),
                                                     QStringLiteral("KORVA"));
        component_ = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        component_->attach(kHandle);
        return {};
    }
    void stop() override
    {
        // The order matters: component, handle, named connection, and then the DROP, which
        // PostgreSQL refuses while a session is still in the database.
        component_.reset();
        connection_ = QSqlDatabase();
        enterprise::closeDatabase(name());
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database_));
    }
    void raw(const QString &sql) override
    {
        QSqlQuery q(connection_);
        // A fatal assertion leaves this function alone; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase connection() const override { return connection_; }
    QString table(const char *name) const override { return QString::fromLatin1(name); }
    void createTable(const QString &name, const QString &columns) override
    {
        QString c = columns;
        // Turns "id INTEGER, peso NUMBER, data DATE" into "id bigint, peso numeric, data
        // timestamp(0)". An Oracle DATE carries a time to the second, which PostgreSQL's date
        // would lose.
        c.replace(QRegularExpression(QStringLiteral("\\bINTEGER\\b")), QStringLiteral("bigint"))
            .replace(QRegularExpression(QStringLiteral("\\bNUMBER\\b")), QStringLiteral("numeric"))
            .replace(QRegularExpression(QStringLiteral("\\bDATE\\b")), QStringLiteral("timestamp(0)"));
        raw(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, c));
    }
    // The test database's own SYSDATE, replaced (the connection's login is the cluster's superuser).
    void fixClock(const QDateTime &now) override
    {
        // 1 December 2026 at 08:30 gives timestamp '2026-12-01 08:30:00'; fractions of a second
        // are dropped by the ISO format. An invalid moment puts the running clock back, cut to
        // whole seconds like the fixed one.
        const QString value =
            now.isValid() ? QStringLiteral("timestamp '%1 %2'")
                                .arg(now.date().toString(Qt::ISODate), now.time().toString(Qt::ISODate))
                          : QStringLiteral("localtimestamp(0)");
        raw(QStringLiteral("CREATE OR REPLACE FUNCTION korva.sysdate() RETURNS timestamp(0) LANGUAGE sql "
                           "STABLE AS $$ SELECT %1 $$")
                .arg(value));
    }

private:
    static QString name() { return db::Database::connectionNameForHandle(kHandle); }

    QString database_;
    QSqlDatabase connection_;
    std::unique_ptr<db::Database> component_;
};

} // namespace

std::unique_ptr<OracleEngine> makeOracleEngine()
{
    return std::make_unique<ServerEngine>();
}
