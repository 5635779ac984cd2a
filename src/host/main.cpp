// korva-host: the stand-in for the enterprise system's main program. It opens the enterprise database (the
// embedded demo database by default, created on first run), registers its connection under a handle and
// drives the report library through its exports.
//
//   korva-host [--db PATH] [--user USER] [--language N] [--company N] [--library PATH] [--non-modal]
//   korva-host --create-demo-db PATH [--days N] [--head-per-day N] [--end-date YYYY-MM-DD] [--seed S]
//   korva-host --refresh-trend-sums --db PATH
//   korva-host --report --date YYYY-MM-DD [--line ID] [--layout synthetic|last|all] [--camara CODE]
//              [--order 0|1] [--pdf FILE] [--xlsx FILE] [--csv FILE] [--db PATH] [--user USER] ...
//   korva-host --report --layout trend --from YYYY-MM-DD --to YYYY-MM-DD [--line ID] [--camara CODE]
//              [--signals FILE] ...

#include "checkdb.h"
#include "cli/cli.h"
#include "config/deploymentsettings.h"
#include "db/database.h"
#include "db/sqltext.h"
#include "db/translator.h"
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/schema.h"
#include "enterprise/serverschema.h"
#include "enterprise/trendsums.h"
#include "files/newfile.h"
#include "frame/PesagemConferenciaCarcaca.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "text/dateformat.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace
{

constexpr quint32 kHandle = 1;
// The first day a report takes (the C header's KORVA_FIRST_DATE).
const QDate kFirstDate = QDate::fromString(QStringLiteral(KORVA_FIRST_DATE), Qt::ISODate);
// The files SQLite keeps beside a database: its write-ahead log, the log's index, the rollback journal.
const QStringList kCompanions = {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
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

// Creates the demo database at path. Runs that create the same path wait for each other (a lock beside it);
// the database is built under a temporary name and linked into place only when complete, never over a file
// that exists, so a killed or failed run leaves no file under the final name and deletes nothing it did not
// create. With reuseExisting, a database another run created meanwhile is taken as it is.
int createDemo(const QString &path, const enterprise::DemoOptions &options, bool reuseExisting = false)
{
    const QFileInfo target(path);
    if (target.isSymLink()) {
        say(QStringLiteral("korva-host: %1 is a symbolic link; nothing was written").arg(path));
        return 1;
    }
    // Only the default demo database's folder is made; a folder named on the command line must exist.
    if (!reuseExisting && !QFileInfo(target.absolutePath()).isDir()) {
        say(QStringLiteral("korva-host: the folder %1 does not exist; nothing was written")
                .arg(target.absolutePath()));
        return 1;
    }
    if (!QDir().mkpath(target.absolutePath())) {
        say(QStringLiteral("korva-host: cannot create the folder %1").arg(target.absolutePath()));
        return 1;
    }
    QLockFile lock(target.absoluteFilePath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // stale only when its process is gone
    if (!lock.lock()) {
        say(QStringLiteral("korva-host: cannot lock %1.lock; nothing was written").arg(path));
        return 1;
    }
    if (QFileInfo(target.absoluteFilePath()).exists()) {
        if (reuseExisting) return 0;
        say(QStringLiteral("korva-host: %1 already exists; nothing was written").arg(path));
        return 1;
    }
    // A log or lock file left by another database of this name would be applied to the new one.
    for (const QString &suffix : kCompanions) {
        const QString stale = target.absoluteFilePath() + suffix;
        if (!QFileInfo(stale).exists() && !QFileInfo(stale).isSymLink()) continue;
        if (reuseExisting) {
            // The default demo database: the leftover is kept aside, as an outdated database is.
            const QString aside = stale + QStringLiteral(".stale-%1").arg(QCoreApplication::applicationPid());
            if (QFile::rename(stale, aside)) {
                say(QStringLiteral("korva-host: %1 was left by an earlier database; it is kept as %2")
                        .arg(stale, aside));
                continue;
            }
        }
        say(QStringLiteral(
                "korva-host: %1 exists beside it, left by another database; move it away. Nothing was "
                "written")
                .arg(stale));
        return 1;
    }
    const QString partial = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".partial-%1").arg(QCoreApplication::applicationPid());
    const auto removePartial = [&] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(partial + suffix);
    };
    removePartial(); // left by an earlier run of this process id that was killed
    const QString connection = QStringLiteral("korva-host-create");
    enterprise::DemoOptions o = options;
    enterprise::DemoSummary summary;
    try {
        o.rolePassword = demoRolePassword();
        // Checked before anything is written: a password no connection can give would lock the database.
        if (const QString problem = enterprise::rolePasswordProblem(o.rolePassword); !problem.isEmpty())
            throw std::runtime_error(
                (problem + QStringLiteral(" (KORVA_ROLE_PASSWORD or the secrets file); nothing was written"))
                    .toStdString());
        QSqlDatabase c = enterprise::createDatabase(partial, connection, o.user);
        summary = enterprise::generateDemoData(c, o);
        enterprise::refreshTrendSums(c, report::sqlTendenciaSomasDia());
        c = QSqlDatabase();
        enterprise::closeDatabase(connection); // the last connection: the WAL goes into the file
    } catch (const std::exception &e) {
        enterprise::closeDatabase(connection);
        removePartial();
        say(QStringLiteral("korva-host: cannot create the demo database: %1")
                .arg(QString::fromUtf8(e.what())));
        return 1;
    }
    const files::NewFile placed = files::placeNew(partial, target.absoluteFilePath());
    if (placed.outcome != files::NewFile::Outcome::Done) {
        removePartial();
        if (placed.outcome == files::NewFile::Outcome::Exists && reuseExisting) return 0;
        say(QStringLiteral("korva-host: cannot put the demo database at %1: %2")
                .arg(path, placed.outcome == files::NewFile::Outcome::Exists
                               ? QString::fromLocal8Bit(std::strerror(EEXIST))
                               : placed.error));
        return 1;
    }
    removePartial();
    say(QStringLiteral("Demo database %1: %2 carcasses, %3 check weighings, %4 rows, %5 days up to %6")
            .arg(path)
            .arg(summary.carcasses)
            .arg(summary.checkWeighings)
            .arg(summary.rows)
            .arg(o.days)
            .arg(o.endDate.toString(Qt::ISODate)));
    return 0;
}

// The password of the login role on a server: the secrets file's user_password, else none (libpq then reads
// its own password file).
std::optional<QString> serverPassword()
{
    return config::DeploymentSettings::userPassword();
}

// The trend's per-day sums of a server's database computed by the server (a copy carries none over). Returns
// the days computed; throws with one line.
int refreshServerSums(const enterprise::ServerAddress &address)
{
    const QString connection = QStringLiteral("korva-host-server-sums");
    struct Close {
        QString name;
        ~Close() { enterprise::closeDatabase(name); }
    } close{connection};
    QSqlDatabase c = enterprise::openServerDatabase(address, connection, QStringLiteral("KORVA"),
                                                    enterprise::Access::ReadWrite, serverPassword());
    return enterprise::refreshTrendSums(c, report::sqlTendenciaSomasDia());
}

// Copies an embedded database file onto a server's database (which holds no enterprise schema yet).
int copyDatabase(const QString &file, const QString &uri)
{
    try {
        const enterprise::ServerAddress address = enterprise::parseServerAddress(uri);
        if (!QFileInfo(file).isFile()) {
            say(QStringLiteral("korva-host: the database file %1 does not exist; nothing was written")
                    .arg(file));
            return 1;
        }
        const enterprise::CopySummary summary = enterprise::copyToServer(file, address, serverPassword());
        say(QStringLiteral("Copied %1 onto %2: %3 rows in %4 tables")
                .arg(file, address.display())
                .arg(summary.rows)
                .arg(summary.tables.size()));
        try {
            const int days = refreshServerSums(address);
            say(QStringLiteral("Trend sums of %1: %2 days computed").arg(address.display()).arg(days));
        } catch (const std::exception &e) {
            say(QStringLiteral(
                    "korva-host: the copy is complete, but the trend's sums were not computed (the "
                    "trend reads the carcasses until korva-host --refresh-trend-sums --db URI "
                    "computes them): %1")
                    .arg(QString::fromUtf8(e.what())));
            return 1;
        }
        return 0;
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

// Brings a server's enterprise schema to this program's version.
int upgradeDatabase(const QString &uri)
{
    try {
        const enterprise::ServerAddress address = enterprise::parseServerAddress(uri);
        const int was = enterprise::upgradeServerSchema(address, serverPassword());
        say(was == enterprise::kServerSchemaVersion
                ? QStringLiteral("%1 has schema version %2 already; nothing was changed")
                      .arg(address.display())
                      .arg(was)
                : QStringLiteral("Brought %1 from schema version %2 to %3")
                      .arg(address.display())
                      .arg(was)
                      .arg(enterprise::kServerSchemaVersion));
        return 0;
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}

// The demo database on a server: made as an embedded one in a private temporary folder, then copied there
// (the same seed and end date give the same rows on both engines).
int createServerDemo(const QString &uri, const enterprise::DemoOptions &options)
{
    enterprise::ServerAddress address;
    try {
        address = enterprise::parseServerAddress(uri);
        // The server is asked first: a wrong address fails before the demo is generated.
        const QString probe = QStringLiteral("korva-host-probe");
        bool holdsSchema = false;
        {
            QSqlQuery q(enterprise::connectServer(address, probe, serverPassword()));
            holdsSchema = q.exec(QStringLiteral("SELECT to_regnamespace('korva') IS NOT NULL")) && q.next() &&
                          q.value(0).toBool();
        }
        enterprise::closeDatabase(probe);
        if (holdsSchema)
            throw std::runtime_error(
                QStringLiteral("The database %1 already holds an enterprise schema (korva); "
                               "nothing was written")
                    .arg(address.display())
                    .toStdString());
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        say(QStringLiteral("korva-host: cannot make a temporary folder: %1").arg(folder.errorString()));
        return 1;
    }
    const QString file = folder.filePath(QStringLiteral("demo.db"));
    const QString connection = QStringLiteral("korva-host-create");
    enterprise::DemoOptions o = options;
    enterprise::DemoSummary summary;
    try {
        o.rolePassword = demoRolePassword();
        if (const QString problem = enterprise::rolePasswordProblem(o.rolePassword); !problem.isEmpty())
            throw std::runtime_error(
                (problem + QStringLiteral(" (KORVA_ROLE_PASSWORD or the secrets file); nothing was written"))
                    .toStdString());
        QSqlDatabase c = enterprise::createDatabase(file, connection, o.user);
        summary = enterprise::generateDemoData(c, o);
        c = QSqlDatabase();
        enterprise::closeDatabase(connection);
        enterprise::copyToServer(file, address, serverPassword());
        refreshServerSums(address);
    } catch (const std::exception &e) {
        enterprise::closeDatabase(connection);
        say(QStringLiteral("korva-host: cannot create the demo database: %1")
                .arg(QString::fromUtf8(e.what())));
        return 1;
    }
    say(QStringLiteral("Demo database %1: %2 carcasses, %3 check weighings, %4 rows, %5 days up to %6")
            .arg(address.display())
            .arg(summary.carcasses)
            .arg(summary.checkWeighings)
            .arg(summary.rows)
            .arg(o.days)
            .arg(o.endDate.toString(Qt::ISODate)));
    return 0;
}

// Recomputes the trend's per-day sums of the days written since they were last computed (the night job; a
// file of an older schema is brought up to date first).
int refreshTrendSums(const QString &path, const QString &user)
{
    const QString connection = QStringLiteral("korva-host-refresh");
    int days = 0;
    try {
        QSqlDatabase c =
            enterprise::isServerAddress(path)
                ? enterprise::openServerDatabase(enterprise::parseServerAddress(path), connection, user,
                                                 enterprise::Access::ReadWrite, serverPassword())
                : enterprise::openDatabase(path, connection, user);
        days = enterprise::refreshTrendSums(c, report::sqlTendenciaSomasDia());
        c = QSqlDatabase();
        enterprise::closeDatabase(connection);
    } catch (const std::exception &e) {
        enterprise::closeDatabase(connection);
        say(QStringLiteral("korva-host: cannot refresh the trend sums of %1: %2")
                .arg(path, QString::fromUtf8(e.what())));
        return 1;
    }
    say(QStringLiteral("Trend sums of %1: %2 days recomputed").arg(path).arg(days));
    return 0;
}

struct Session {
    QString user;
    int language = 1;
    int company = 1;
    QString databasePath;
};

// A statement of the host's own that failed, in one line: the connection's fault as its translator words it
// (a server lost), else the first line of the database's text.
[[noreturn]] void hostStatementFailed(const QSqlDatabase &c, const QSqlError &e)
{
    if (const db::TranslatorPtr t = db::translatorFor(c))
        if (const QString fault = t->connectionFault(c, e); !fault.isEmpty())
            throw std::runtime_error(fault.toStdString());
    const QString line = db::firstLine(e.databaseText().isEmpty() ? e.text() : e.databaseText());
    throw std::runtime_error(
        (line.isEmpty() ? QStringLiteral("the database gave no reason") : line).toStdString());
}

// What the enterprise system does before it hands its connection over: the session's company and the
// session rows that the library reads (and deletes) in DBSync.
void prepareSession(const QString &connectionName, const Session &s)
{
    QSqlDatabase c = QSqlDatabase::database(connectionName, false);
    const bool server = enterprise::isServerConnection(c);
    QSqlQuery q(c);
    if (!q.prepare(server ? QStringLiteral("SELECT korva.pkg_korva_set_empresa(?)")
                          : QStringLiteral("SELECT korva_pkg_korva_set_empresa(?)")))
        hostStatementFailed(c, q.lastError());
    q.addBindValue(s.company);
    if (!q.exec()) hostStatementFailed(c, q.lastError());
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
        server ? QStringLiteral("INSERT INTO pg_temp.korva_session (name, c_value, n_value) VALUES (?, ?, ?)")
               : QStringLiteral(
                     "INSERT INTO \"korva.korva_session\" (name, c_value, n_value) VALUES (?, ?, ?)"));
    int order = 0;
    for (const auto &[key, value] : rows) {
        ins.addBindValue(QStringLiteral("*BDE*") + key);
        ins.addBindValue(value);
        ins.addBindValue(++order);
        if (!ins.exec()) hostStatementFailed(c, ins.lastError());
    }
}

bool isCompany(const QString &connectionName, int company)
{
    const QSqlDatabase c = QSqlDatabase::database(connectionName, false);
    QSqlQuery q(c);
    q.prepare(enterprise::isServerConnection(c)
                  ? QStringLiteral("SELECT 1 FROM korva_fis.empresa WHERE codigo_empresa = ?")
                  : QStringLiteral("SELECT 1 FROM \"korva_fis.empresa\" WHERE codigo_empresa = ?"));
    q.addBindValue(company);
    if (!q.exec()) hostStatementFailed(c, q.lastError());
    return q.next();
}

// A report run without windows: what the library writes and for which parameters.
struct BatchRun {
    bool enabled = false;
    QByteArray date, from, to, pdf, xlsx, csv, signals; // from, to and signals: the trend (layout 3)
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
            // This program's signals: a run stopped by one leaves no staged file behind.
            if (auto onSignals = reinterpret_cast<KorvaLimparArquivosEmSinaisFn>(
                    library.resolve("KorvaLimparArquivosEmSinais")))
                onSignals();
            if (!toFiles) {
                say(QStringLiteral("korva-host: %1 cannot run reports without windows").arg(libraryPath));
                rc = 1;
            } else {
                const auto cstr = [](const QByteArray &b) { return b.isEmpty() ? nullptr : b.constData(); };
                int32_t result = 1;
                if (batch.layout == KORVA_LAYOUT_TREND) {
                    auto trend = reinterpret_cast<KorvaTendenciaArquivosSinaisFn>(
                        library.resolve("KorvaTendenciaArquivosSinais"));
                    const KorvaTrendRequest request{
                        batch.from.constData(), batch.to.constData(), batch.line,     batch.camara,
                        cstr(batch.pdf),        cstr(batch.xlsx),     cstr(batch.csv)};
                    if (trend)
                        result = trend(&request, cstr(batch.signals));
                    else
                        say(QStringLiteral("korva-host: %1 cannot run the trend").arg(libraryPath));
                } else {
                    const KorvaReportRequest request{batch.date.constData(), batch.line,     batch.camara,
                                                     batch.layout,           batch.order,    cstr(batch.pdf),
                                                     cstr(batch.xlsx),       cstr(batch.csv)};
                    result = toFiles(&request);
                }
                if (result == 3) {
                    say(QStringLiteral("Não existem dados."));
                    rc = 3;
                } else if (!check(batch.layout == KORVA_LAYOUT_TREND ? "KorvaTendenciaArquivosSinais"
                                                                     : "KorvaRelatorioArquivos") ||
                           result != 0) {
                    rc = result == 2 ? 2 : 1; // check() said why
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
            // In the screen's top left corner, as a main program's window stands: the report form opens
            // centred on the screen and would otherwise hide it, its button included.
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                window.move(screen->availableGeometry().topLeft());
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
    // The file name the build gave it (PesagemConferenciaCarcaca.dll on Windows).
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" KORVA_LIBRARY_FILE);
}

// The options of every mode; each is checked in full before anything is done.
struct Options {
    enum class Mode {
        Window,
        CreateDemo,
        CopyDb,
        UpgradeDb,
        Report,
        RefreshSums,
        CheckDb
    } mode = Mode::Window;
    QString createPath, copyFile, copyTarget, upgradeTarget, dbPath, user = QStringLiteral("KORVA"),
                                                                     libraryPath;
    QString checkUser; // --check-db: the --user given, else empty (the settings' user)
    Session session;
    bool modal = true;
    enterprise::DemoOptions demo;
    BatchRun batch;
};

QCommandLineOption declared(QCommandLineParser &parser, const QString &name, const QString &valueName,
                            const QString &help)
{
    QCommandLineOption option(name, help, valueName);
    parser.addOption(option);
    return option;
}

QCommandLineOption declaredFlag(QCommandLineParser &parser, const QString &name, const QString &help)
{
    QCommandLineOption option(name, help);
    parser.addOption(option);
    return option;
}

// Every option of the program, declared on its parser.
struct OptionSet {
    explicit OptionSet(QCommandLineParser &p)
        : db(declared(
              p, QStringLiteral("db"), QStringLiteral("PATH|URI"),
              QStringLiteral("The enterprise database: a file (default: the demo database), a "
                             "PostgreSQL server, postgresql://user@host:port/database?sslmode=..., or "
                             "an ODBC data source, odbc:DSN=name or odbc:DRIVER={...};SERVER=..."))),
          user(declared(p, QStringLiteral("user"), QStringLiteral("USER"),
                        QStringLiteral("The session's user (default KORVA)."))),
          language(declared(p, QStringLiteral("language"), QStringLiteral("N"),
                            QStringLiteral("The session's language (1 to 3)."))),
          company(declared(p, QStringLiteral("company"), QStringLiteral("N"),
                           QStringLiteral("The session's company (default 1)."))),
          library(declared(p, QStringLiteral("library"), QStringLiteral("PATH"),
                           QStringLiteral("The report library (default: beside this program)."))),
          nonModal(declaredFlag(p, QStringLiteral("non-modal"),
                                QStringLiteral("Shows the report form beside the host's window."))),
          create(declared(
              p, QStringLiteral("create-demo-db"), QStringLiteral("PATH|URI"),
              QStringLiteral("Creates a demo database at PATH (which must not exist, in a folder that "
                             "does) or on the PostgreSQL server's database URI, and exits."))),
          copy(declared(
              p, QStringLiteral("copy-db"), QStringLiteral("FILE"),
              QStringLiteral("--copy-db FILE URI: copies the embedded database FILE onto the PostgreSQL "
                             "server's database URI (which holds no enterprise schema yet), and "
                             "exits."))),
          upgrade(declared(
              p, QStringLiteral("upgrade-db"), QStringLiteral("URI"),
              QStringLiteral("Brings the enterprise schema on the PostgreSQL server's database URI to this "
                             "program's version (run by the schema's owner), and exits."))),
          check(declaredFlag(p, QStringLiteral("check-db"),
                             QStringLiteral("Checks the database the programs would use (--db, else the "
                                            "deployment settings) one line at a time: driver, server, "
                                            "user, role, session package, the report's statements, the "
                                            "server's clock; exit 0 only when all pass."))),
          refresh(declaredFlag(p, QStringLiteral("refresh-trend-sums"),
                               QStringLiteral("Recomputes the trend's per-day sums of the days written since "
                                              "(the night job; needs --db) and exits."))),
          days(declared(p, QStringLiteral("days"), QStringLiteral("N"),
                        QStringLiteral("Demo: slaughter days (1 to 3660)."))),
          head(declared(p, QStringLiteral("head-per-day"), QStringLiteral("N"),
                        QStringLiteral("Demo: head of cattle per day (1 to 100000)."))),
          endDate(
              declared(p, QStringLiteral("end-date"), QStringLiteral("YYYY-MM-DD"),
                       QStringLiteral("Demo: the last slaughter day (default: today, up to now; a day given "
                                      "is complete, with its checks up to the end of the next day)."))),
          seed(declared(p, QStringLiteral("seed"), QStringLiteral("S"),
                        QStringLiteral("Demo: the random generator's seed."))),
          report(declaredFlag(p, QStringLiteral("report"),
                              QStringLiteral("Writes the report to files, without windows."))),
          date(declared(p, QStringLiteral("date"), QStringLiteral("YYYY-MM-DD"),
                        QStringLiteral("Report: the slaughter date."))),
          line(declared(p, QStringLiteral("line"), QStringLiteral("ID"),
                        QStringLiteral("Report: the production line's code (default: the line the form "
                                       "opens with, the first of the user's lines)."))),
          layout(declared(p, QStringLiteral("layout"), QStringLiteral("NAME"),
                          QStringLiteral("Report: synthetic (0, default), last (1) or all (2) weighings, or "
                                         "trend (3): the chill loss per day over --from to --to."))),
          from(declared(p, QStringLiteral("from"), QStringLiteral("YYYY-MM-DD"),
                        QStringLiteral("Trend: the first slaughter day."))),
          to(declared(p, QStringLiteral("to"), QStringLiteral("YYYY-MM-DD"),
                      QStringLiteral("Trend: the last slaughter day (at most %1 days after --from).")
                          .arg(KORVA_TREND_MAX_DAYS))),
          camara(declared(p, QStringLiteral("camara"), QStringLiteral("CODE"),
                          QStringLiteral("Report: one chamber's code (default: all chambers)."))),
          order(declared(p, QStringLiteral("order"), QStringLiteral("0|1"),
                         QStringLiteral("Report: the analytic layouts' order (default 0)."))),
          pdf(declared(p, QStringLiteral("pdf"), QStringLiteral("FILE"),
                       QStringLiteral("Report: the PDF to write."))),
          xlsx(declared(p, QStringLiteral("xlsx"), QStringLiteral("FILE"),
                        QStringLiteral("Report: the workbook to write."))),
          csv(declared(p, QStringLiteral("csv"), QStringLiteral("FILE"),
                       QStringLiteral("Report: the CSV file to write."))),
          signals(declared(p, QStringLiteral("signals"), QStringLiteral("FILE"),
                           QStringLiteral("Trend: a CSV of the chambers whose control signal reaches --to "
                                          "(a header row alone when none does).")))
    {
    }
    QCommandLineOption db, user, language, company, library, nonModal, create, copy, upgrade, check, refresh,
        days, head, endDate, seed, report, date, line, layout, from, to, camara, order, pdf, xlsx, csv,
        signals;
};

// The report's days as given (invalid: not given).
struct ReportDays {
    QDate date, from, to;
};

// Reads each option's value into the options, checking its form and range; the first problem's text, or
// empty.
QString readValues(const QCommandLineParser &parser, const OptionSet &opt, Options &o, ReportDays &days)
{
    QString error;
    const auto text = [&](const QCommandLineOption &option, QString *out) {
        if (!parser.isSet(option) || !error.isEmpty()) return;
        *out = parser.value(option);
        if (out->isEmpty()) error = QStringLiteral("--%1 needs a value").arg(option.names().constLast());
    };
    const auto whole = [&](const QCommandLineOption &option, qint64 min, qint64 max, auto *out) {
        if (!parser.isSet(option) || !error.isEmpty()) return;
        bool ok = false;
        const qint64 n = parser.value(option).toLongLong(&ok);
        if (!ok || n < min || n > max)
            error = QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'")
                        .arg(option.names().constLast())
                        .arg(min)
                        .arg(max)
                        .arg(parser.value(option));
        else
            *out = static_cast<std::remove_pointer_t<decltype(out)>>(n);
    };
    const auto day = [&](const QCommandLineOption &option, QDate *out) {
        if (!parser.isSet(option) || !error.isEmpty()) return;
        *out = text::isoDate(parser.value(option));
        if (!out->isValid())
            error = QStringLiteral("--%1 needs a date YYYY-MM-DD, not '%2'")
                        .arg(option.names().constLast(), parser.value(option));
    };
    text(opt.db, &o.dbPath);
    text(opt.user, &o.user);
    text(opt.library, &o.libraryPath);
    text(opt.create, &o.createPath);
    // The session's language is the user's choice among the message languages: refused in the one that is
    // always there.
    if (parser.isSet(opt.language) && error.isEmpty()) {
        bool ok = false;
        const qint64 n = parser.value(opt.language).toLongLong(&ok);
        if (!ok || n < 1 || n > 3)
            error = QStringLiteral("--language aceita 1 (português), 2 (espanhol) ou 3 (inglês), não '%1'")
                        .arg(parser.value(opt.language));
    }
    whole(opt.language, 1, 3, &o.session.language);
    whole(opt.company, 1, std::numeric_limits<int>::max(), &o.session.company);
    whole(opt.days, 1, 3660, &o.demo.days);
    whole(opt.head, 1, 100000, &o.demo.headPerDay);
    whole(opt.seed, 0, std::numeric_limits<qint64>::max(), &o.demo.seed);
    day(opt.endDate, &o.demo.endDate);
    // A demo of today holds nothing later than now; one of a given last day is complete (and reproducible).
    if (!parser.isSet(opt.endDate)) o.demo.madeAt = text::wallClockNow();
    day(opt.date, &days.date);
    day(opt.from, &days.from);
    day(opt.to, &days.to);
    // The report form's date edit holds no earlier date (30/12/1899 is its empty date).
    if (error.isEmpty() && days.date.isValid() && days.date < kFirstDate)
        error =
            QStringLiteral("--date must be from %1 to %2, not '%3'")
                .arg(QLatin1String(KORVA_FIRST_DATE), QLatin1String(KORVA_LAST_DATE), parser.value(opt.date));
    whole(opt.line, 1, std::numeric_limits<int>::max(), &o.batch.line);
    whole(opt.camara, 0, std::numeric_limits<int>::max(), &o.batch.camara);
    whole(opt.order, 0, 1, &o.batch.order);
    QString file;
    text(opt.pdf, &file), o.batch.pdf = file.toUtf8(), file.clear();
    text(opt.xlsx, &file), o.batch.xlsx = file.toUtf8(), file.clear();
    text(opt.csv, &file), o.batch.csv = file.toUtf8(), file.clear();
    text(opt.signals, &file), o.batch.signals = file.toUtf8();
    if (error.isEmpty() && parser.isSet(opt.layout)) {
        const QString v = parser.value(opt.layout).toLower();
        const QStringList names = {QStringLiteral("synthetic"), QStringLiteral("last"), QStringLiteral("all"),
                                   QStringLiteral("trend"),     QStringLiteral("0"),    QStringLiteral("1"),
                                   QStringLiteral("2"),         QStringLiteral("3")};
        if (names.contains(v))
            o.batch.layout = static_cast<int>(names.indexOf(v) % 4);
        else
            error =
                QStringLiteral("--layout takes synthetic, last, all, trend, 0, 1, 2 or 3, not '%1'").arg(v);
    }
    if (error.isEmpty() && o.demo.endDate.isValid() && o.demo.endDate.addDays(1 - o.demo.days).year() < 1)
        error = QStringLiteral("--days %1 before --end-date %2 reaches before the year 1")
                    .arg(o.demo.days)
                    .arg(o.demo.endDate.toString(Qt::ISODate));
    return error;
}

// The run without windows: which days its layout takes, and that it names a database and a file.
QString reportProblem(const QCommandLineParser &parser, const OptionSet &opt, const Options &o,
                      const ReportDays &days)
{
    if (o.batch.layout == KORVA_LAYOUT_TREND) {
        if (parser.isSet(opt.date)) return QStringLiteral("--layout trend takes --from and --to, not --date");
        if (!days.from.isValid() || !days.to.isValid())
            return QStringLiteral("--layout trend needs --from and --to YYYY-MM-DD");
        if (days.from > days.to)
            return QStringLiteral("--from %1 is after --to %2")
                .arg(days.from.toString(Qt::ISODate), days.to.toString(Qt::ISODate));
        if (days.from.daysTo(days.to) + 1 > KORVA_TREND_MAX_DAYS)
            return QStringLiteral("--from to --to spans %1 days; the trend takes at most %2")
                .arg(days.from.daysTo(days.to) + 1)
                .arg(KORVA_TREND_MAX_DAYS);
        if (days.from < kFirstDate)
            return QStringLiteral("--from must be from %1 to %2")
                .arg(QLatin1String(KORVA_FIRST_DATE), QLatin1String(KORVA_LAST_DATE));
    } else if (parser.isSet(opt.from) || parser.isSet(opt.to) || parser.isSet(opt.signals)) {
        return QStringLiteral("--from, --to and --signals belong to --layout trend");
    } else if (o.batch.date.isEmpty()) {
        return QStringLiteral("--report needs --date YYYY-MM-DD");
    }
    // A scheduled run that forgot its database must not publish the demo's made-up figures.
    if (o.dbPath.isEmpty())
        return QStringLiteral("--report needs --db PATH, the database to read (the demo database is "
                              "read only when named: --db %1)")
            .arg(defaultDatabasePath());
    if (o.batch.pdf.isEmpty() && o.batch.xlsx.isEmpty() && o.batch.csv.isEmpty() && o.batch.signals.isEmpty())
        return QStringLiteral("--report needs at least one of --pdf, --xlsx, --csv, --signals");
    return QString();
}

// Reads the command line into options; a non-negative result is the exit status (help, version or an error).
int readOptions(const QStringList &arguments, Options &o)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The stand-in for the enterprise system's main program: opens the enterprise database (the embedded "
        "demo "
        "database by default, created on first run), hands its connection to the report library and shows "
        "the "
        "carcass weighing check report.\n\n"
        "Modes:\n"
        "  korva-host [--db PATH] [--non-modal] ...          the report form in a window\n"
        "  korva-host --create-demo-db PATH [--days N] ...   a new demo database, no window\n"
        "  korva-host --refresh-trend-sums --db PATH         the trend's per-day sums brought up to date\n"
        "  korva-host --report --date YYYY-MM-DD --pdf FILE   the report written to files, no window;\n"
        "                                                     exit 0 written, 3 no data, 1 failed, 2 bad "
        "usage"));
    const OptionSet opt(parser);
    if (const int rc = cli::parse(parser, arguments); rc >= 0) return rc;
    // A value that is itself an option means the value was left out ("--user --report").
    for (const QString &name : parser.optionNames()) {
        const QString v = parser.value(name);
        if (v.startsWith(QLatin1String("--")))
            return cli::usageError(parser,
                                   QStringLiteral("--%1 needs a value, not the option %2").arg(name, v));
    }
    if (parser.isSet(opt.copy)) {
        if (parser.positionalArguments().size() != 1)
            return cli::usageError(parser, QStringLiteral("--copy-db FILE needs the server's URI after it"));
        o.copyFile = parser.value(opt.copy);
        o.copyTarget = parser.positionalArguments().first();
        if (!enterprise::isServerAddress(o.copyTarget))
            return cli::usageError(parser,
                                   QStringLiteral("--copy-db FILE URI copies onto a PostgreSQL server "
                                                  "(postgresql://...), not onto '%1'")
                                       .arg(o.copyTarget));
        if (parser.isSet(opt.create) || parser.isSet(opt.report) || parser.isSet(opt.db))
            return cli::usageError(parser, QStringLiteral("--copy-db is a run of its own"));
        o.mode = Options::Mode::CopyDb;
        return -1;
    }
    if (parser.isSet(opt.upgrade)) {
        o.upgradeTarget = parser.value(opt.upgrade);
        if (!enterprise::isServerAddress(o.upgradeTarget))
            return cli::usageError(parser, QStringLiteral("--upgrade-db URI upgrades a PostgreSQL server's "
                                                          "schema (postgresql://...), not '%1'; a database "
                                                          "file is upgraded when a writer opens it")
                                               .arg(o.upgradeTarget));
        if (parser.isSet(opt.create) || parser.isSet(opt.report) || parser.isSet(opt.db) ||
            !parser.positionalArguments().isEmpty())
            return cli::usageError(parser, QStringLiteral("--upgrade-db is a run of its own"));
        o.mode = Options::Mode::UpgradeDb;
        return -1;
    }
    if (!parser.positionalArguments().isEmpty())
        return cli::usageError(
            parser, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    ReportDays days;
    if (const QString error = readValues(parser, opt, o, days); !error.isEmpty())
        return cli::usageError(parser, error);

    o.modal = !parser.isSet(opt.nonModal);
    o.batch.enabled = parser.isSet(opt.report);
    o.batch.date = days.date.isValid() ? days.date.toString(Qt::ISODate).toUtf8() : QByteArray();
    o.batch.from = days.from.isValid() ? days.from.toString(Qt::ISODate).toUtf8() : QByteArray();
    o.batch.to = days.to.isValid() ? days.to.toString(Qt::ISODate).toUtf8() : QByteArray();
    if (parser.isSet(opt.create) && o.batch.enabled)
        return cli::usageError(parser, QStringLiteral("--create-demo-db and --report are separate runs"));
    if (parser.isSet(opt.create)) o.mode = Options::Mode::CreateDemo;
    if (parser.isSet(opt.check)) {
        if (parser.isSet(opt.create) || o.batch.enabled || parser.isSet(opt.refresh))
            return cli::usageError(parser, QStringLiteral("--check-db is a run of its own"));
        o.mode = Options::Mode::CheckDb;
        o.checkUser = parser.isSet(opt.user) ? o.user : QString();
        return -1;
    }
    if (parser.isSet(opt.refresh)) {
        if (parser.isSet(opt.create) || o.batch.enabled)
            return cli::usageError(parser, QStringLiteral("--refresh-trend-sums is a run of its own"));
        if (o.dbPath.isEmpty())
            return cli::usageError(parser, QStringLiteral("--refresh-trend-sums needs --db PATH"));
        if (enterprise::isOdbcAddress(o.dbPath))
            return cli::usageError(parser, QStringLiteral("--refresh-trend-sums keeps the sums of a database "
                                                          "file or a PostgreSQL server's database "
                                                          "(postgresql://...), not through ODBC"));
        o.mode = Options::Mode::RefreshSums;
    }
    if (o.batch.enabled) {
        o.mode = Options::Mode::Report;
        if (const QString problem = reportProblem(parser, opt, o, days); !problem.isEmpty())
            return cli::usageError(parser, problem);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef SIGXFSZ
    // A file-size limit (ulimit -f) fails the write that passes it with its reason ("File too large"), which
    // the message names with the file, instead of ending the program silently with its staging left.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QCoreApplication::setApplicationName(QStringLiteral("korva-host"));
    QCoreApplication::setApplicationVersion(cli::version());
    cli::prepareStandardStreams();
    cli::quietStartUpChatter();
    QStringList arguments;
    try {
        // Names of other bytes would reach the files as other names: refused, not changed.
        arguments = cli::arguments(argc, argv);
    } catch (const std::invalid_argument &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    Options o;
    if (const int rc = readOptions(arguments, o); rc >= 0) return rc;

    // Only the form needs a display; a report run without windows draws offscreen.
    if (o.mode == Options::Mode::Window && !cli::displayAvailable()) {
        say(QStringLiteral("korva-host: no display to show the report form on (DISPLAY is not set); "
                           "--report and --create-demo-db need none"));
        return 2;
    }
    if (o.mode == Options::Mode::Report) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app(
        o.mode == Options::Mode::CreateDemo || o.mode == Options::Mode::CopyDb ||
                o.mode == Options::Mode::UpgradeDb || o.mode == Options::Mode::RefreshSums ||
                o.mode == Options::Mode::CheckDb
            ? new QCoreApplication(argc, argv)
            : new QApplication(argc, argv));
    if (o.mode == Options::Mode::CopyDb) return copyDatabase(o.copyFile, o.copyTarget);
    if (o.mode == Options::Mode::UpgradeDb) return upgradeDatabase(o.upgradeTarget);
    if (o.mode == Options::Mode::CreateDemo) {
        if (enterprise::isServerAddress(o.createPath)) return createServerDemo(o.createPath, o.demo);
        if (enterprise::isOdbcAddress(o.createPath)) {
            say(QStringLiteral("korva-host: --create-demo-db makes a database file or one on a PostgreSQL "
                               "server (postgresql://...), not through ODBC; nothing was made"));
            return 2;
        }
        return createDemo(o.createPath, o.demo);
    }
    if (o.mode == Options::Mode::RefreshSums) return refreshTrendSums(o.dbPath, o.user);
    if (o.mode == Options::Mode::CheckDb) return checkDatabase(o.dbPath, o.checkUser);

    QString dbPath = o.dbPath;
    if (dbPath.isEmpty()) {
        dbPath = defaultDatabasePath();
        // The default demo database of a schema too old to bring up to date in place is set aside (kept) and
        // made anew.
        const int version = enterprise::storedSchemaVersion(dbPath);
        if (version > 0 && version < enterprise::kOldestUpgradableSchema) {
            const QString aside = dbPath + QStringLiteral(".schema-%1").arg(version);
            // QFile::rename never replaces a file; another run may have set it aside first. The companions
            // go first, so that the copy keeps its unwritten log and the new database never meets it.
            for (const QString &suffix : kCompanions)
                if (QFileInfo::exists(dbPath + suffix)) QFile::rename(dbPath + suffix, aside + suffix);
            if (!QFile::rename(dbPath, aside) && enterprise::storedSchemaVersion(dbPath) == version) {
                say(QStringLiteral("korva-host: the demo database %1 has the older schema version %2 and "
                                   "cannot be set aside as %3; move it away to have a new one made")
                        .arg(dbPath)
                        .arg(version)
                        .arg(aside));
                return 1;
            } else
                say(QStringLiteral("The demo database %1 had the older schema version %2; it is kept as %3.")
                        .arg(dbPath)
                        .arg(version)
                        .arg(aside));
        }
        if (!QFileInfo::exists(dbPath)) {
            say(QStringLiteral("Creating the demo database %1 ...").arg(dbPath));
            o.demo.user = o.user;
            if (const int rc = createDemo(dbPath, o.demo, true)) return rc;
        }
    }
    const QString connection = db::Database::connectionNameForHandle(kHandle);
    const bool odbc = enterprise::isOdbcAddress(dbPath);
    const bool server = odbc || enterprise::isServerAddress(dbPath);
    const enterprise::Access access =
        o.mode == Options::Mode::Report ? enterprise::Access::ReadOnly : enterprise::Access::ReadWrite;
    QString databaseName = QFileInfo(dbPath).absoluteFilePath();
    try {
        if (odbc) {
            const QString connectionString = enterprise::odbcConnectionString(dbPath);
            databaseName = enterprise::odbcDisplay(connectionString);
            enterprise::openOdbcDatabase(connectionString, connection, o.user, access, serverPassword());
        } else if (server) {
            const enterprise::ServerAddress address = enterprise::parseServerAddress(dbPath);
            databaseName = address.display();
            enterprise::openServerDatabase(address, connection, o.user, access, serverPassword());
        } else {
            enterprise::openDatabase(dbPath, connection, o.user, access);
        }
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    // Messages name a server by its address without anything secret.
    if (server) dbPath = databaseName;
    o.session.user = o.user;
    o.session.databasePath = databaseName;
    int rc = 0;
    try {
        if (!enterprise::isDatabaseUser(QSqlDatabase::database(connection, false), o.user)) {
            say(QStringLiteral("korva-host: %1 is no user of the database %2 (--user)").arg(o.user, dbPath));
            enterprise::closeDatabase(connection);
            return 2;
        }
        if (!isCompany(connection, o.session.company)) {
            say(QStringLiteral("korva-host: a empresa %1 não existe no banco de dados %2 (--company)")
                    .arg(o.session.company)
                    .arg(dbPath));
            enterprise::closeDatabase(connection);
            return 2;
        }
        prepareSession(connection, o.session);
        rc = runReport(o.libraryPath.isEmpty() ? defaultLibraryPath() : o.libraryPath, o.modal, o.batch);
    } catch (const std::exception &e) {
        say(QStringLiteral("korva-host: %1").arg(QString::fromUtf8(e.what())));
        rc = 1;
    }
    enterprise::closeDatabase(connection);
    return rc;
}
