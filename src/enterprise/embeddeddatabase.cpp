#include "enterprise/embeddeddatabase.h"

#include "db/database.h"
#include "db/dberror.h"
#include "enterprise/oracletranslator.h"
#include "enterprise/schema.h"
#include "enterprise/sessionfunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>
#include <sys/stat.h>

#include <ctime>

namespace enterprise
{

namespace
{

db::TranslatorPtr translator()
{
    static const db::TranslatorPtr shared = std::make_shared<OracleTranslator>();
    return shared;
}

sqlite3 *handleOf(const QSqlDatabase &c)
{
    const QVariant v = c.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

// Dates are stored as local date-times and read back as such, several per row. Without TZ the C library
// looks at the zone file again on every conversion; naming that file once makes it read it once.
void pinLocalTimeZone()
{
    static const bool pinned = [] {
        if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
            qputenv("TZ", ":/etc/localtime");
            tzset();
        }
        return true;
    }();
    Q_UNUSED(pinned);
}

// The caller's handle goes first, so that the connection is removed without Qt's "still in use" warning.
[[noreturn]] void failOpen(QSqlDatabase &connection, const QString &connectionName, const QString &message)
{
    connection = QSqlDatabase();
    closeDatabase(connectionName);
    throw db::DbError(message);
}

} // namespace

void exec(QSqlDatabase &connection, const QString &sql)
{
    QSqlQuery q(connection);
    if (!q.exec(sql))
        throw db::DbError(q.lastError().databaseText() + QStringLiteral("\nSQL: ") +
                          sql.section(QLatin1Char('\n'), 0, 0));
}

namespace
{

void upgradeFrom2(QSqlDatabase &c)
{
    exec(c, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        exec(c, QStringLiteral("DROP INDEX conferencia_registro"));
        exec(c, QString::fromLatin1(kCheckWeighingIndex));
        exec(c, QStringLiteral("UPDATE \"korva.schema_version\" SET version = %1").arg(kSchemaVersion));
        exec(c, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

int storedSchemaVersion(const QString &path)
{
    if (!QFileInfo(path).isFile()) return -1;
    sqlite3 *handle = nullptr;
    int version = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT version FROM \"korva.schema_version\"", -1, &statement,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return version;
}

namespace
{

// Whether a reader may take the file as it stands, without the log's shared index beside it: nobody can
// write the file (no write permission at all), or the index cannot be made in the folder and is not there
// (so no connection has the database open in WAL mode). Either way only when no log waits to be read.
// SQLite otherwise creates the -shm (and an empty -wal) with the file's own mode, which in a read-only
// folder fails and beside a mode-0444 file leaves read-only companions that later writers cannot open.
bool readAsItStands(const QString &path, const QFileInfo &info)
{
    struct stat log {
    };
    if (::stat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &log) == 0 && log.st_size > 0)
        return false;
    if ((info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)) == 0) return true;
    return !QFileInfo(info.absolutePath()).isWritable() && !QFileInfo::exists(path + QStringLiteral("-shm"));
}

} // namespace

QSqlDatabase openDatabase(const QString &path, const QString &connectionName, const QString &user,
                          Access access)
{
    pinLocalTimeZone();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw db::DbError(QStringLiteral("The database file %1 does not exist").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw db::DbError(QStringLiteral("The database file %1 cannot be read").arg(path));
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");
    if (access == Access::ReadOnly && readAsItStands(path, info)) {
        c.setDatabaseName(QString::fromLatin1(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded()) +
                          QStringLiteral("?immutable=1"));
        options += QStringLiteral(";QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    } else {
        c.setDatabaseName(path);
        if (access == Access::ReadOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    c.setConnectOptions(options);
    if (!c.open())
        failOpen(c, connectionName,
                 QStringLiteral("Cannot open the database file %1: %2").arg(path, c.lastError().text()));
    sqlite3 *handle = handleOf(c);
    if (!handle)
        failOpen(c, connectionName, QStringLiteral("The SQLite driver gives no handle for %1").arg(path));
    {
        QSqlQuery q(c);
        const bool read = q.exec(QStringLiteral("SELECT version FROM \"korva.schema_version\"")) && q.next();
        // A WAL database keeps its shared memory file beside it: a folder without write access cannot open
        // it.
        if (!read && !QFileInfo(info.absolutePath()).isWritable() &&
            !QFileInfo::exists(path + QStringLiteral("-shm")))
            failOpen(
                c, connectionName,
                QStringLiteral("Cannot open the database file %1: its folder %2 is not writable, and the "
                               "database needs to write its -shm file there (%3)")
                    .arg(path, info.absolutePath(), q.lastError().databaseText()));
        if (!read)
            failOpen(
                c, connectionName,
                QStringLiteral("The file %1 is no complete enterprise database (%2); a demo database is made "
                               "anew with korva-host --create-demo-db PATH")
                    .arg(path, q.lastError().databaseText().isEmpty() ? QStringLiteral("no schema version")
                                                                      : q.lastError().databaseText()));
        if (q.value(0).toInt() == 2) {
            // From 2: only an index changed; it is made anew in place, nothing else is touched.
            q.finish();
            try {
                upgradeFrom2(c);
            } catch (const db::DbError &e) {
                failOpen(
                    c, connectionName,
                    QStringLiteral("The database %1 has schema version 2 and cannot be brought to version "
                                   "%2 in place: %3")
                        .arg(path)
                        .arg(kSchemaVersion)
                        .arg(e.message()));
            }
        } else if (q.value(0).toInt() != kSchemaVersion)
            failOpen(c, connectionName,
                     QStringLiteral("The database %1 has schema version %2; this program needs %3 (a demo "
                                    "database is made anew with korva-host --create-demo-db PATH)")
                         .arg(path)
                         .arg(q.value(0).toInt())
                         .arg(kSchemaVersion));
    }
    try {
        exec(c, QStringLiteral("PRAGMA foreign_keys = ON"));
        // Oracle compares LIKE patterns with letter case.
        exec(c, QStringLiteral("PRAGMA case_sensitive_like = ON"));
        // The session hand-over of this connection: found before the file's table of the same name (kept
        // in older files, no longer written).
        exec(c, QStringLiteral("PRAGMA temp_store = MEMORY"));
        exec(c, QStringLiteral("CREATE TEMP TABLE \"korva.korva_session\" (id_session INTEGER PRIMARY KEY, "
                               "name TEXT NOT NULL, c_value TEXT, n_value REAL)"));
    } catch (const db::DbError &e) {
        failOpen(c, connectionName, e.message());
    }
    // A double-quoted name is always a name, as in Oracle (SQLite would take an unknown one for a text).
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int *>(nullptr));
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int *>(nullptr));
    try {
        registerSessionFunctions(handle, user);
    } catch (const db::DbError &e) {
        failOpen(c, connectionName, e.message());
    }
    db::setConnectionTranslator(connectionName, translator());
    return c;
}

bool isDatabaseUser(const QSqlDatabase &connection, const QString &user)
{
    QSqlQuery q(connection);
    q.prepare(QStringLiteral("SELECT 1 FROM \"korva.usuario\" WHERE usuario = ?"));
    q.addBindValue(user.toUpper());
    if (!q.exec()) throw db::DbError(q.lastError().databaseText());
    return q.next();
}

void closeDatabase(const QString &connectionName)
{
    {
        QSqlDatabase c = QSqlDatabase::database(connectionName, false);
        if (c.isValid()) c.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    db::setConnectionTranslator(connectionName, nullptr);
}

QString rolePasswordProblem(const QString &password)
{
    if (password.isEmpty()) return QStringLiteral("the role password is empty");
    for (QChar c : password)
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return QStringLiteral("the role password holds a double quote or a control character");
    return QString();
}

void setRolePassword(QSqlDatabase &connection, const QString &role, const QString &password)
{
    if (const QString problem = rolePasswordProblem(password); !problem.isEmpty()) throw db::DbError(problem);
    const QString salt = QString::number(QRandomGenerator::system()->generate64(), 16);
    QSqlQuery q(connection);
    q.prepare(QStringLiteral(
        "INSERT OR REPLACE INTO \"korva.papel\" (papel, senha_sal, senha_hash) VALUES (?, ?, ?)"));
    q.addBindValue(role.toUpper());
    q.addBindValue(salt);
    q.addBindValue(hashRolePassword(salt, password));
    if (!q.exec()) throw db::DbError(q.lastError().databaseText());
}

void registerEmbeddedDriver()
{
    pinLocalTimeZone();
    db::Database::registerOpener(QStringLiteral("EMBEDDED"), [](const db::Database &d, const QString &name) {
        return openDatabase(d.paramValue(QStringLiteral("SERVER NAME")), name,
                            d.paramValue(QStringLiteral("USER NAME")));
    });
}

} // namespace enterprise
