#include "enterprise/embeddeddatabase.h"

#include "db/database.h"
#include "db/dberror.h"
#include "enterprise/oracletranslator.h"
#include "enterprise/schema.h"
#include "enterprise/sessionfunctions.h"
#include "enterprise/trendsums.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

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

// Brings a database of an older version up to date in one transaction: from 2 the check weighings' index
// is made anew; from 3 (and 2) the trend's per-day sums and their triggers are added, listing no date (the
// trend reads the carcasses until korva-host --refresh-trend-sums fills them). No row is touched.
void upgradeFrom(QSqlDatabase &c, int version)
{
    exec(c, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (version == 2) {
            exec(c, QStringLiteral("DROP INDEX conferencia_registro"));
            exec(c, QString::fromLatin1(kCheckWeighingIndex));
        }
        for (const QString &s : trendSumsStatements())
            exec(c, s);
        exec(c, QStringLiteral("UPDATE \"korva.schema_version\" SET version = %1").arg(kSchemaVersion));
        exec(c, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

QString databaseUri(const QString &path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

int storedSchemaVersion(const QString &path)
{
    if (!QFileInfo(path).isFile()) return -1;
    sqlite3 *handle = nullptr;
    int version = -1;
    if (sqlite3_open_v2((databaseUri(path) + QStringLiteral("?mode=ro")).toUtf8().constData(), &handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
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

constexpr int kBusyTimeoutMs = 5000;

// Whether the file's header asks for a write-ahead log (its read and write versions are 2). Read through
// SQLite's own file layer, which keeps this process's locks on the file when it lets the file go.
bool headerAsksForLog(const QByteArray &file)
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return false;
    sqlite3_filename name = sqlite3_create_filename(file.constData(), (file + "-journal").constData(),
                                                    (file + "-wal").constData(), 0, nullptr);
    std::vector<std::max_align_t> storage(vfs->szOsFile / sizeof(std::max_align_t) + 1);
    auto *handle = reinterpret_cast<sqlite3_file *>(storage.data());
    bool log = false;
    int flags = 0;
    if (vfs->xOpen(vfs, name, handle, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) == SQLITE_OK) {
        unsigned char header[20] = {};
        if (handle->pMethods->xRead(handle, header, sizeof header, 0) == SQLITE_OK)
            log = header[18] == 2 || header[19] == 2;
    }
    if (handle->pMethods) handle->pMethods->xClose(handle);
    sqlite3_free_filename(name);
    return log;
}

#ifndef _WIN32
QString userName(uid_t uid)
{
    struct passwd entry {
    }, *found = nullptr;
    std::vector<char> buffer(4096);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("uid %1").arg(uid);
}
#endif

} // namespace

OpenMode databaseOpenMode(const QString &path, Access access)
{
    using Kind = OpenMode::Kind;
    if (access == Access::ReadWrite) return {Kind::ReadWrite, {}};
    // SQLite names the companions after the file a link leads to.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QByteArray name = QFile::encodeName(file);
    const auto size = [&](const char *suffix) -> qint64 {
        struct stat s {
        };
        return ::stat((name + suffix).constData(), &s) == 0 ? qint64(s.st_size) : -1;
    };
    // SQLite takes an empty log or journal for none.
    const qint64 log = size("-wal"), index = size("-shm"), journal = size("-journal");
    const QString folder = QFileInfo(file).absolutePath();
#ifndef _WIN32
    struct statvfs fileSystem {
    };
    if (::statvfs(name.constData(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY)) {
        // Nothing can change the file: as it stands is what was committed, unless a journal or log waits.
        if (log <= 0 && journal <= 0) return {Kind::AsItStands, {}};
        if (log > 0 && index < 0)
            return {
                Kind::Refused,
                QStringLiteral("Não é possível ler o banco de dados %1: o log %1-wal tem alterações que "
                               "ainda não estão no arquivo, e o índice do log, %1-shm, não pode ser criado "
                               "num sistema de arquivos somente leitura")
                    .arg(path)};
        return {Kind::ReadOnly, {}};
    }
#else
    Q_UNUSED(journal); // a journal is SQLite's to read; only a read-only file system needs it here
#endif
    // The companions SQLite's read-only open makes: it opens the log where the header asks for one or a log
    // is there, making the log and its index when they are missing (and leaving them when it closes).
    QStringList made;
#ifdef _WIN32
    const QByteArray vfsName = file.toUtf8(); // SQLite's Windows files take UTF-8 names
#else
    const QByteArray &vfsName = name;
#endif
    if (log > 0 || headerAsksForLog(vfsName)) {
        if (log < 0) made << file + QStringLiteral("-wal");
        if (index < 0) made << file + QStringLiteral("-shm");
    }
    if (made.isEmpty()) return {Kind::ReadOnly, {}};
    const QString what = made.join(QStringLiteral(" e "));
#ifdef _WIN32
    if (!QFileInfo(folder).isWritable())
#else
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0)
#endif
        return {
            Kind::Refused,
            QStringLiteral("Não é possível ler o banco de dados %1: ele mantém um log de escrita antecipada "
                           "(write-ahead log), lê-lo precisa de %2, e a pasta %3 não permite gravação a "
                           "esta execução; deixe a execução gravar em %3 ou dê ao banco de dados um journal "
                           "de reversão (PRAGMA journal_mode = DELETE)")
                .arg(path, what, folder)};
#ifndef _WIN32
    struct stat owner {
    };
    if (::stat(name.constData(), &owner) != 0) return {Kind::ReadOnly, {}}; // the open says why
    // As root SQLite gives the files it makes the database's owner and group; root, as the owner, uses any.
    const uid_t self = ::geteuid();
    if (self != 0 && self != owner.st_uid && owner.st_uid != 0)
        return {Kind::Refused,
                QStringLiteral("Leitura do banco de dados %1 recusada: ele mantém um log de escrita "
                               "antecipada (write-ahead log), e lê-lo deixaria %2 pertencendo a %3, que o "
                               "dono, %4, não poderia usar; execute como %4 ou dê ao banco de dados um "
                               "journal de reversão (PRAGMA journal_mode = DELETE)")
                    .arg(path, what, userName(self), userName(owner.st_uid))};
    if ((owner.st_mode & S_IWUSR) == 0)
        return {Kind::Refused,
                QStringLiteral("Leitura do banco de dados %1 recusada: ele mantém um log de escrita "
                               "antecipada (write-ahead log), e lê-lo deixaria %2 com o modo do arquivo, %3, "
                               "que nenhum gravador posterior poderia abrir; deixe o dono gravar o arquivo "
                               "ou dê ao banco de dados um journal de reversão (PRAGMA journal_mode = "
                               "DELETE)")
                    .arg(path, what)
                    .arg(owner.st_mode & 07777, 4, 8, QLatin1Char('0'))};
#endif
    return {Kind::ReadOnly, {}};
}

QSqlDatabase openDatabase(const QString &path, const QString &connectionName, const QString &user,
                          Access access)
{
    pinLocalTimeZone();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw db::DbError(QStringLiteral("The database file %1 does not exist").arg(path));
    if (!info.isFile() || !info.isReadable())
        throw db::DbError(QStringLiteral("The database file %1 cannot be read").arg(path));
    const OpenMode mode = databaseOpenMode(path, access);
    if (mode.kind == OpenMode::Kind::Refused) throw db::DbError(mode.refusal);
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_OPEN_URI").arg(kBusyTimeoutMs);
    if (mode.kind != OpenMode::Kind::ReadWrite) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    c.setDatabaseName(databaseUri(path) +
                      (mode.kind == OpenMode::Kind::AsItStands ? QStringLiteral("?immutable=1") : QString()));
    c.setConnectOptions(options);
    if (!c.open())
        failOpen(c, connectionName,
                 QStringLiteral("Cannot open the database file %1: %2").arg(path, c.lastError().text()));
    sqlite3 *handle = handleOf(c);
    if (!handle)
        failOpen(c, connectionName, QStringLiteral("The SQLite driver gives no handle for %1").arg(path));
    {
        // The first read: SQLite takes its locks, looks at the journal and the log here.
        QElapsedTimer waited;
        waited.start();
        int version = -1;
        int code = SQLITE_OK;
        QString error;
        sqlite3_stmt *statement = nullptr;
        code = sqlite3_prepare_v2(handle, "SELECT version FROM \"korva.schema_version\"", -1, &statement,
                                  nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW) version = sqlite3_column_int(statement, 0);
        }
        if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE) {
            code = sqlite3_extended_errcode(handle);
            error = QString::fromUtf8(sqlite3_errmsg(handle));
        } else {
            code = SQLITE_OK;
        }
        sqlite3_finalize(statement);
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            failOpen(c, connectionName,
                     QStringLiteral("O banco de dados %1 está bloqueado por outro programa (um gravador o "
                                    "mantém para a sua transação); esta execução esperou %2 s por ele. O "
                                    "arquivo não está danificado: execute de novo quando aquele programa "
                                    "terminar")
                         .arg(path, QString::number(double(waited.elapsed()) / 1000, 'f', 1)
                                        .replace(QLatin1Char('.'), QLatin1Char(','))));
        if (code == SQLITE_READONLY_ROLLBACK)
            failOpen(c, connectionName,
                     QStringLiteral("O banco de dados %1 tem uma transação que um gravador deixou inacabada "
                                    "(%1-journal); uma execução que só lê não pode desfazê-la. Abri-lo uma "
                                    "vez com acesso de gravação a desfaz: echo 'select 1 from dual' | "
                                    "korva-sql run --write %1")
                         .arg(path));
        if (code != SQLITE_OK && (code & 0xff) == SQLITE_CANTOPEN)
            failOpen(c, connectionName,
                     QStringLiteral("Não é possível abrir o arquivo do banco de dados %1: %2 (os arquivos "
                                    "%1-wal e %1-shm dele não podem ser abertos nem criados em %3)")
                         .arg(path, error, info.absolutePath()));
        if (version < 0)
            failOpen(c, connectionName,
                     QStringLiteral("The file %1 is no complete enterprise database (%2); a demo database is "
                                    "made anew with korva-host --create-demo-db PATH")
                         .arg(path, error.isEmpty() ? QStringLiteral("no schema version") : error));
        const bool upgradable = version >= kOldestUpgradableSchema && version < kSchemaVersion;
        if (upgradable && access == Access::ReadWrite) {
            try {
                upgradeFrom(c, version);
            } catch (const db::DbError &e) {
                failOpen(
                    c, connectionName,
                    QStringLiteral("The database %1 has schema version %2 and cannot be brought to version "
                                   "%3 in place: %4")
                        .arg(path)
                        .arg(version)
                        .arg(kSchemaVersion)
                        .arg(e.message()));
            }
        } else if (version != kSchemaVersion && !upgradable) {
            // A read-only run takes an older version as it is: the index of 2 lacks the weight and 3 keeps no
            // trend sums, which costs time only.
            failOpen(c, connectionName,
                     QStringLiteral("The database %1 has schema version %2; this program needs %3 (a demo "
                                    "database is made anew with korva-host --create-demo-db PATH)")
                         .arg(path)
                         .arg(version)
                         .arg(kSchemaVersion));
        }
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
    // The embedded database names its tables "schema.table"; a server has the schemas themselves.
    q.prepare(connection.driverName() != QLatin1String("QSQLITE")
                  ? QStringLiteral("SELECT 1 FROM korva.usuario WHERE usuario = ?")
                  : QStringLiteral("SELECT 1 FROM \"korva.usuario\" WHERE usuario = ?"));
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
