/*
 * Checks whether the report could run against a database, printing one line per check and
 * returning 0 when none failed, else 1. The target is first worked out from the argument or the
 * deployment settings, then its Qt driver is looked for and a connection opened; a failure in any
 * of these ends the check, since the rest depends on them. After that, user, role, session,
 * statements and clock are tried in turn on the same connection, each catching its own errors so
 * that one run shows as many problems as it can. The shared Lines object remembers whether
 * anything failed.
 */
#include "checkdb.h"

#include "config/deploymentsettings.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/serverdatabase.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "text/dateformat.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace
{

constexpr quint32 kCheckHandle = 0x4B43;                  // the connection's handle while the check runs
// 10,800,000 ms, the same limit MostraFormulario applies; the two must change together or this
// check would promise a form that does not open.
constexpr qint64 kClockLimitMs = qint64(3) * 3600 * 1000; // the modal form refuses to open beyond this

// Decides which opening function the check calls. Oracle also takes every driver name in the
// settings that is not one of the other three.
enum class Engine { File, Server, Odbc, Oracle };

// Filled in two steps: targetOf sets engine, name and driver, while the text to show is set only
// when the connection is about to be opened, since it comes from the parsed address.
struct Target {
    Engine engine = Engine::File;
    QString name;  // the file, URI or connection string
    QString shown; // as lines name it, never a secret
    QString qtDriver;
};

// The failure flag is never reset, so a single failed check decides the exit code however many
// succeed after it. A check not tried leaves the flag alone: the failure that prevented it has
// already set it.
struct Lines {
    bool failed = false;
    void ok(const QString &check, const QString &text) { say("ok  ", check, text); }
    void fail(const QString &check, const QString &text)
    {
        failed = true;
        say("FAIL", check, text);
    }
    void notTried(const QString &check, const QString &why) { say("--  ", check, why); }

private:
    static void say(const char *mark, const QString &check, const QString &text)
    {
        std::printf("%s %s: %s\n", mark, qUtf8Printable(check), qUtf8Printable(text));
        // Flushed line by line, so that someone reading through a pipe sees the finished checks
        // while a slow connection is still being waited for.
        std::fflush(stdout);
    }
};

// Where the check connects: the name given, else the deployment settings as the form's own connection reads
// them.
Target targetOf(const QString &database)
{
    using config::DeploymentSettings;
    Target t;
    // A name given by the caller counts as a database file unless it has the form of a server or
    // ODBC address; the settings' driver is not consulted for it.
    QString driver = QStringLiteral("EMBEDDED");
    t.name = database;
    if (database.isEmpty()) {
        driver = DeploymentSettings::driverName().toUpper();
        // With no driver named in the settings the target is Oracle, and the server name is passed
        // on as it stands.
        if (driver.isEmpty()) driver = QStringLiteral("ORACLE");
        t.name = DeploymentSettings::serverName();
        // A server name that is already a full address is kept; otherwise it is replaced by a URI
        // built from the separate settings.
        if (driver == QLatin1String("POSTGRESQL") && !enterprise::isServerAddress(t.name)) {
            // The settings' parts as a URI of the same address.
            enterprise::ServerAddress a;
            a.host = DeploymentSettings::hostName();
            a.port = DeploymentSettings::port().toInt();
            a.database = DeploymentSettings::databaseName();
            a.user = DeploymentSettings::userName();
            t.name = QStringLiteral("postgresql://");
            QString query = QStringLiteral("?host=") + a.host;
            // A port that is missing or not a number converts to 0 and is left out of the address.
            if (a.port > 0) query += QStringLiteral("&port=%1").arg(a.port);
            if (!a.user.isEmpty()) query += QStringLiteral("&user=") + a.user;
            if (!DeploymentSettings::sslMode().isEmpty())
                query += QStringLiteral("&sslmode=") + DeploymentSettings::sslMode();
            t.name += QLatin1Char('/') + a.database + query;
        }
    } else if (enterprise::isServerAddress(database)) {
        driver = QStringLiteral("POSTGRESQL");
    } else if (enterprise::isOdbcAddress(database)) {
        driver = QStringLiteral("ODBC");
    }
    if (driver == QLatin1String("POSTGRESQL")) {
        t.engine = Engine::Server;
        t.qtDriver = QStringLiteral("QPSQL");
    } else if (driver == QLatin1String("ODBC")) {
        t.engine = Engine::Odbc;
        t.qtDriver = QStringLiteral("QODBC");
    } else if (driver == QLatin1String("EMBEDDED")) {
        t.engine = Engine::File;
        t.qtDriver = QStringLiteral("QSQLITE");
    } else {
        t.engine = Engine::Oracle;
        t.qtDriver = QStringLiteral("QOCI");
    }
    return t;
}

QString driverDescription(const QString &qtDriver)
{
    if (qtDriver == QLatin1String("QPSQL")) return QStringLiteral("QPSQL (Qt's PostgreSQL driver)");
    if (qtDriver == QLatin1String("QODBC")) return QStringLiteral("QODBC (Qt's ODBC driver)");
    if (qtDriver == QLatin1String("QOCI")) return QStringLiteral("QOCI (Qt's Oracle driver)");
    return QStringLiteral("QSQLITE (Qt's SQLite driver)");
}

// The server's kind and version, as it tells them.
QString serverVersion(const QSqlDatabase &c)
{
    QSqlQuery q(c);
    QString sql;
    // Chosen by what the driver reports rather than by the engine, because an ODBC connection may
    // lead to PostgreSQL or to Oracle, and each needs its own statement.
    switch (c.driver()->dbmsType()) {
    case QSqlDriver::PostgreSQL:
        sql = QStringLiteral("SELECT version()");
        break;
    case QSqlDriver::Oracle:
        sql = QStringLiteral("SELECT banner FROM v$version WHERE ROWNUM = 1");
        break;
    default:
        sql = QStringLiteral("SELECT 'SQLite ' || sqlite_version()");
    }
    // Keeps the text before the first comma, which drops the compiler details PostgreSQL appends.
    // A version that cannot be read yields a substitute text and does not fail the check.
    if (q.exec(sql) && q.next()) return q.value(0).toString().section(QLatin1Char(','), 0, 0);
    return QStringLiteral("(its version could not be read)");
}

// Runs a statement of the module through the database layer (translated for the engine as the library's
// are), with each of its parameters given a plain value.
void tryStatement(const QString &sql, double line)
{
    // Success means that no exception was thrown; the rows are not looked at, so a statement that
    // finds nothing today still counts as answering.
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    const QDate today = QDate::currentDate();
    const QStringList names = {QStringLiteral("id_linha_producao"), QStringLiteral("codigo_camara"),
                               QStringLiteral("data_abate"),        QStringLiteral("data_inicial"),
                               QStringLiteral("data_final"),        QStringLiteral("empresa")};
    // One list serves all the statements: a parameter the statement does not have is skipped.
    // Names starting with "data" take today's date, so the trend is tried on a range of a single
    // day. The line takes the caller's value, the company 1, and the chamber 0.
    for (const QString &name : names) {
        db::Param *p = q.params().find(name);
        if (!p) continue;
        if (name.startsWith(QLatin1String("data")))
            p->setAsDate(today);
        else
            p->setAsFloat(name == QLatin1String("id_linha_producao") ? line
                          : name == QLatin1String("empresa")         ? 1
                                                                     : 0);
    }
    // A PL/SQL block returns no rows, so it is executed instead of opened as a result set.
    if (sql.trimmed().startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive))
        q.execSql();
    else
        q.open();
}

} // namespace

int checkDatabase(const QString &database, const QString &userGiven)
{
    Lines lines;
    Target t;
    // Only working out the target is covered here; an error in it is reported under the driver
    // check, as no driver is known yet.
    try {
        t = targetOf(database);
    } catch (const std::exception &e) {
        lines.fail(QStringLiteral("driver"), QString::fromUtf8(e.what()));
        return 1;
    }
    // The first name that is not empty wins: the caller's, then the settings', then KORVA.
    QString user = userGiven;
    if (user.isEmpty()) user = config::DeploymentSettings::userName();
    if (user.isEmpty()) user = QStringLiteral("KORVA");
    // In the order the checks run, because skipFrom takes a position in this list: 0 reports all
    // six as not tried, 1 leaves out the server, which has its own failure line by then.
    const QStringList later = {QStringLiteral("server"),     QStringLiteral("user"),
                               QStringLiteral("role"),       QStringLiteral("session"),
                               QStringLiteral("statements"), QStringLiteral("clock")};
    const auto skipFrom = [&](int first, const QString &why) {
        for (int i = first; i < later.size(); ++i)
            lines.notTried(later[i], why);
    };

    // The driver.
    if (!QSqlDatabase::isDriverAvailable(t.qtDriver)) {
        lines.fail(QStringLiteral("driver"),
                   QStringLiteral("%1 is not installed on this machine").arg(driverDescription(t.qtDriver)));
        skipFrom(0, QStringLiteral("not tried without the driver"));
        return 1;
    }
    lines.ok(QStringLiteral("driver"), QStringLiteral("%1 loaded").arg(driverDescription(t.qtDriver)));

    // The server, reached and logged in (read-only: the check writes nothing).
    const QString connection = db::Database::connectionNameForHandle(kCheckHandle);
    try {
        // Each branch must register its connection under the name made from the check's handle,
        // since the later attach and the version query find it by that. An exception from any
        // branch becomes the server's failure line.
        switch (t.engine) {
        case Engine::Server: {
            const enterprise::ServerAddress a = enterprise::parseServerAddress(t.name);
            t.shown = a.display();
            enterprise::openServerDatabase(a, connection, user, enterprise::Access::ReadOnly,
                                           config::DeploymentSettings::userPassword());
            break;
        }
        case Engine::Odbc: {
            const QString cs = enterprise::odbcConnectionString(t.name);
            t.shown = enterprise::odbcDisplay(cs);
            enterprise::openOdbcDatabase(cs, connection, user, enterprise::Access::ReadOnly,
                                         config::DeploymentSettings::userPassword());
            break;
        }
        case Engine::File:
            // Set before the file is tested, because the error message needs it.
            t.shown = QFileInfo(t.name).absoluteFilePath();
            if (t.name.isEmpty() || !QFileInfo(t.name).isFile())
                throw std::runtime_error(
                    QStringLiteral("the database file %1 does not exist").arg(t.shown).toStdString());
            enterprise::openDatabase(t.name, connection, user, enterprise::Access::ReadOnly);
            break;
        case Engine::Oracle:
            // Reached only where Qt's Oracle driver is installed: the host's own client does the rest.
            t.shown = t.name;
            {
                // Qt keeps the connection registered under its name after this local handle goes
                // out of scope.
                QSqlDatabase c = QSqlDatabase::addDatabase(t.qtDriver, connection);
                c.setDatabaseName(t.name);
                c.setUserName(user);
                c.setPassword(config::DeploymentSettings::userPassword().value_or(QString()));
                const bool opened = c.open();
                // Cleared before the result is examined, so the connection object stops holding
                // the password whether or not the login succeeded.
                c.setPassword(QString());
                if (!opened) throw std::runtime_error(db::firstLine(c.lastError().text()).toStdString());
            }
            break;
        }
    } catch (const std::exception &e) {
        lines.fail(QStringLiteral("server"), QString::fromUtf8(e.what()));
        skipFrom(1, QStringLiteral("not tried without a connection"));
        return 1;
    }
    lines.ok(QStringLiteral("server"),
             QStringLiteral("%1 answers: %2")
                 .arg(t.shown, serverVersion(QSqlDatabase::database(connection, false))));

    int rc = 0;
    {
        db::Database base(QStringLiteral("Data_Base"));
        // Ties the "Data_Base" name, which the queries below are created with, to the connection
        // just opened.
        base.attach(kCheckHandle);
        // The user.
        bool known = false;
        try {
            // Oracle is not asked: the login above used this same user name, so its success
            // already answers the question.
            known = t.engine == Engine::Oracle ||
                    enterprise::isDatabaseUser(QSqlDatabase::database(connection, false), user);
        } catch (const std::exception &e) {
            lines.fail(QStringLiteral("user"), QString::fromUtf8(e.what()));
        }
        // When the lookup itself threw, its line is already printed and the flag is set, so the
        // second message is held back. Earlier failures have returned by now, so the flag can have
        // no other cause here.
        if (known)
            lines.ok(QStringLiteral("user"),
                     QStringLiteral("%1 is a user of the enterprise database").arg(user.toUpper()));
        else if (!lines.failed)
            lines.fail(QStringLiteral("user"),
                       QStringLiteral("%1 is no user of the enterprise database").arg(user.toUpper()));

        // The role, with the secrets file's password, as the form's connection sets it.
        try {
            const QString password = config::DeploymentSettings::rolePassword().value_or(QString());
            // The password is placed between double quotes in the statement's text, so a quote
            // inside it would end it early and change the statement.
            if (password.contains(QLatin1Char('"')))
                throw std::runtime_error(
                    "the role password holds a double quote, which SET ROLE cannot take");
            db::Query role(QStringLiteral("Data_Base"));
            // Marked as secret before the text is set, as that text contains the password.
            role.setSecretStatement(true);
            role.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY \"") + password + QLatin1Char('"'));
            role.execSql();
            lines.ok(QStringLiteral("role"),
                     password.isEmpty()
                         ? QStringLiteral("KORVA_USER set (the secrets file holds no role password)")
                         : QStringLiteral("KORVA_USER set with the secrets file's role password"));
        } catch (const std::exception &e) {
            lines.fail(QStringLiteral("role"), db::firstLine(QString::fromUtf8(e.what())));
        }

        // The session package: what the form's connection runs once connected, and the company it reads.
        try {
            tryStatement(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"), 0);
            // The company is set to 1, the value tryStatement gives this parameter, and then read
            // back over the same connection; the number printed comes from the package.
            tryStatement(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"), 0);
            db::Query company(QStringLiteral("Data_Base"));
            company.setSql(QStringLiteral("select KORVA.PKG_KORVA.Get_Empresa EMPRESA from dual"));
            company.open();
            lines.ok(QStringLiteral("session"),
                     QStringLiteral("the session package answers (company %1)")
                         .arg(company.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
        } catch (const std::exception &e) {
            lines.fail(QStringLiteral("session"), db::firstLine(QString::fromUtf8(e.what())));
        }

        // The module's statements, each tried on today's date with the user's first line.
        double line = 0;
        // The first column of the first row is the line's code. It stays 0 when the user has no
        // lines or the query fails, and the statements are still tried with that value.
        try {
            db::Query lineQuery(QStringLiteral("Data_Base"));
            lineQuery.setSql(report::sqlLinha());
            lineQuery.open();
            if (!lineQuery.isEmpty()) line = lineQuery.field(0).asFloat();
        } catch (const std::exception &) {
            // Said below, with the statement's name.
        }
        // Held as functions rather than finished texts, so that each is built inside the loop's
        // try and an error while building it is reported under its name too.
        const struct {
            const char *name;
            std::function<QString()> sql;
        } statements[] = {
            {"production lines", report::sqlLinha},
            {"chamber search", report::sqlPesquisaCamara},
            {"company name",
             [] {
                 return QStringLiteral(
                     "select RAZAO_SOCIAL NOME from KORVA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
             }},
            {"synthetic layout", report::sqlRelatorioSintetico},
            {"last weighing layout",
             [] { return report::sqlRelatorioAnalitico() + QStringLiteral(" order by x.codigo_camara"); }},
            {"all weighings layout",
             [] {
                 // The base text is completed with an ordering before it is tried; the column's
                 // alias is t here but x in the last weighing layout, so the two clauses cannot be
                 // swapped.
                 return report::sqlRelatorioAnaliticoTodasPesagens() +
                        QStringLiteral(" order by t.codigo_camara");
             }},
            {"trend", [] { return report::sqlTendencia(); }},
        };
        int answered = 0;
        QStringList failing;
        // A failure does not stop the loop. With the trend alone failing, its own line comes
        // first, followed by a summary saying that 6 of 7 answer and naming it.
        for (const auto &s : statements) {
            try {
                tryStatement(s.sql(), line);
                ++answered;
            } catch (const std::exception &e) {
                lines.fail(QStringLiteral("statement %1").arg(QLatin1String(s.name)),
                           db::firstLine(QString::fromUtf8(e.what())));
                failing << QLatin1String(s.name);
            }
        }
        const int total = int(std::size(statements));
        if (failing.isEmpty())
            lines.ok(QStringLiteral("statements"),
                     QStringLiteral("all %1 of the report's statements answer").arg(total));
        else
            lines.fail(QStringLiteral("statements"), QStringLiteral("%1 of %2 answer; failing: %3")
                                                         .arg(answered)
                                                         .arg(total)
                                                         .arg(failing.join(QStringLiteral(", "))));

        // The server's clock against this workstation's: the modal form opens only within three hours.
        try {
            db::Query clock(QStringLiteral("Data_Base"));
            clock.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
            clock.open();
            const QDateTime server = clock.fieldByName(QStringLiteral("Data")).asDateTime();
            // Local minus server, so a positive value means the server is behind: 10:30 here and
            // 10:00 there give 1,800,000 ms, shown as 30 min behind.
            const qint64 apart = std::llround(
                (text::toDays(QDateTime::currentDateTime()) - text::toDays(server)) * 86400000.0);
            // Whole minutes, rounded down: 59,999 ms becomes 0 and reads as within a minute.
            const qint64 minutes = std::llabs(apart) / 60000;
            const QString side = minutes == 0 ? QStringLiteral("within a minute of")
                                 : apart > 0  ? QStringLiteral("%1 min behind").arg(minutes)
                                              : QStringLiteral("%1 min ahead of").arg(minutes);
            // Compared in milliseconds, not in the rounded minutes: exactly three hours passes,
            // while three hours and one second fails although it is shown as 180 min.
            if (std::llabs(apart) > kClockLimitMs)
                lines.fail(
                    QStringLiteral("clock"),
                    QStringLiteral("the server's clock is %1 this workstation's; the report form does not "
                                   "open beyond 3 hours")
                        .arg(side));
            else
                lines.ok(
                    QStringLiteral("clock"),
                    QStringLiteral("the server's clock is %1 this workstation's (within 3 hours)").arg(side));
        } catch (const std::exception &e) {
            lines.fail(QStringLiteral("clock"), db::firstLine(QString::fromUtf8(e.what())));
        }
        // Detached, and the queries and database object gone with the end of this block, before
        // the connection beneath them is closed.
        base.detach();
    }
    // Read only after the last check, since any of them may have set the flag.
    rc = lines.failed ? 1 : 0;
    enterprise::closeDatabase(connection);
    return rc;
}
