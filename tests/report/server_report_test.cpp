// The report on a PostgreSQL server (under tests/support/with-postgres.sh, else skipped): one snapshot for a
// report's statements, and the form's own connection when the server goes away and comes back.

#include "app/application.h"
#include "data/U_Datamodule_Library.h"
#include "db/database.h"
#include "db/query.h"
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/schema.h"
#include "enterprise/serverdatabase.h"
#include "enterprise/serverschema.h"
#include "errors/U_Erro.h"
#include "forms/C_Form5.h"
#include "forms/DateEdit.h"
#include "forms/U_Preview.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "report/reports.h"
#include "search/C_PesquisaGlobal5.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr quint32 kHandle = 0x52;

// A fresh database of the test cluster holding a small demo (eight days up to 01/12/2026), read by the login
// role korva, the demo's user.
class ServerReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("KORVA_TEST_PGHOST"))
            GTEST_SKIP() << "no test server: run under tests/support/with-postgres.sh";
        static int counter = 0;
        database_ = QStringLiteral("korva_report_%1").arg(++counter);
        {
            QSqlDatabase admin = superuser(QStringLiteral("postgres"), QStringLiteral("report-test-admin"));
            QSqlQuery q(admin);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(database_));
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE DATABASE %1").arg(database_)))
                << error(q).toStdString();
            ASSERT_TRUE(
                q.exec(QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = "
                                      "'korva') THEN CREATE ROLE korva LOGIN SUPERUSER; END IF; END$$")))
                << error(q).toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("report-test-admin"));
        const QString file = dir_.filePath(QStringLiteral("demo.db"));
        enterprise::DemoOptions o;
        o.endDate = QDate(2026, 12, 1);
        o.days = 8;
        o.headPerDay = 40;
        o.rolePassword = QStringLiteral("papel-da-demo");
        {
            QSqlDatabase c = enterprise::createDatabase(file, QStringLiteral("report-test-demo"), o.user);
            enterprise::generateDemoData(c, o);
        }
        enterprise::closeDatabase(QStringLiteral("report-test-demo"));
        enterprise::copyToServer(file, enterprise::parseServerAddress(uri()));
        writer_ = superuser(database_, QStringLiteral("report-test-writer"));
    }
    void TearDown() override
    {
        writer_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("report-test-writer"));
    }

    static QString error(const QSqlQuery &q) { return q.lastError().text(); }
    static QString host() { return qEnvironmentVariable("KORVA_TEST_PGHOST"); }
    static int port() { return qEnvironmentVariableIntValue("KORVA_TEST_PGPORT"); }
    QString uri() const
    {
        return QStringLiteral("postgresql://korva@/%1?host=%2&port=%3").arg(database_, host()).arg(port());
    }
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
    QString writerExec(const QString &sql)
    {
        QSqlQuery q(writer_);
        if (!q.exec(sql)) return QStringLiteral("error: ") + q.lastError().databaseText();
        return q.next() ? q.value(0).toString() : QString();
    }

    QTemporaryDir dir_;
    QString database_;
    QSqlDatabase writer_;
};

QString one(const QSqlDatabase &c, const QString &sql)
{
    QSqlQuery q(c);
    if (!q.exec(sql)) return QStringLiteral("error: ") + q.lastError().databaseText();
    return q.next() ? q.value(0).toString() : QString();
}

// The trend reads its range, then the days before it: a writer committing between the two statements does not
// reach the second, and the next report sees what it wrote.
TEST_F(ServerReportTest, ATrendReadsOneSnapshotWhateverAWriterCommitsMeanwhile)
{
    for (const bool odbc : {false, true}) {
        SCOPED_TRACE(odbc ? "through ODBC" : "through QPSQL");
        const QString name = db::Database::connectionNameForHandle(kHandle);
        QSqlDatabase c =
            odbc ? enterprise::openOdbcDatabase(
                       QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=korva")
                           .arg(host())
                           .arg(port())
                           .arg(database_),
                       name, QStringLiteral("KORVA"), enterprise::Access::ReadOnly)
                 : enterprise::openServerDatabase(enterprise::parseServerAddress(uri()), name,
                                                  QStringLiteral("KORVA"), enterprise::Access::ReadOnly);
        ASSERT_FALSE(one(c, QStringLiteral("SELECT korva.pkg_korva_set_empresa(1)"))
                         .startsWith(QLatin1String("error")));
        {
            db::Database data(QStringLiteral("Data_Base"));
            data.attach(kHandle);
            report::Reports reports;
            report::Parameters p;
            p.layout = report::kTrendLayout;
            p.from = QDate(2026, 11, 29);
            p.to = QDate(2026, 12, 1);
            p.line = reports.defaultLine();
            // The check weight of the days before the range, as the report read it.
            const auto history = [&] {
                EXPECT_TRUE(reports.open(p).has_value());
                db::Query *q = reports.Q_TendenciaHistorico;
                EXPECT_TRUE(q->isActive());
                double sum = 0;
                for (q->first(); !q->eof(); q->next())
                    sum += q->fieldByName(QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA")).asFloat();
                return sum;
            };
            const double before = history();
            ASSERT_GT(before, 0);
            bool wrote = false;
            const auto connection = QObject::connect(reports.Q_Tendencia, &db::Query::afterOpen, [&] {
                if (wrote) return;
                wrote = true;
                EXPECT_EQ(writerExec(QStringLiteral(
                              "UPDATE korva_pec.carcaca_pesagem_conferencia SET peso_conferencia "
                              "= peso_conferencia - 1 WHERE data_conferencia < '2026-11-28'")),
                          QString());
            });
            EXPECT_EQ(history(), before);
            EXPECT_TRUE(wrote);
            QObject::disconnect(connection);
            // The snapshot ended with the report: the connection is in no transaction, and the next report
            // sees the write.
            EXPECT_EQ(
                one(c, QStringLiteral("SELECT CASE WHEN now() = statement_timestamp() THEN 'none' END")),
                QStringLiteral("none"));
            EXPECT_LT(history(), before);
            // Inside a transaction of the caller's the report reads in it, and leaves it open (on QPSQL,
            // where libpq tells whether one is open).
            if (!odbc) {
                const QString xid =
                    QStringLiteral("SELECT virtualtransaction FROM pg_locks WHERE pid = pg_backend_pid() "
                                   "AND locktype = 'virtualxid'");
                ASSERT_EQ(one(c, QStringLiteral("START TRANSACTION")), QString());
                const QString inside = one(c, xid);
                EXPECT_LT(history(), before);
                EXPECT_EQ(one(c, xid), inside);
                EXPECT_EQ(one(c, QStringLiteral("ROLLBACK")), QString());
            }
        }
        c = QSqlDatabase();
        enterprise::closeDatabase(name);
    }
}

// The form on the library's own connection (the settings name the server): a lost connection comes to the
// exception dialog, and once the server answers again the next Visualiza reopens the connection with its
// session (user, hand-over table, role) and shows the report.
TEST_F(ServerReportTest, TheFormsOwnConnectionIsReopenedAfterTheServerWasLost)
{
    const QString config = dir_.filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    {
        QFile ini(config + QStringLiteral("/korva.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[database]\ndriver=POSTGRESQL\nserver_name=" + uri() + "\nuser_name=korva\n").toUtf8());
        QFile secrets(config + QStringLiteral("/secrets"));
        ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
        secrets.write("role_password=papel-da-demo\n");
        secrets.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    qputenv("KORVA_CONFIG_DIR", config.toUtf8());
    RecordingUiServices ui;
    enterprise::registerServerDriver();
    DataModule_Library = new TDataModule_Library();
    F_Erro = new TF_Erro();
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    app::Application::instance().setExceptionHandler([](std::exception_ptr e) {
        if (F_Erro) F_Erro->Translate(nullptr, e);
    });
    std::unique_ptr<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
    const auto cleanUp = qScopeGuard([&] {
        form.reset();
        app::Application::instance().setExceptionHandler({});
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
        delete F_Erro;
        F_Erro = nullptr;
        delete DataModule_Library;
        DataModule_Library = nullptr;
        qunsetenv("KORVA_CONFIG_DIR");
    });
    form->show();
    form->edtDataAbate->setDate(QDate(2026, 11, 28));
    // What Visualiza showed: the preview, or the exception dialog's text.
    const auto visualiza = [&] {
        QString shown;
        onNextModal([&](QWidget *w) {
            if (qobject_cast<TF_Preview *>(w))
                shown = QStringLiteral("preview");
            else if (w == F_Erro)
                shown = F_Erro->Memo1->toPlainText();
            w->close();
        });
        form->B_Visualiza->click();
        return shown;
    };
    const auto backend = [&] {
        return writerExec(
            QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = 'korva' AND "
                           "datname = '%1'")
                .arg(database_));
    };
    ASSERT_EQ(visualiza(), QStringLiteral("preview"));
    const QString first = backend();
    ASSERT_FALSE(first.isEmpty());

    // The session ended by the server: the dialog's database text (its look-up reopens the connection).
    ASSERT_EQ(writerExec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first)),
              QStringLiteral("true"));
    EXPECT_EQ(visualiza(), QStringLiteral("Sem conexão com o banco de dados."));
    EXPECT_EQ(visualiza(), QStringLiteral("preview"));
    EXPECT_NE(backend(), first);

    // The whole server stopped: the dialog shows the lost connection in one line; started again, the report.
    const QString ctl = qEnvironmentVariable("KORVA_TEST_PGCTL");
    ASSERT_FALSE(ctl.isEmpty());
    ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("stop")}), 0);
    const QString stopped = visualiza();
    EXPECT_TRUE(stopped.contains(QLatin1String("connection to the PostgreSQL server")) &&
                stopped.contains(QLatin1String("was lost")))
        << stopped.toStdString();
    EXPECT_FALSE(stopped.contains(QLatin1Char('\n'))) << stopped.toStdString();
    ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("start")}), 0);
    writer_.close();
    ASSERT_TRUE(writer_.open());
    EXPECT_EQ(visualiza(), QStringLiteral("preview"));
    // The new connection carries the session: the user, the hand-over table, the role.
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select user u, (select count(*) from korva.korva_session) n from dual"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("U")).asString(), QStringLiteral("KORVA"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 0);
    EXPECT_EQ(one(DataModule_Library->Database1->connection(),
                  QStringLiteral("SELECT current_setting('korva.papel', true)")),
              QStringLiteral("KORVA_USER"));
}

} // namespace
