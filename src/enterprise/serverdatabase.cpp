#include "enterprise/serverdatabase.h"

#include "config/deploymentsettings.h"
#include "db/database.h"
#include "db/dberror.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/oraclenumber.h"
#include "enterprise/oracletranslator.h"
#include "enterprise/schema.h"
#include "enterprise/serverschema.h"
#include "text/dateformat.h"

#include <QLibrary>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>
#include <QUrlQuery>

namespace enterprise
{

namespace
{

const QStringList kSslModes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                               QStringLiteral("prefer"),    QStringLiteral("require"),
                               QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// Parameters that are secrets: never in a name.
const QStringList kSecretOptions = {QStringLiteral("password"), QStringLiteral("sslpassword")};

constexpr int kConnectTimeoutSeconds = 10;

QString uriForm()
{
    return QStringLiteral(
        "postgresql://user@host:port/database?sslmode=... or postgresql:///database?host=/socket/folder");
}

QString firstLine(const QString &text);

// libpq's view of a QPSQL connection, asked of the libpq that Qt's driver loaded (resolved at run time: the
// programs do not link libpq, and without the driver there is no such connection).
struct pg_conn;
using LibpqState = int (*)(const pg_conn *);
constexpr int kConnectionBad = 1;   // ConnStatusType's CONNECTION_BAD
constexpr int kTransactionIdle = 0; // PGTransactionStatusType's PQTRANS_IDLE

template <typename F = LibpqState> F libpqFunction(const char *name)
{
#ifdef _WIN32
    return reinterpret_cast<F>(QLibrary::resolve(QStringLiteral("libpq"), name));
#else
    return reinterpret_cast<F>(QLibrary::resolve(QStringLiteral("pq"), 5, name));
#endif
}

// PQstatus or PQtransactionStatus of the connection; none when libpq or the connection's handle is missing.
std::optional<int> libpqState(const QSqlDatabase &c, bool transaction)
{
    static const LibpqState status = libpqFunction("PQstatus");
    static const LibpqState transactionStatus = libpqFunction("PQtransactionStatus");
    const LibpqState f = transaction ? transactionStatus : status;
    if (!f || !c.driver()) return std::nullopt;
    const QVariant h = c.driver()->handle();
    // Qt 6 names the type as the compiler does (pg_conn*), Qt 5 as declared (PGconn*).
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return std::nullopt;
    const pg_conn *conn = *static_cast<pg_conn *const *>(h.constData());
    if (!conn) return std::nullopt;
    return f(conn);
}

// libpq writes what the server says outside a statement (a shutdown's FATAL as it ends the session) on
// standard error; the program says it in its own line when the next statement fails.
void silenceNotices(const QSqlDatabase &c)
{
    using Processor = void (*)(void *, const char *);
    using SetProcessor = Processor (*)(pg_conn *, Processor, void *);
    static const auto set = libpqFunction<SetProcessor>("PQsetNoticeProcessor");
    if (!set || !c.driver()) return;
    const QVariant h = c.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return;
    if (pg_conn *conn = *static_cast<pg_conn *const *>(h.constData()))
        set(
            conn, [](void *, const char *) {}, nullptr);
}

// The text libpq holds for a column of the row the query is on; none when the query's result is no libpq
// one (ODBC) or libpq is not reached. Qt's driver reads a timestamp as a date-time of the machine's zone,
// which loses a wall-clock time that zone skips (a daylight-saving change at midnight).
struct pg_result;
std::optional<QString> libpqText(const QSqlQuery &q, int column)
{
    using Value = const char *(*)(const pg_result *, int, int);
    using Count = int (*)(const pg_result *);
    using IsNull = int (*)(const pg_result *, int, int);
    static const auto getValue = libpqFunction<Value>("PQgetvalue");
    static const auto tuples = libpqFunction<Count>("PQntuples");
    static const auto isNull = libpqFunction<IsNull>("PQgetisnull");
    if (!getValue || !tuples || !isNull || !q.result()) return std::nullopt;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_result*") != 0 && qstrcmp(h.typeName(), "PGresult*") != 0))
        return std::nullopt;
    const pg_result *result = *static_cast<pg_result *const *>(h.constData());
    if (!result) return std::nullopt;
    // A forward-only query reads one row per result (libpq's single-row mode).
    const int rows = tuples(result);
    const int row = rows == 1 ? 0 : q.at();
    if (row < 0 || row >= rows) return std::nullopt;
    if (isNull(result, row, column)) return QString();
    return QString::fromUtf8(getValue(result, row, column));
}

bool isOdbc(const QSqlDatabase &c)
{
    return c.driverName() == QLatin1String("QODBC");
}

// The settings' statement_timeout travels in the connection's options (libpq's options='-c ...'), where the
// library finds it on the host's connection too, for its message.
int settingsStatementTimeout(const QSqlDatabase &c)
{
    // ODBC has no such options: the library reads the same settings the program opened it with.
    if (isOdbc(c)) {
        try {
            return config::DeploymentSettings::statementTimeoutMs();
        } catch (const config::SettingsError &) {
            return 0;
        }
    }
    static const QRegularExpression timeout(QStringLiteral("-c statement_timeout=(\\d+)"));
    const QRegularExpressionMatch m = timeout.match(c.connectOptions());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The server as messages name it: its address, or the ODBC data source's.
QString shownServer(const QSqlDatabase &c)
{
    if (isOdbc(c)) return odbcDisplay(c.databaseName());
    ServerAddress a;
    a.host = c.hostName();
    a.port = c.port() > 0 ? c.port() : 0;
    a.database = c.databaseName();
    a.user = c.userName();
    return a.display();
}

// Whether the connection went: closed by Qt's driver, broken to libpq, or ended by the server (a shutdown's
// or a terminated session's error arrives while libpq still calls the connection good).
bool lostConnection(const QSqlDatabase &c, const QString &text, const QString &code)
{
    if (!c.isOpen()) return true;
    if (const auto state = libpqState(c, false); state && *state == kConnectionBad) return true;
    // admin_shutdown, crash_shutdown, cannot_connect_now, database_dropped
    if (code.startsWith(QLatin1String("57P0"))) return true;
    for (const char *s :
         {"server closed the connection", "terminating connection", "no connection to the server",
          "could not receive data from server", "could not send data to server", "the database system is"})
        if (text.contains(QLatin1String(s), Qt::CaseInsensitive)) return true;
    return false;
}

bool lost(const QSqlDatabase &c, const QSqlError &e)
{
    return lostConnection(c, e.databaseText().isEmpty() ? e.text() : e.databaseText(), e.nativeErrorCode());
}

// A session's set-up that failed: the connection lost, in the same line as a statement's loss; else the
// server's reason.
QString sessionFault(const QSqlDatabase &c, const QString &message)
{
    if (lostConnection(c, message, QString()))
        return QStringLiteral("The connection to the PostgreSQL server %1 was lost%2")
            .arg(shownServer(c), message.isEmpty() ? QString() : QStringLiteral(": ") + message);
    return message.isEmpty() ? QStringLiteral("The PostgreSQL server %1 ended the session without a reason")
                                   .arg(shownServer(c))
                             : message;
}

// A numeric as the embedded database gives it back (Oracle's NUMBER, no trailing zeros): a whole number as an
// integer, one past 64 bits or of 10^15 and beyond with decimals as its exact decimal's text, any other as
// the double of the decimal.
QVariant numberFromStorage(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString) return value;
    const auto n = OracleNumber::fromText(value.toString().toStdString());
    if (!n) return value;
    if (n->isWhole()) {
        if (const auto i = n->toInt64()) return QVariant(qlonglong(*i));
        return QString::fromStdString(n->toString());
    }
    static const OracleNumber kDoubleWholeDigits = OracleNumber::fromInt(1000000000000000);
    if (n->abs().compare(kDoubleWholeDigits) >= 0) return QString::fromStdString(n->toString());
    return n->toDouble();
}

// Oracle's statements through the translator's PostgreSQL generator. Values travel as on the embedded
// database: Oracle's empty text is null, a date goes as its 'YYYY-MM-DD HH:MM:SS' text (which the server
// reads as the timestamp(0) it is compared with or stored in), and such a text comes back as a date (a date
// parameter selected as a value has no other type on the server).
class ServerStatements : public db::StatementTranslator
{
public:
    QStringList translate(const QString &oracleSql) const override { return oracle_.translate(oracleSql); }
    QStringList translate(const QString &oracleSql, const QStringList &dateParams) const override
    {
        return oracle_.translate(oracleSql, dateParams);
    }
    QVariant toStorage(const QVariant &value) const override { return oracle_.toStorage(value); }
    // Values come typed from the server: a text stays text whatever its shape (a date parameter is a
    // timestamp there), a date-time is a wall-clock DATE. Oracle has no date without a time of day: a
    // server's date is a DATE at midnight.
    QVariant fromStorage(const QVariant &value, Column column) const override
    {
        if (value.isNull()) return value;
        if (value.typeId() == QMetaType::QDate) return text::wallClock(value.toDate());
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime d = value.toDateTime();
            return text::wallClock(d.date(), d.time());
        }
        if (column == Column::Number) return numberFromStorage(value);
        return value;
    }
    // A timestamp as the server wrote it, 'YYYY-MM-DD HH:MM:SS' (Oracle's DATE keeps no fraction).
    QVariant value(const QSqlQuery &query, int column, Column kind) const override
    {
        if (kind == Column::Date)
            if (const std::optional<QString> text = libpqText(query, column); text && !text->isNull()) {
                const QDateTime d = dateTimeFromStorage(text->left(19));
                if (d.isValid()) return d;
            }
        return fromStorage(query.value(column), kind);
    }
    // A number, a date-time or anything else.
    std::vector<Column> resultColumns(const QSqlQuery &query) const override
    {
        const QSqlRecord record = query.record();
        std::vector<Column> columns(record.count(), Column::Expression);
        for (int c = 0; c < record.count(); ++c) {
            const int type = record.field(c).metaType().id();
            if (type == QMetaType::Double)
                columns[c] = Column::Number;
            else if (type == QMetaType::QDateTime)
                columns[c] = Column::Date;
        }
        return columns;
    }

    QString connectionFault(const QSqlDatabase &c, const QSqlError &e) const override
    {
        const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        if (lost(c, e)) {
            const QString why = firstLine(text);
            return QStringLiteral("The connection to the PostgreSQL server %1 was lost%2")
                .arg(shownServer(c), why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        }
        // query_canceled: the statement timeout's, unless someone cancelled it.
        // Through ODBC the driver's own code stands there; the server's text says it.
        const bool cancelled =
            e.nativeErrorCode() == QLatin1String("57014") ||
            (isOdbc(c) && text.contains(QLatin1String("canceling statement due to statement "
                                                      "timeout")));
        if (cancelled && !text.contains(QLatin1String("user request"), Qt::CaseInsensitive)) {
            const int ms = settingsStatementTimeout(c);
            if (ms > 0)
                return QStringLiteral(
                           "The statement exceeded the statement_timeout of %1 ms set in the "
                           "settings ([database] statement_timeout of korva.ini) and was cancelled")
                    .arg(ms);
            return QStringLiteral("The statement exceeded the server's statement_timeout and was cancelled");
        }
        return {};
    }
    bool connectionLost(const QSqlDatabase &c) const override
    {
        if (!c.isOpen()) return true;
        const auto state = libpqState(c, false);
        return state && *state == kConnectionBad;
    }
    bool beginSnapshot(const QSqlDatabase &c) const override
    {
        // ODBC: the driver's own transaction (autocommit off), whose first statement fixes its kind. A
        // connection of this program's is in autocommit until then.
        if (isOdbc(c)) {
            QSqlDatabase odbc = c;
            if (!odbc.transaction()) return false;
            QSqlQuery q(c);
            if (!q.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))) {
                odbc.rollback();
                const QString fault = connectionFault(c, q.lastError());
                throw db::DbError(fault.isEmpty() ? firstLine(q.lastError().databaseText()) : fault);
            }
            return true;
        }
        // Inside a transaction of the caller's the statements see what it sees; without libpq's word, too.
        const auto state = libpqState(c, true);
        if (!state || *state != kTransactionIdle) return false;
        QSqlQuery q(c);
        if (!q.exec(QStringLiteral("START TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))) {
            const QString fault = connectionFault(c, q.lastError());
            throw db::DbError(fault.isEmpty() ? firstLine(q.lastError().databaseText()) : fault);
        }
        return true;
    }
    void endSnapshot(const QSqlDatabase &c, bool commit) const override
    {
        // Read only: a commit that fails loses nothing, and a connection gone has nothing to end.
        if (!c.isOpen()) return;
        if (isOdbc(c)) {
            QSqlDatabase odbc = c;
            commit ? odbc.commit() : odbc.rollback();
            return;
        }
        QSqlQuery q(c);
        q.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }

private:
    OracleTranslator oracle_{OracleTranslator::Target::Postgres};
};

// A conninfo value as libpq reads it, quoted. Qt turns every ';' of the options into a blank, so a value may
// hold none.
QString conninfoValue(const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char(';')))
        throw db::DbError(QStringLiteral("The PostgreSQL parameter %1 cannot hold a semicolon").arg(key));
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return key + QStringLiteral("='") + v + QLatin1Char('\'');
}

[[noreturn]] void failOpen(QSqlDatabase &connection, const QString &connectionName, const QString &message)
{
    connection = QSqlDatabase();
    closeDatabase(connectionName);
    throw db::DbError(message);
}

QString firstLine(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype end = t.indexOf(QLatin1Char('\n'));
    QString line = (end < 0 ? t : t.left(end)).trimmed();
    for (const char *level : {"FATAL:", "ERROR:"})
        if (line.startsWith(QLatin1String(level))) line = line.mid(int(qstrlen(level))).trimmed();
    return line;
}

void execOn(QSqlDatabase &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(c);
    // The server prepares no SET or CREATE: those run as they are.
    const bool ok = values.isEmpty() ? q.exec(sql) : [&] {
        if (!q.prepare(sql)) return false;
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }();
    if (!ok) {
        const QSqlError e = q.lastError();
        throw db::DbError(firstLine(e.databaseText().isEmpty() ? e.text() : e.databaseText()));
    }
}

} // namespace

bool isServerAddress(const QString &name)
{
    return name.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

const QStringList &serverOptionNames()
{
    static const QStringList names = {QStringLiteral("sslmode"),
                                      QStringLiteral("sslrootcert"),
                                      QStringLiteral("sslcert"),
                                      QStringLiteral("sslkey"),
                                      QStringLiteral("sslcrl"),
                                      QStringLiteral("sslcrldir"),
                                      QStringLiteral("sslsni"),
                                      QStringLiteral("channel_binding"),
                                      QStringLiteral("gssencmode"),
                                      QStringLiteral("connect_timeout"),
                                      QStringLiteral("application_name"),
                                      QStringLiteral("passfile"),
                                      QStringLiteral("target_session_attrs"),
                                      QStringLiteral("keepalives"),
                                      QStringLiteral("keepalives_idle"),
                                      QStringLiteral("keepalives_interval"),
                                      QStringLiteral("keepalives_count")};
    return names;
}

QString ServerAddress::option(const QString &key) const
{
    for (const auto &[k, v] : options)
        if (k == key) return v;
    return QString();
}

QString ServerAddress::display() const
{
    QString s;
    if (!user.isEmpty()) s += user + QLatin1Char('@');
    s += host.isEmpty() ? QStringLiteral("localhost") : host;
    s += QLatin1Char(':') + QString::number(port > 0 ? port : 5432);
    s += QLatin1Char('/') + (database.isEmpty() ? (user.isEmpty() ? QString() : user) : database);
    return s;
}

ServerAddress parseServerAddress(const QString &uri)
{
    if (!isServerAddress(uri))
        throw db::DbError(QStringLiteral("A PostgreSQL server is named by a URI: %1").arg(uriForm()));
    // The scheme's letter case and its short form are libpq's too; QUrl reads the rest.
    const qsizetype rest = uri.indexOf(QLatin1String("://"));
    const QUrl url(QStringLiteral("postgresql") + uri.mid(rest), QUrl::StrictMode);
    // The user part is looked at before anything is said about the name: a password in it is never repeated.
    const QString authority =
        uri.mid(rest + 3).section(QLatin1Char('/'), 0, 0).section(QLatin1Char('?'), 0, 0);
    if (authority.contains(QLatin1Char('@')) &&
        authority.left(authority.lastIndexOf(QLatin1Char('@'))).contains(QLatin1Char(':')))
        throw db::DbError(QStringLiteral(
            "The PostgreSQL address carries a password, which is never given on the command line; it was not "
            "used. Put it in the secrets file (user_password) or in libpq's password file (PGPASSFILE, else "
            "~/.pgpass)"));
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
        if (kSecretOptions.contains(key.toLower()))
            throw db::DbError(
                QStringLiteral(
                    "The PostgreSQL address carries the secret %1, which is never given on the command "
                    "line; it was not used. Put the password in the secrets file (user_password) or "
                    "in libpq's password file (PGPASSFILE, else ~/.pgpass)")
                    .arg(key.toLower()));
    if (!url.isValid() || !url.fragment().isEmpty())
        throw db::DbError(QStringLiteral("The PostgreSQL address is no valid URI (%1)").arg(uriForm()));
    ServerAddress a;
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(0);
    a.user = url.userName(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    if (path.contains(QLatin1Char('/')))
        throw db::DbError(
            QStringLiteral("The PostgreSQL address names the database '%1', which holds a slash (%2)")
                .arg(path, uriForm()));
    a.database = path;
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString k = key.toLower();
        if (k == QLatin1String("host")) {
            a.host = value;
        } else if (k == QLatin1String("port")) {
            bool ok = false;
            a.port = value.toInt(&ok);
            if (!ok || a.port < 1 || a.port > 65535)
                throw db::DbError(
                    QStringLiteral("The PostgreSQL address's port '%1' is no port (1 to 65535)").arg(value));
        } else if (k == QLatin1String("dbname")) {
            a.database = value;
        } else if (k == QLatin1String("user")) {
            a.user = value;
        } else if (serverOptionNames().contains(k)) {
            if (k == QLatin1String("sslmode") && !kSslModes.contains(value))
                throw db::DbError(QStringLiteral("The PostgreSQL address's sslmode '%1' is none of %2")
                                      .arg(value, kSslModes.join(QStringLiteral(", "))));
            conninfoValue(k, value); // refuses what libpq could not be given
            a.options.append({k, value});
        } else {
            throw db::DbError(
                QStringLiteral("The PostgreSQL address's parameter '%1' is not taken here (only host, "
                               "port, dbname, user and %2)")
                    .arg(key, serverOptionNames().join(QStringLiteral(", "))));
        }
    }
    if (a.host.contains(QLatin1Char(',')))
        throw db::DbError(QStringLiteral("The PostgreSQL address names several hosts; name one"));
    return a;
}

QString serverConnectFault(const ServerAddress &a, const QString &libpqText)
{
    const QString t = libpqText;
    const QString where = a.display();
    const auto has = [&](const char *s) { return t.contains(QLatin1String(s), Qt::CaseInsensitive); };
    static const QRegularExpression database(QStringLiteral("database \"([^\"]*)\" does not exist"));
    static const QRegularExpression role(QStringLiteral("role \"([^\"]*)\" does not exist"));
    if (has("password authentication failed"))
        return QStringLiteral("The PostgreSQL server %1 refused the password of %2 (the secrets file's "
                              "user_password, else libpq's password file)")
            .arg(where, a.user.isEmpty() ? QStringLiteral("the user") : a.user);
    if (has("no password supplied"))
        return QStringLiteral(
                   "The PostgreSQL server %1 asks for a password and none was found: put it in the "
                   "secrets file (user_password) or in libpq's password file (PGPASSFILE, else ~/.pgpass)")
            .arg(where);
    if (const auto m = database.match(t); m.hasMatch())
        return QStringLiteral("The PostgreSQL server %1 has no database %2").arg(where, m.captured(1));
    if (const auto m = role.match(t); m.hasMatch())
        return QStringLiteral("The PostgreSQL server %1 has no role %2").arg(where, m.captured(1));
    if (has("does not support SSL") || has("SSL was required"))
        return QStringLiteral("The PostgreSQL server %1 does not offer TLS, which sslmode=%2 requires")
            .arg(where, a.option(QStringLiteral("sslmode")));
    if (has("no pg_hba.conf entry") && has("no encryption"))
        return QStringLiteral(
                   "The PostgreSQL server %1 accepts this connection only over TLS (sslmode=require "
                   "or verify-full)")
            .arg(where);
    if (has("no pg_hba.conf entry"))
        return QStringLiteral(
                   "The PostgreSQL server %1 does not let this user connect from here (its pg_hba.conf)")
            .arg(where);
    if (has("certificate") || has("SSL error"))
        return QStringLiteral("The PostgreSQL server %1's TLS certificate was refused: %2")
            .arg(where, firstLine(t));
    if (has("could not translate host name"))
        return QStringLiteral("The PostgreSQL server's name %1 is unknown").arg(a.host);
    if (has("timeout expired"))
        return QStringLiteral("The PostgreSQL server %1 did not answer in time").arg(where);
    if (has("Connection refused") || has("No such file or directory") || has("Is the server running"))
        return QStringLiteral("No PostgreSQL server answers at %1 (is it running, and does it accept "
                              "connections there?)")
            .arg(where);
    if (has("the database system is starting up") || has("shutting down"))
        return QStringLiteral("The PostgreSQL server %1 is starting or stopping; try again").arg(where);
    return QStringLiteral("Cannot connect to the PostgreSQL server %1: %2").arg(where, firstLine(t));
}

QSqlDatabase connectServer(const ServerAddress &a, const QString &connectionName,
                           const std::optional<QString> &password)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        throw db::DbError(QStringLiteral("Qt's PostgreSQL driver (QPSQL, Debian's libqt6sql6-psql) is not "
                                         "installed on this machine"));
    QStringList options;
    for (const auto &[key, value] : a.options)
        options << conninfoValue(key, value);
    if (a.option(QStringLiteral("connect_timeout")).isEmpty())
        options << QStringLiteral("connect_timeout=%1").arg(kConnectTimeoutSeconds);
    if (a.option(QStringLiteral("application_name")).isEmpty())
        options << QStringLiteral("application_name=korva");
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    c.setHostName(a.host);
    if (a.port > 0) c.setPort(a.port);
    c.setDatabaseName(a.database);
    c.setUserName(a.user);
    if (password && !password->isEmpty()) c.setPassword(*password);
    c.setConnectOptions(options.join(QLatin1Char(';')));
    if (!c.open()) {
        const QSqlError e = c.lastError();
        QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        // libpq does not repeat a password; should it ever, the line does not either.
        if (password && !password->isEmpty()) text.replace(*password, QStringLiteral("***"));
        failOpen(c, connectionName, serverConnectFault(a, text));
    }
    c.setPassword(QString()); // not kept in the process's connection registry
    silenceNotices(c);
    // Numbers as their exact decimal's text, not as doubles (NUMBER keeps 38 digits); QPSQL's connections
    // only (an ODBC one keeps doubles).
    c.setNumericalPrecisionPolicy(QSql::HighPrecision);
    setServerDefaults(c, connectionName);
    return c;
}

void setServerDefaults(QSqlDatabase &c, const QString &connectionName)
{
    try {
        // Text, dates and numbers as the program reads them, whatever the server's defaults.
        execOn(c, QStringLiteral("SET client_encoding = 'UTF8'"));
        // The server's notices (an object that already exists) are no messages of this program.
        execOn(c, QStringLiteral("SET client_min_messages = warning"));
        execOn(c, QStringLiteral("SET DateStyle = 'ISO, YMD'"));
        execOn(c, QStringLiteral("SET extra_float_digits = 1"));
        execOn(c, QStringLiteral("SET standard_conforming_strings = on"));
    } catch (const db::DbError &e) {
        failOpen(c, connectionName, sessionFault(c, e.message()));
    }
}

int statementTimeoutMs()
{
    try {
        return config::DeploymentSettings::statementTimeoutMs();
    } catch (const config::SettingsError &e) {
        throw db::DbError(QString::fromUtf8(e.what()));
    }
}

void startServerSession(QSqlDatabase &c, const QString &connectionName, const QString &shown,
                        const QString &user, Access access)
{
    try {
        QSqlQuery q(c);
        if (!q.exec(QStringLiteral("SELECT to_regclass('korva.schema_version') IS NOT NULL")) || !q.next())
            throw db::DbError(firstLine(q.lastError().databaseText()));
        if (!q.value(0).toBool())
            throw db::DbError(QStringLiteral("The database %1 holds no enterprise schema; korva-host "
                                             "--create-demo-db URI or --copy-db FILE URI puts one there")
                                  .arg(shown));
        if (!q.exec(QStringLiteral("SELECT version FROM korva.schema_version")) || !q.next())
            throw db::DbError(firstLine(q.lastError().databaseText()));
        if (const int version = q.value(0).toInt(); version != kServerSchemaVersion)
            throw db::DbError(
                version >= kOldestUpgradableServerSchema && version < kServerSchemaVersion
                    ? QStringLiteral("The database %1 has schema version %2; this program needs %3, which "
                                     "korva-host --upgrade-db URI run by the schema's owner brings it to")
                          .arg(shown)
                          .arg(version)
                          .arg(kServerSchemaVersion)
                    : QStringLiteral("The database %1 has schema version %2; this program needs %3")
                          .arg(shown)
                          .arg(version)
                          .arg(kServerSchemaVersion));
        q.finish();
        // The session: its user and, per connection, the host's hand-over rows (a temporary table, which no
        // other connection sees and which goes with this one).
        execOn(c, QStringLiteral("SELECT set_config('korva.usuario', ?, false)"), {user.toUpper()});
        execOn(c, QStringLiteral("CREATE TEMPORARY TABLE korva_session (id_session serial PRIMARY KEY, "
                                 "name varchar(4000) NOT NULL, c_value varchar(4000), n_value numeric)"));
        if (access == Access::ReadOnly)
            execOn(c, QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    } catch (const db::DbError &e) {
        failOpen(c, connectionName, sessionFault(c, e.message()));
    }
    db::setConnectionTranslator(connectionName, serverStatements());
}

QSqlDatabase openServerDatabase(const ServerAddress &a, const QString &connectionName, const QString &user,
                                Access access, const std::optional<QString> &password)
{
    ServerAddress withTimeout = a;
    if (const int timeout = statementTimeoutMs(); timeout > 0)
        withTimeout.options.append(
            {QStringLiteral("options"), QStringLiteral("-c statement_timeout=%1").arg(timeout)});
    QSqlDatabase c = connectServer(withTimeout, connectionName, password);
    startServerSession(c, connectionName, a.display(), user, access);
    return c;
}

QStringList serverPlan(const QSqlDatabase &c, const QString &positionalSql,
                       const std::optional<QVariantList> &values)
{
    // The statement's '?' as $1, $2, ... (none inside a quoted text, a quoted name or a comment).
    QString sql;
    int parameters = 0;
    for (qsizetype i = 0; i < positionalSql.size(); ++i) {
        const QChar ch = positionalSql[i];
        const auto through = [&](qsizetype end) {
            end = end < 0 ? positionalSql.size() : end;
            sql += positionalSql.mid(i, end - i);
            i = end - 1;
        };
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            through(positionalSql.indexOf(ch, i + 1) + 1); // a doubled quote is two quoted runs
        } else if (positionalSql.mid(i, 2) == QLatin1String("--")) {
            through(positionalSql.indexOf(QLatin1Char('\n'), i));
        } else if (positionalSql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = positionalSql.indexOf(QLatin1String("*/"), i + 2);
            through(end < 0 ? end : end + 2);
        } else if (ch == QLatin1Char('?')) {
            sql += QStringLiteral("$%1").arg(++parameters);
        } else {
            sql += ch;
        }
    }
    const auto run = [&c](const QString &statement, QStringList *rows = nullptr) {
        QSqlQuery q(c);
        if (!q.exec(statement)) {
            const QString fault = serverStatements()->connectionFault(c, q.lastError());
            throw db::DbError(fault.isEmpty() ? firstLine(q.lastError().databaseText()) : fault);
        }
        while (rows && q.next())
            *rows << q.value(0).toString();
    };
    QStringList arguments;
    if (values && values->size() == parameters) {
        for (const QVariant &v : *values) {
            QSqlField f(QString(), v.metaType());
            f.setValue(v);
            arguments << c.driver()->formatValue(f);
        }
    } else {
        // Without every value: the plan for any values, the parameters shown as $1, $2, ...
        arguments = QStringList(parameters, QStringLiteral("NULL"));
        run(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    }
    run(QStringLiteral("PREPARE korva_plan AS ") + sql);
    QStringList plan;
    try {
        run(QStringLiteral("EXPLAIN EXECUTE korva_plan") +
                (parameters ? QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')')
                            : QString()),
            &plan);
    } catch (...) {
        QSqlQuery(c).exec(QStringLiteral("DEALLOCATE korva_plan"));
        throw;
    }
    QSqlQuery(c).exec(QStringLiteral("DEALLOCATE korva_plan"));
    QSqlQuery(c).exec(QStringLiteral("RESET plan_cache_mode"));
    return plan;
}

db::TranslatorPtr serverStatements()
{
    static const db::TranslatorPtr shared = std::make_shared<ServerStatements>();
    return shared;
}

bool isServerConnection(const QSqlDatabase &connection)
{
    // QPSQL, or ODBC to a PostgreSQL server: the same server, the same statements.
    return connection.isValid() && connection.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

void registerServerDriver()
{
    db::setDriverTranslator(QStringLiteral("QPSQL"), serverStatements());
    db::Database::registerOpener(
        QStringLiteral("POSTGRESQL"), [](const db::Database &d, const QString &name) {
            ServerAddress a;
            const QString server = d.paramValue(QStringLiteral("SERVER NAME"));
            if (isServerAddress(server)) {
                a = parseServerAddress(server);
            } else {
                a.host = d.paramValue(QStringLiteral("HOST NAME"));
                a.port = d.paramValue(QStringLiteral("PORT")).toInt();
                a.database = d.paramValue(QStringLiteral("DATABASE NAME"));
                a.user = d.paramValue(QStringLiteral("USER NAME"));
                if (const QString mode = d.paramValue(QStringLiteral("SSLMODE")); !mode.isEmpty())
                    a.options.append({QStringLiteral("sslmode"), mode});
            }
            if (a.user.isEmpty()) a.user = d.paramValue(QStringLiteral("USER NAME"));
            const QString password = d.paramValue(QStringLiteral("PASSWORD"));
            return openServerDatabase(a, name, a.user, Access::ReadWrite,
                                      password.isEmpty() ? std::nullopt : std::optional<QString>(password));
        });
}

} // namespace enterprise
