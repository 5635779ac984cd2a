/*
 * Turns an "odbc:" database name into an open Qt connection on a PostgreSQL or Oracle server, or
 * into one db::DbError line a user can read. The connection string is split into attributes by one
 * parser, which both the password check and the text shown in messages rely on. Opening adds the
 * separately supplied password just for the connect call, then asks the connected driver which
 * server it reached and prepares the session to suit. Once a connection name is registered, the
 * refusals made here drop it again before throwing. A component with the driver name "ODBC" takes
 * the same path through the registered opener.
 */
#include "enterprise/odbcdatabase.h"

#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltext.h"
#include "enterprise/serverdatabase.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace enterprise
{

namespace
{

constexpr int kLoginTimeoutSeconds = 10;

// One KEY=value pair. The key keeps its letter case because messages show it that way, so code
// that compares it must fold the case first.
struct Attribute {
    QString key;   // as written
    QString value; // braces removed
};

// KEY=value;KEY={value; with semicolons};... as ODBC writes a connection string ("}}" inside braces is one
// "}"). Throws on a brace left open.
QList<Attribute> attributesOf(const QString &cs)
{
    QList<Attribute> out;
    qsizetype i = 0;
    while (i < cs.size()) {
        // Both positions are searched afresh from the start of each part. In "DSN=plant;UID=ann"
        // the first round finds eq 3 and semi 9, giving DSN and plant, and the next part starts at
        // 10.
        const qsizetype eq = cs.indexOf(QLatin1Char('='), i);
        const qsizetype semi = cs.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // A part without '=': nothing ODBC takes; skipped as the driver manager does.
            if (semi < 0) break;
            i = semi + 1;
            continue;
        }
        Attribute a{cs.mid(i, eq - i).trimmed(), QString()};
        i = eq + 1;
        if (i < cs.size() && cs[i] == QLatin1Char('{')) {
            ++i;
            for (;;) {
                if (i >= cs.size())
                    throw db::DbError(QStringLiteral("The ODBC connection string leaves a '{' open"));
                // A closing brace ends the value unless another follows directly. For "{a}}b}" the
                // first pair adds one "}" and skips two characters, then the single last brace
                // ends the value as "a}b".
                if (cs[i] == QLatin1Char('}')) {
                    if (i + 1 < cs.size() && cs[i + 1] == QLatin1Char('}')) {
                        a.value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                a.value += cs[i++];
            }
            // The separator is searched again because semi was found before the braces were read
            // and may lie inside the value. Text between the closing brace and the next ';' is
            // dropped.
            const qsizetype next = cs.indexOf(QLatin1Char(';'), i);
            i = next < 0 ? cs.size() : next + 1;
        } else {
            const qsizetype end = semi < 0 ? cs.size() : semi;
            a.value = cs.mid(i, end - i).trimmed();
            // For the last part this is one past the size, which the loop condition takes as the
            // end.
            i = end + 1;
        }
        out << a;
    }
    return out;
}

// Compares the whole key in any letter case and relies on attributesOf having trimmed the blanks
// around it.
bool isSecretKey(const QString &key)
{
    const QString k = key.toUpper();
    return k == QLatin1String("PWD") || k == QLatin1String("PASSWORD");
}

// A value in braces, so that no character of it ends the attribute.
QString braced(const QString &value)
{
    // Doubling comes before the outer braces are added, so attributesOf reads the same value back:
    // "a;b}c" becomes "{a;b}}c}".
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// Names a server for the refusal message only. PostgreSQL and Oracle are absent because
// openOdbcDatabase handles them before asking; an empty result makes the caller word it as another
// kind of database.
QString dbmsName(QSqlDriver::DbmsType type)
{
    switch (type) {
    case QSqlDriver::MSSqlServer:
        return QStringLiteral("Microsoft SQL Server");
    case QSqlDriver::MySqlServer:
        return QStringLiteral("MySQL");
    case QSqlDriver::Sybase:
        return QStringLiteral("Sybase");
    case QSqlDriver::DB2:
        return QStringLiteral("DB2");
    case QSqlDriver::SQLite:
        return QStringLiteral("SQLite");
    case QSqlDriver::Interbase:
        return QStringLiteral("InterBase");
    default:
        return QString();
    }
}

// The caller's handle is emptied before the name is closed, because Qt expects no QSqlDatabase to
// hold a connection that is being removed. Anything wanted from the connection, such as its last
// error, must therefore be read before calling this.
[[noreturn]] void failOpen(QSqlDatabase &connection, const QString &connectionName, const QString &message)
{
    connection = QSqlDatabase();
    closeDatabase(connectionName);
    throw db::DbError(message);
}

} // namespace

bool isOdbcAddress(const QString &name)
{
    return name.startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive);
}

QString odbcConnectionString(const QString &name)
{
    // The prefix is five characters, so "odbc:DSN=plant" gives "DSN=plant". A name without it is
    // taken whole, which lets a component's SERVER NAME leave it out. Trimming makes a name of
    // blanks alone count as empty.
    const QString cs = (isOdbcAddress(name) ? name.mid(5) : name).trimmed();
    if (cs.isEmpty())
        throw db::DbError(QStringLiteral("An ODBC database is named by a connection string: odbc:DSN=name or "
                                         "odbc:DRIVER={driver};SERVER=...;DATABASE=..."));
    // Checking parsed keys rather than searching the text keeps "DATABASE={a;PWD=b}" acceptable,
    // since there PWD is part of a value. The parser's own error for an open brace also surfaces
    // here.
    for (const Attribute &a : attributesOf(cs))
        if (isSecretKey(a.key))
            throw db::DbError(
                QStringLiteral(
                    "The ODBC connection string carries a password (%1), which is never given on the command "
                    "line or in the settings; it was not used. Put it in the secrets file (user_password) or "
                    "in "
                    "the data source")
                    .arg(a.key.toUpper()));
    return cs;
}

QString odbcDisplay(const QString &connectionString)
{
    // Works from a list of keys that may be shown, so an unknown attribute stays hidden.
    // "DRIVER={X};SERVER=h;OPTION=3" is shown as "DRIVER=X;SERVER=h"; with its braces gone, the
    // result is for reading, not for connecting.
    QStringList shown;
    for (const Attribute &a : attributesOf(connectionString)) {
        const QString k = a.key.toUpper();
        if (k == QLatin1String("DSN") || k == QLatin1String("DRIVER") || k == QLatin1String("SERVER") ||
            k == QLatin1String("SERVERNAME") || k == QLatin1String("DBQ") || k == QLatin1String("PORT") ||
            k == QLatin1String("DATABASE") || k == QLatin1String("UID"))
            shown << a.key + QLatin1Char('=') + a.value;
    }
    return shown.isEmpty() ? QStringLiteral("ODBC") : shown.join(QLatin1Char(';'));
}

QString odbcConnectFault(const QString &shown, const QString &driverText)
{
    // The first match wins, so the order of the tests matters. A libpq text such as "connection to
    // server ... failed: ... password authentication failed" also fits the later test for a server
    // that does not answer, so the specific causes must stay above that one.
    const QString t = driverText;
    const auto has = [&](const char *s) { return t.contains(QLatin1String(s), Qt::CaseInsensitive); };
    // The quoted name is captured for the message. Being static, the patterns are built once, on
    // the first call.
    static const QRegularExpression database(QStringLiteral("database \"([^\"]*)\" does not exist"));
    static const QRegularExpression role(QStringLiteral("role \"([^\"]*)\" does not exist"));
    if (has("Data source name not found") || has("IM002"))
        return QStringLiteral("The ODBC data source of %1 is not set up on this machine (odbc.ini, or the "
                              "ODBC administrator on Windows)")
            .arg(shown);
    if (has("Can't open lib") || has("file not found") || has("IM003"))
        return QStringLiteral("The ODBC driver of %1 cannot be loaded (is it installed?)").arg(shown);
    if (has("password authentication failed") || has("ORA-01017"))
        return QStringLiteral("The server of %1 refused the password (the secrets file's user_password, "
                              "else the data source's)")
            .arg(shown);
    if (has("no password supplied"))
        return QStringLiteral("The server of %1 asks for a password and none was found: put it in the "
                              "secrets file (user_password) or in the data source")
            .arg(shown);
    if (const auto m = database.match(t); m.hasMatch())
        return QStringLiteral("The server of %1 has no database %2").arg(shown, m.captured(1));
    if (const auto m = role.match(t); m.hasMatch())
        return QStringLiteral("The server of %1 has no role %2").arg(shown, m.captured(1));
    if (has("no pg_hba.conf entry"))
        return QStringLiteral("The server of %1 does not let this user connect from here").arg(shown);
    if (has("timeout expired") || has("ORA-12170"))
        return QStringLiteral("The server of %1 did not answer in time").arg(shown);
    // libpq's "connection to server ... failed: " ends with the system's reason, in the machine's language.
    if ((has("connection to server") && has("failed:")) || has("Connection refused") ||
        has("could not connect") || has("ORA-12541") || has("ORA-12514"))
        return QStringLiteral("No server answers for %1 (is it running, and does it accept connections "
                              "there?)")
            .arg(shown);
    QString line = db::firstLine(t);
    // The driver manager's and the driver's prefixes ("[unixODBC][Driver Manager]") say nothing to a user.
    static const QRegularExpression prefixes(QStringLiteral("^(\\[[^\\]]*\\])+\\s*"));
    // Strips leading bracketed parts only: "[unixODBC][Driver Manager]Some text" becomes "Some
    // text", while brackets further on stay.
    line.remove(prefixes);
    return QStringLiteral("Cannot connect through ODBC to %1: %2").arg(shown, line);
}

QSqlDatabase openOdbcDatabase(const QString &connectionString, const QString &connectionName,
                              const QString &user, Access access, const std::optional<QString> &password)
{
    // Parsing for display comes first, so a brace left open throws before any connection name is
    // registered.
    const QString shown = odbcDisplay(connectionString);
    const int timeout = statementTimeoutMs(); // a PostgreSQL server's; read first, a bad value opens nothing
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        throw db::DbError(
            QStringLiteral("Qt's ODBC driver (QODBC, Debian's libqt6sql6-odbc) is not installed "
                           "on this machine"));
    // From here the name is in Qt's registry, so a refusal below goes through failOpen instead of
    // a plain throw.
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    QString cs = connectionString;
    // Qt's driver puts "DSN=" before a string that names no DRIVER or SERVER: a data source goes by its
    // name alone.
    if (cs.startsWith(QLatin1String("DSN="), Qt::CaseInsensitive) &&
        !cs.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) &&
        !cs.contains(QLatin1String("SERVER="), Qt::CaseInsensitive))
        cs = cs.mid(4);
    // Copied after the DSN prefix is cut and before the password is added, so it is the same
    // string the driver gets, less the password: "DSN=plant;UID=ann" is kept as "plant;UID=ann".
    const QString withoutPassword = cs;
    // With no password, or an empty one, nothing is appended and the data source's own settings
    // decide.
    if (password && !password->isEmpty()) {
        if (!cs.endsWith(QLatin1Char(';'))) cs += QLatin1Char(';');
        cs += QStringLiteral("PWD=") + braced(*password);
    }
    c.setDatabaseName(cs);
    c.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(kLoginTimeoutSeconds));
    const bool opened = c.open();
    // This must follow open(), which reads the name when it connects. The open connection is
    // unaffected, but opening it again from the registry would go without the password added
    // above.
    c.setDatabaseName(withoutPassword); // the password is not kept in the connection registry
    if (!opened) {
        const QSqlError e = c.lastError();
        // The error is read while the handle is still valid; the general text stands in when the
        // driver gave none of its own.
        QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        if (password && !password->isEmpty()) text.replace(*password, QStringLiteral("***"));
        failOpen(c, connectionName, odbcConnectFault(shown, text));
    }
    // The kind of server is known only after connecting, since a data source name does not reveal
    // it. The user and access arguments matter only in the PostgreSQL branch.
    switch (c.driver()->dbmsType()) {
    case QSqlDriver::PostgreSQL: {
        setServerDefaults(c, connectionName);
        // A timeout of 0 or less sends no statement and leaves the server's setting in place.
        // PostgreSQL reads a bare number as milliseconds, so 1500 means one and a half seconds.
        if (timeout > 0) {
            QSqlQuery set(c);
            if (!set.exec(QStringLiteral("SET statement_timeout = %1").arg(timeout)))
                failOpen(c, connectionName, db::firstLine(set.lastError().databaseText()));
        }
        startServerSession(c, connectionName, shown, user, access);
        break;
    }
    case QSqlDriver::Oracle:
        // The plant's own database: the statements go as written, the session is the server's own (its
        // login user), and nothing of the stand-in's schema is asked for.
        db::setConnectionTranslator(connectionName, nullptr);
        break;
    default:
        const QString kind = dbmsName(c.driver()->dbmsType());
        failOpen(c, connectionName,
                 QStringLiteral("The ODBC data source %1 reaches %2, and this program speaks to Oracle and "
                                "PostgreSQL only")
                     .arg(shown, kind.isEmpty() ? QStringLiteral("a database of another kind")
                                                : QStringLiteral("a %1 database").arg(kind)));
    }
    return c;
}

void registerOdbcDriver()
{
    // The parameters are read each time a component connects, not at registration. SERVER NAME
    // passes through odbcConnectionString, so a password inside it is refused here too, and an
    // empty PASSWORD counts as none given.
    db::Database::registerOpener(QStringLiteral("ODBC"), [](const db::Database &d, const QString &name) {
        const QString cs = odbcConnectionString(d.paramValue(QStringLiteral("SERVER NAME")));
        const QString password = d.paramValue(QStringLiteral("PASSWORD"));
        return openOdbcDatabase(cs, name, d.paramValue(QStringLiteral("USER NAME")), Access::ReadWrite,
                                password.isEmpty() ? std::nullopt : std::optional<QString>(password));
    });
}

} // namespace enterprise
