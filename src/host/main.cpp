// korva-host: the stand-in for the enterprise system's main program. It opens the enterprise database (the
// embedded demo database by default, created on first run), registers its connection under a handle and
// drives the report library through its exports.
//
//   korva-host [--db PATH] [--user USER]
//   korva-host --create-demo-db PATH [--days N] [--head-per-day N] [--end-date YYYY-MM-DD] [--seed S]

#include "config/deploymentsettings.h"
#include "db/database.h"
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace
{

constexpr quint32 kHandle = 1;

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

int usage()
{
    say(QStringLiteral("usage: korva-host [--db PATH] [--user USER]\n"
                       "       korva-host --create-demo-db PATH [--days N] [--head-per-day N] "
                       "[--end-date YYYY-MM-DD] [--seed S]"));
    return 2;
}

QString defaultDatabasePath()
{
    const QString dir = qEnvironmentVariableIsSet("KORVA_DATA_DIR")
                            ? qEnvironmentVariable("KORVA_DATA_DIR")
                            : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                  QStringLiteral("/korva");
    return dir + QStringLiteral("/demo.db");
}

// The role password of the demo: the deployment's own, or a new random one kept in the secrets file.
QString demoRolePassword()
{
    if (auto existing = config::DeploymentSettings::rolePassword()) return *existing;
    const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 24; ++i)
        password += alphabet[QRandomGenerator::system()->bounded(alphabet.size())];
    config::DeploymentSettings::storeRolePassword(password);
    return password;
}

bool parseInt(const QString &text, qint64 min, qint64 *out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < min) return false;
    *out = v;
    return true;
}

int createDemo(const QString &path, const enterprise::DemoOptions &options)
{
    if (QFileInfo::exists(path)) {
        say(QStringLiteral("korva-host: %1 already exists; nothing was written").arg(path));
        return 1;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString connection = QStringLiteral("korva-host-create");
    try {
        enterprise::DemoOptions o = options;
        o.rolePassword = demoRolePassword();
        QSqlDatabase c = enterprise::createDatabase(path, connection, o.user);
        const auto summary = enterprise::generateDemoData(c, o);
        c = QSqlDatabase();
        enterprise::closeDatabase(connection);
        say(QStringLiteral("Demo database %1: %2 carcasses, %3 check weighings, %4 rows, %5 days up to %6")
                .arg(path)
                .arg(summary.carcasses)
                .arg(summary.checkWeighings)
                .arg(summary.rows)
                .arg(o.days)
                .arg(o.endDate.toString(Qt::ISODate)));
        return 0;
    } catch (const std::exception &e) {
        enterprise::closeDatabase(connection);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        say(QStringLiteral("korva-host: cannot create the demo database: %1")
                .arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Creating a database needs no windows, and so no display.
    bool createOnly = false;
    for (int i = 1; i < argc; ++i)
        createOnly = createOnly || qstrcmp(argv[i], "--create-demo-db") == 0;
    std::unique_ptr<QCoreApplication> app(createOnly ? new QCoreApplication(argc, argv)
                                                     : new QApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("korva-host"));
    const QStringList args = QCoreApplication::arguments().mid(1);

    QString createPath, dbPath, user = QStringLiteral("KORVA");
    enterprise::DemoOptions demo;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        qint64 n = 0;
        if (a == QLatin1String("--create-demo-db") && hasValue)
            createPath = args[++i];
        else if (a == QLatin1String("--db") && hasValue)
            dbPath = args[++i];
        else if (a == QLatin1String("--user") && hasValue)
            user = args[++i];
        else if (a == QLatin1String("--days") && hasValue && parseInt(args[++i], 1, &n))
            demo.days = static_cast<int>(n);
        else if (a == QLatin1String("--head-per-day") && hasValue && parseInt(args[++i], 1, &n))
            demo.headPerDay = static_cast<int>(n);
        else if (a == QLatin1String("--seed") && hasValue && parseInt(args[++i], 0, &n))
            demo.seed = static_cast<quint64>(n);
        else if (a == QLatin1String("--end-date") && hasValue) {
            demo.endDate = QDate::fromString(args[++i], Qt::ISODate);
            if (!demo.endDate.isValid()) {
                say(QStringLiteral("korva-host: --end-date needs a date YYYY-MM-DD, not '%1'").arg(args[i]));
                return 2;
            }
        } else {
            if (i < args.size() && a.startsWith(QLatin1String("--")))
                say(QStringLiteral("korva-host: invalid or incomplete option %1").arg(a));
            return usage();
        }
    }
    if (!createPath.isEmpty()) return createDemo(createPath, demo);

    if (dbPath.isEmpty()) {
        dbPath = defaultDatabasePath();
        if (!QFileInfo::exists(dbPath)) {
            say(QStringLiteral("Creating the demo database %1 ...").arg(dbPath));
            demo.user = user;
            if (const int rc = createDemo(dbPath, demo)) return rc;
        }
    }
    const QString connection = db::Database::connectionNameForHandle(kHandle);
    try {
        enterprise::openDatabase(dbPath, connection, user);
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    say(QStringLiteral("Database %1 open as %2 under handle %3.").arg(dbPath, user.toUpper()).arg(kHandle));
    say(QStringLiteral("The report library is not built yet: nothing more to show."));
    enterprise::closeDatabase(connection);
    return 0;
}
