// korva-host: the stand-in for the enterprise system's main program. It opens the enterprise database (the
// embedded demo database by default, created on first run), registers its connection under a handle and
// drives the report library through its exports.
//
//   korva-host [--db PATH] [--user USER] [--language N] [--company N] [--library PATH] [--non-modal]
//   korva-host --create-demo-db PATH [--days N] [--head-per-day N] [--end-date YYYY-MM-DD] [--seed S]
//   korva-host --report --date YYYY-MM-DD [--line ID] [--layout synthetic|last|all] [--camara CODE]
//              [--order 0|1] [--pdf FILE] [--xlsx FILE] [--csv FILE] [--db PATH] [--user USER] ...

#include "config/deploymentsettings.h"
#include "db/database.h"
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "frame/PesagemConferenciaCarcaca.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVBoxLayout>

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
    say(QStringLiteral(
        "usage: korva-host [--db PATH] [--user USER] [--language N] [--company N] [--library PATH] "
        "[--non-modal]\n"
        "       korva-host --create-demo-db PATH [--days N] [--head-per-day N] "
        "[--end-date YYYY-MM-DD] [--seed S]\n"
        "       korva-host --report --date YYYY-MM-DD [--line ID] [--layout synthetic|last|all] "
        "[--camara CODE] [--order 0|1]\n"
        "                  [--pdf FILE] [--xlsx FILE] [--csv FILE] [--db PATH] [--user USER] [--company N] "
        "[--language N]"));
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

struct Session {
    QString user;
    int language = 1;
    int company = 1;
    QString databasePath;
};

// What the enterprise system does before it hands its connection over: the session's company and the
// session rows that the library reads (and deletes) in DBSync.
void prepareSession(const QString &connectionName, const Session &s)
{
    QSqlDatabase c = QSqlDatabase::database(connectionName, false);
    QSqlQuery q(c);
    if (!q.prepare(QStringLiteral("SELECT korva_pkg_korva_set_empresa(?)")))
        throw std::runtime_error(q.lastError().text().toStdString());
    q.addBindValue(s.company);
    if (!q.exec()) throw std::runtime_error(q.lastError().databaseText().toStdString());
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("LANGUAGE"), QString::number(s.language)},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(s.company)},
        {QStringLiteral("USER NAME"), s.user.toUpper()},
        {QStringLiteral("SERVER NAME"), s.databasePath},
        {QStringLiteral("SQLQRYMODE"), QStringLiteral("SERVER")},
        {QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT")},
        {QStringLiteral("ENABLE BCD"), QStringLiteral("FALSE")},
        {QStringLiteral("BLOB SIZE"), QStringLiteral("8192")},
    };
    QSqlQuery ins(c);
    ins.prepare(
        QStringLiteral("INSERT INTO \"korva.korva_session\" (name, c_value, n_value) VALUES (?, ?, ?)"));
    int order = 0;
    for (const auto &[key, value] : rows) {
        ins.addBindValue(QStringLiteral("*BDE*") + key);
        ins.addBindValue(value);
        ins.addBindValue(++order);
        if (!ins.exec()) throw std::runtime_error(ins.lastError().databaseText().toStdString());
    }
}

// A report run without windows: what the library writes and for which parameters.
struct BatchRun {
    bool enabled = false;
    QByteArray date, pdf, xlsx, csv;
    double line = 0;
    double camara = 0;
    int layout = 0;
    int order = 0;
};

// Loads the library, hands the connection over, shows the report (or writes it, without windows) and lets the
// library go.
int runReport(const QString &libraryPath, bool modal, const BatchRun &batch = {})
{
    QLibrary library(libraryPath);
    if (!library.load()) {
        say(QStringLiteral("korva-host: cannot load %1: %2").arg(libraryPath, library.errorString()));
        return 1;
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(library.resolve("DBSync"));
    auto showReport =
        reinterpret_cast<ExFRPesagemConferenciaCarcacaFn>(library.resolve("Ex_F_RPesagemConferenciaCarcaca"));
    auto libExit = reinterpret_cast<LibExitFn>(library.resolve("LibExit"));
    auto lastError = reinterpret_cast<KorvaLastErrorFn>(library.resolve("KorvaLastError"));
    if (!dbSync || !showReport || !libExit || !lastError) {
        say(QStringLiteral("korva-host: %1 lacks the report exports").arg(libraryPath));
        return 1;
    }
    int rc = 0;
    auto check = [&](const char *call) {
        const QString error = QString::fromUtf8(lastError());
        if (error.isEmpty()) return true;
        say(QStringLiteral("korva-host: %1: %2").arg(QString::fromLatin1(call), error));
        if (!batch.enabled) QMessageBox::critical(nullptr, QStringLiteral("korva-host"), error);
        rc = 1;
        return false;
    };
    dbSync(0, kHandle, 0);
    if (check("DBSync")) {
        if (batch.enabled) {
            auto toFiles =
                reinterpret_cast<KorvaRelatorioArquivosFn>(library.resolve("KorvaRelatorioArquivos"));
            if (!toFiles) {
                say(QStringLiteral("korva-host: %1 cannot run reports without windows").arg(libraryPath));
                rc = 1;
            } else {
                const auto cstr = [](const QByteArray &b) { return b.isEmpty() ? nullptr : b.constData(); };
                const KorvaReportRequest request{batch.date.constData(), batch.line,     batch.camara,
                                                 batch.layout,           batch.order,    cstr(batch.pdf),
                                                 cstr(batch.xlsx),       cstr(batch.csv)};
                const int32_t result = toFiles(&request);
                if (result == 3) {
                    say(QStringLiteral("Não existem dados."));
                    rc = 3;
                } else if (!check("KorvaRelatorioArquivos") || result != 0) {
                    rc = 1; // check() said why
                }
            }
        } else if (modal) {
            showReport(0, 1);
            check("Ex_F_RPesagemConferenciaCarcaca");
        } else {
            // The host's own window keeps its event loop running while the report form lives beside it.
            QWidget window;
            window.setWindowTitle(QStringLiteral("korva-host"));
            auto *layout = new QVBoxLayout(&window);
            layout->addWidget(new QLabel(QStringLiteral("Sistema de gestão (demonstração)"), &window));
            auto *again = new QPushButton(QStringLiteral("Pesagem Conferência Carcaça"), &window);
            auto *quit = new QPushButton(QStringLiteral("Sair"), &window);
            layout->addWidget(again);
            layout->addWidget(quit);
            QObject::connect(again, &QPushButton::clicked, &window, [&] {
                showReport(0, 0);
                check("Ex_F_RPesagemConferenciaCarcaca");
            });
            QObject::connect(quit, &QPushButton::clicked, &window, &QWidget::close);
            window.show();
            showReport(0, 0);
            if (check("Ex_F_RPesagemConferenciaCarcaca")) QApplication::exec();
        }
    }
    libExit();
    check("LibExit");
    library.unload();
    return rc;
}

QString defaultLibraryPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libPesagemConferenciaCarcaca.so");
}

} // namespace

int main(int argc, char **argv)
{
    // Creating a database needs no windows, and so no display; a report run without windows draws offscreen.
    bool createOnly = false;
    bool reportOnly = false;
    for (int i = 1; i < argc; ++i) {
        createOnly = createOnly || qstrcmp(argv[i], "--create-demo-db") == 0;
        reportOnly = reportOnly || qstrcmp(argv[i], "--report") == 0;
    }
    if (reportOnly && !createOnly) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(createOnly ? new QCoreApplication(argc, argv)
                                                     : new QApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("korva-host"));
    const QStringList args = QCoreApplication::arguments().mid(1);

    QString createPath, dbPath, user = QStringLiteral("KORVA"), libraryPath;
    Session session;
    bool modal = true;
    enterprise::DemoOptions demo;
    BatchRun batch;
    const auto number = [](const QString &text, double *out) {
        bool ok = false;
        *out = text.toDouble(&ok);
        return ok;
    };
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
        else if (a == QLatin1String("--library") && hasValue)
            libraryPath = args[++i];
        else if (a == QLatin1String("--non-modal"))
            modal = false;
        else if (a == QLatin1String("--report"))
            batch.enabled = true;
        else if (a == QLatin1String("--date") && hasValue)
            batch.date = args[++i].toUtf8();
        else if (a == QLatin1String("--pdf") && hasValue)
            batch.pdf = args[++i].toUtf8();
        else if (a == QLatin1String("--xlsx") && hasValue)
            batch.xlsx = args[++i].toUtf8();
        else if (a == QLatin1String("--csv") && hasValue)
            batch.csv = args[++i].toUtf8();
        else if (a == QLatin1String("--line") && hasValue && number(args[++i], &batch.line))
            ;
        else if (a == QLatin1String("--camara") && hasValue && number(args[++i], &batch.camara))
            ;
        else if (a == QLatin1String("--order") && hasValue && parseInt(args[++i], 0, &n) && n <= 1)
            batch.order = static_cast<int>(n);
        else if (a == QLatin1String("--layout") && hasValue) {
            const QString v = args[++i].toLower();
            const QStringList names = {QStringLiteral("synthetic"), QStringLiteral("last"),
                                       QStringLiteral("all")};
            batch.layout = names.contains(v) ? static_cast<int>(names.indexOf(v)) : -1;
            if (batch.layout < 0 && parseInt(v, 0, &n) && n <= 2) batch.layout = static_cast<int>(n);
            if (batch.layout < 0) {
                say(QStringLiteral("korva-host: --layout takes synthetic, last, all, 0, 1 or 2, not '%1'")
                        .arg(v));
                return 2;
            }
        } else if (a == QLatin1String("--language") && hasValue && parseInt(args[++i], 0, &n))
            session.language = static_cast<int>(n);
        else if (a == QLatin1String("--company") && hasValue && parseInt(args[++i], 0, &n))
            session.company = static_cast<int>(n);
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
    if (batch.enabled && batch.date.isEmpty()) {
        say(QStringLiteral("korva-host: --report needs --date YYYY-MM-DD"));
        return 2;
    }
    if (batch.enabled && batch.pdf.isEmpty() && batch.xlsx.isEmpty() && batch.csv.isEmpty()) {
        say(QStringLiteral("korva-host: --report needs at least one of --pdf, --xlsx, --csv"));
        return 2;
    }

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
    session.user = user;
    session.databasePath = QFileInfo(dbPath).absoluteFilePath();
    int rc = 0;
    try {
        prepareSession(connection, session);
        rc = runReport(libraryPath.isEmpty() ? defaultLibraryPath() : libraryPath, modal, batch);
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        rc = 1;
    }
    enterprise::closeDatabase(connection);
    return rc;
}
