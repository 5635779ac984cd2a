/*
 * Tests the library's frame functions in process, against an embedded database that stands for the
 * host enterprise system. The fixture creates that database, the settings file and the environment
 * variables, starts the library, and undoes it all after the test. A test plays the host with SQL
 * on the host's connection and calls the library through the frame functions; the two meet at the
 * connection name derived from one handle. Modal forms block inside the call that shows them, so a
 * test registers what to do with the form beforehand through onNextModal. Settings are changed
 * between shutDown and startUp, and a test that shuts the library down starts it again before it
 * ends.
 */
#include "app/application.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_FuncoesBanco.h"
#include "db/dberror.h"
#include "db/query.h"
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "errors/U_Erro.h"
#include "forms/DateEdit.h"
#include "forms/RadioGroup.h"
#include "frame/Library.h"
#include "lang/localizer.h"
#include "modal.h"
#include "paymentslip/UDeDadosParaJSON.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "search/C_PesquisaGlobal.h"
#include "text/dateformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// The host's connection is registered under the name derived from this number, so DBSync finds it
// only when given the same number.
constexpr quint32 kHandle = 0x77;
// Goes both to the demo database and to the environment, so the after-connect steps succeed unless
// a test overrides the variable.
const QString kRolePassword = QStringLiteral("senha-do-papel");

// A host's embedded database with demo rows, the deployment settings pointing the library's own connections
// at it, and the library started as at load.
class FrameTest : public ::testing::Test
{
protected:
    // startUp comes last because the environment, the database and the settings file must be in
    // place before the library starts.
    void SetUp() override
    {
        qputenv("KORVA_CONFIG_DIR", dir_.path().toUtf8());
        qputenv("KORVA_ROLE_PASSWORD", kRolePassword.toUtf8());
        path_ = dir_.filePath(QStringLiteral("enterprise.db"));
        host_ = enterprise::createDatabase(path_, hostName(), QStringLiteral("KORVA"));
        enterprise::DemoOptions o;
        // A fixed end date keeps the demo rows independent of the day the tests run.
        o.endDate = QDate(2026, 12, 16);
        o.days = 1;
        o.headPerDay = 12;
        o.rolePassword = kRolePassword;
        enterprise::generateDemoData(host_, o);
        QFile ini(dir_.filePath(QStringLiteral("korva.ini")));
        // When this fails, SetUp returns before startUp; googletest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[database]\ndriver=EMBEDDED\nserver_name=%1\nuser_name=KORVA\n")
                      .arg(path_)
                      .toUtf8());
        ini.close();
        TDataModule_Library::setHostProgramDir(dir_.path());
        frame::startUp();
    }
    // The library shuts down first, while the host's database is still open for it.
    void TearDown() override
    {
        frame::shutDown();
        // Both clocks outlive a single test, so they are put back here. The clock set by the
        // three-hour test also refers to that test's locals, which are gone by now.
        frame::setLocalClock([] { return text::wallClockNow(); });
        enterprise::setServerClockFixed(QDateTime());
        // Qt wants no QSqlDatabase copy alive when a connection is removed, so the member is
        // emptied before the connection is closed by name.
        host_ = QSqlDatabase();
        enterprise::closeDatabase(hostName());
        qunsetenv("KORVA_CONFIG_DIR");
        qunsetenv("KORVA_ROLE_PASSWORD");
        TDataModule_Library::setHostProgramDir(QString());
    }
    static QString hostName() { return db::Database::connectionNameForHandle(kHandle); }
    // ASSERT_TRUE returns from this helper only: a failing statement marks the test as failed, but
    // the test runs on.
    void hostExec(const QString &sql)
    {
        QSqlQuery q(host_);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The asterisks are plain characters in a LIKE pattern and only the percent sign is a
    // wildcard, so the default counts the rows meant for DBSync, and "OTHER" counts just the
    // foreign row.
    int sessionRowsLeft(const char *like = "*BDE*%")
    {
        QSqlQuery q(host_);
        q.exec(QStringLiteral("select count(*) from \"korva.korva_session\" where name like '%1'")
                   .arg(QLatin1String(like)));
        q.next();
        return q.value(0).toInt();
    }

    RecordingUiServices ui_;
    // Removes its folder when the fixture is destroyed, which is after TearDown has closed the
    // database file inside it.
    QTemporaryDir dir_;
    QString path_;
    QSqlDatabase host_;
};

TEST_F(FrameTest, StartUpCreatesTheGlobalsHiddenAndLibExitFreesThem)
{
    ASSERT_NE(F_PesquisaGlobal, nullptr);
    EXPECT_FALSE(F_PesquisaGlobal->isVisible());
    EXPECT_NE(F_Erro, nullptr);
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(DataModule_Library->Database1->databaseName(), QStringLiteral("Data_Base"));
    // These values come from the design-time list, as no DBSync has replaced it yet.
    EXPECT_EQ(DataModule_Library->Database1->paramValue(QStringLiteral("DEFAULT COMPANY")),
              QStringLiteral("1"));
    EXPECT_EQ(DataModule_Library->Database1->paramValue(QStringLiteral("SQLPASSTHRU MODE")),
              QStringLiteral("SHARED AUTOCOMMIT"));
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    ASSERT_NE(ListaCamposTitulo, nullptr) << "the payment-slip map is built at load";
    EXPECT_EQ(ListaCamposConvenio->size(), 15u);
    frame::shutDown();
    // The globals must be null again, not merely freed, since a host may load, exit and start once
    // more in one process.
    EXPECT_EQ(ListaCamposTitulo, nullptr);
    EXPECT_EQ(ListaCamposConvenio, nullptr);
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_FALSE(app::Application::instance().hasExceptionHandler());
    frame::shutDown(); // a second call does nothing
    frame::startUp();
}

// One row for the session table: value is stored in c_value and order in n_value, which decides
// the sequence in which DBSync takes the rows.
struct Row {
    const char *name;
    const char *value; // nullptr: null
    double order;
};

// What the host leaves in the session table and what DBSync must make of it: params is the
// complete expected list, in order, and language the one active afterwards.
struct HandOverCase {
    const char *title;
    std::vector<Row> rows;
    QStringList params;
    int language;
};

TEST_F(FrameTest, DBSyncTakesTheSessionRowsOnce)
{
    // With LANGUAGE 2 at order 2 and LANGUAGE 3 at order 1, the list becomes LANGUAGE=3,
    // LANGUAGE=2 and language 3 is active. Empty, null or non-numeric text gives language 1, while
    // 4 passes as 4. The order of the cases matters too: the third has no LANGUAGE row and follows
    // one that ends in language 3, so it shows that DBSync goes back to 1 and keeps nothing from
    // the call before.
    const HandOverCase cases[] = {
        {"language and server name",
         {{"*BDE*LANGUAGE", "3", 1}, {"*BDE*SERVER NAME", "orcl", 2}},
         {QStringLiteral("LANGUAGE=3"), QStringLiteral("SERVER NAME=orcl")},
         3},
        {"duplicate keys keep their order, the first counts",
         {{"*BDE*LANGUAGE", "2", 2}, {"*BDE*LANGUAGE", "3", 1}},
         {QStringLiteral("LANGUAGE=3"), QStringLiteral("LANGUAGE=2")},
         3},
        {"the prefix twice in a name",
         {{"*BDE*USER*BDE* NAME", "KORVA", 1}},
         {QStringLiteral("USER NAME=KORVA")},
         1},
        {"no rows", {}, {}, 1},
        {"empty language", {{"*BDE*LANGUAGE", "", 1}}, {QStringLiteral("LANGUAGE=")}, 1},
        {"null value", {{"*BDE*LANGUAGE", nullptr, 1}}, {QStringLiteral("LANGUAGE=")}, 1},
        {"letters", {{"*BDE*LANGUAGE", "abc", 1}}, {QStringLiteral("LANGUAGE=abc")}, 1},
        {"a value that looks like a date-time stays as written",
         {{"*BDE*SERVER NAME", "2026-12-16 10:00:00", 1}},
         {QStringLiteral("SERVER NAME=2026-12-16 10:00:00")},
         1},
        {"outside 1 to 3 passes unchanged", {{"*BDE*language", "4", 1}}, {QStringLiteral("language=4")}, 4},
    };
    for (const HandOverCase &c : cases) {
        hostExec(QStringLiteral("delete from \"korva.korva_session\""));
        // Order 0 puts this row ahead of those of the case, yet without the prefix it must neither
        // enter the parameters nor be deleted.
        hostExec(QStringLiteral(
            "insert into \"korva.korva_session\" (name, c_value, n_value) values ('OTHER', 'x', 0)"));
        // Names and values are pasted into the statement as they are, so a new case must not
        // contain single quotes or markers such as %2.
        for (const Row &r : c.rows)
            hostExec(QStringLiteral(
                         "insert into \"korva.korva_session\" (name, c_value, n_value) values ('%1', %2, %3)")
                         .arg(QLatin1String(r.name))
                         .arg(r.value ? QStringLiteral("'%1'").arg(QLatin1String(r.value))
                                      : QStringLiteral("null"))
                         .arg(r.order));
        frame::DBSync(kHandle);
        EXPECT_EQ(DataModule_Library->Database1->params(), c.params) << c.title;
        EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), c.language) << c.title;
        // Attached means working on the host's session; a connection the library opens itself ends
        // up as Connected.
        EXPECT_EQ(DataModule_Library->Database1->state(), db::Database::State::Attached) << c.title;
        EXPECT_EQ(sessionRowsLeft(), 0) << c.title;
        EXPECT_EQ(sessionRowsLeft("OTHER"), 1) << c.title << ": rows of others stay";
    }
    EXPECT_TRUE(app::Application::instance().hasExceptionHandler());
}

TEST_F(FrameTest, AnUnknownHandleLeavesDBSyncWithAnError)
{
    // At this level the error is an exception; a host calling the DBSync export reads it as text
    // from KorvaLastError.
    EXPECT_THROW(frame::DBSync(0xBAD), db::DbError);
    EXPECT_EQ(DataModule_Library->Database1->state(), db::Database::State::NotConnected);
}

// A positive difference means the local clock is ahead of the server's.
struct ClockCase {
    const char *title;
    qint64 localMinusServerSecs;
    bool shown;
};

// A modal form that goes away by itself during its loop is not freed a second time.
TEST_F(FrameTest, AModalFormThatDeletesItselfIsFreedOnce)
{
    frame::DBSync(kHandle);
    for (bool deleteNow : {true, false}) {
        onNextModal([&](QWidget *w) {
            if (deleteNow) {
                // The form dies inside its own loop, before the showing call gets control back.
                delete w;
            } else {
                // With this attribute close() only schedules the deletion, so the form may still
                // exist when its loop ends.
                w->setAttribute(Qt::WA_DeleteOnClose);
                w->close();
            }
        });
        frame::Ex_F_RPesagemConferenciaCarcaca(true);
        // No event loop runs in the test body, and Qt would leave a scheduled deletion pending; it
        // is carried out here so that a second free would show.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(F_RPesagemConferenciaCarcaca.isNull());
    }
}

// Minimising the modal form hides it as the window system's doing: the form stays open, its loop runs on,
// and restoring it keeps what the user typed. Qt sends these spontaneous hide and show events from the
// window state change itself, so the offscreen platform shows what a window manager does.
TEST_F(FrameTest, TheModalFormOutlivesMinimisingAndKeepsItsInput)
{
    frame::DBSync(kHandle);
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(3);
    bool restoredInLoop = false;
    // Copied out of the form while it lives, because the form is freed by the time the modal call
    // returns.
    QDate dateAfterRestore;
    int layoutAfterRestore = -1;
    onNextModal([&](QWidget *w) {
        auto *form = qobject_cast<TF_RPesagemConferenciaCarcaca *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Pesagem Conferência Carcaça"))
            << "the derived form's title";
        EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
        form->edtDataAbate->setDate(QDate(2026, 12, 1));
        form->rgTipo->setItemIndex(2);
        form->showMinimized();
        // Fires from the form's own loop. Had minimising ended that loop, the form would be freed,
        // the timer dropped with it as its context object, and restoredInLoop would stay false.
        // The form pointer is captured by value since the callback's local is gone by then.
        QTimer::singleShot(0, form, [&, form] {
            restoredInLoop = true;
            form->showNormal();
            dateAfterRestore = form->edtDataAbate->Date();
            layoutAfterRestore = form->rgTipo->ItemIndex();
            form->close();
        });
    });
    frame::Ex_F_RPesagemConferenciaCarcaca(true);
    EXPECT_TRUE(restoredInLoop) << "minimising ended the form's loop";
    EXPECT_EQ(dateAfterRestore, QDate(2026, 12, 1));
    EXPECT_EQ(layoutAfterRestore, 2);
    EXPECT_TRUE(F_RPesagemConferenciaCarcaca.isNull());
}

TEST_F(FrameTest, ModalReportRefusedWhenTheClocksAreMoreThanThreeHoursApart)
{
    frame::DBSync(kHandle);
    const QDateTime server(QDate(2026, 12, 16), QTime(12, 0));
    enterprise::setServerClockFixed(server);
    // The limit itself still passes in both directions: 10800 seconds apart is accepted, 10801 is
    // refused.
    const ClockCase cases[] = {
        {"three hours ahead passes", 3 * 3600, true},
        {"three hours and a second ahead", 3 * 3600 + 1, false},
        {"three hours behind passes", -3 * 3600, true},
        {"three hours and a second behind", -3 * 3600 - 1, false},
    };
    for (const ClockCase &c : cases) {
        frame::setLocalClock([&] { return server.addSecs(c.localMinusServerSecs); });
        // Each case counts only its own message boxes.
        ui_.messages.clear();
        bool wasShown = false;
        if (c.shown)
            onNextModal([&](QWidget *w) {
                // Makes sure the modal window is the report form and not some other dialog.
                wasShown = w == F_RPesagemConferenciaCarcaca.data();
                w->close();
            });
        frame::Ex_F_RPesagemConferenciaCarcaca(true);
        EXPECT_EQ(wasShown, c.shown) << c.title;
        EXPECT_TRUE(F_RPesagemConferenciaCarcaca.isNull()) << c.title << ": the form is freed";
        if (c.shown) {
            EXPECT_TRUE(ui_.messages.empty()) << c.title;
        } else {
            ASSERT_EQ(ui_.messages.size(), 1u) << c.title;
            EXPECT_EQ(ui_.messages[0].text,
                      QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            EXPECT_EQ(ui_.messages[0].icon, app::MsgIcon::Warning);
        }
    }
}

TEST_F(FrameTest, NonModalReportIgnoresTheClocksAndOutlivesTheCall)
{
    frame::DBSync(kHandle);
    enterprise::setServerClockFixed(text::wallClock(QDate(2026, 12, 16), QTime(12, 0)));
    // A full day apart, far beyond the three hours at which the modal call refuses.
    frame::setLocalClock([] { return text::wallClock(QDate(2026, 12, 17), QTime(12, 0)); });
    frame::Ex_F_RPesagemConferenciaCarcaca(false);
    ASSERT_FALSE(F_RPesagemConferenciaCarcaca.isNull());
    EXPECT_TRUE(F_RPesagemConferenciaCarcaca->isVisible());
    // Otherwise Qt could end the host's application when this form is the last window to close.
    EXPECT_FALSE(F_RPesagemConferenciaCarcaca->testAttribute(Qt::WA_QuitOnClose));
    F_RPesagemConferenciaCarcaca->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(F_RPesagemConferenciaCarcaca.isNull());
    // A second one lives until LibExit.
    frame::Ex_F_RPesagemConferenciaCarcaca(false);
    // Follows the object itself, so the check after shutDown does not depend on the global pointer
    // having been reset.
    QPointer<TF_RPesagemConferenciaCarcaca> second = F_RPesagemConferenciaCarcaca;
    frame::shutDown();
    EXPECT_TRUE(second.isNull());
    frame::startUp();
}

TEST_F(FrameTest, OwnConnectionRunsTheAfterConnectSteps)
{
    // No DBSync came before, so this query makes the library open its own connection and run the
    // after-connect steps, which set the company.
    EXPECT_EQ(EmpresaAtual().toInt(), 1) << "DEFAULT COMPANY of the design-time list";
    EXPECT_EQ(DataModule_Library->Database1->state(), db::Database::State::Connected);

    struct CompanyCase {
        const char *line; // nullptr: no DEFAULT COMPANY line
        int company;      // -1: the step fails
    };
    // A missing line or text that is no number falls back to company 1. The last case shows that
    // the key is matched without regard to case and that "2,5" is read as the number 2.5, which
    // the step rejects.
    const CompanyCase cases[] = {
        {nullptr, 1}, {"DEFAULT COMPANY=2", 2}, {"DEFAULT COMPANY=x", 1}, {"default company=2,5", -1}};
    for (const CompanyCase &c : cases) {
        db::Database *d = DataModule_Library->Database1;
        // The steps run only on connecting, so the connection is closed to let the next query open
        // it with the new parameters.
        d->close();
        QStringList params = TDataModule_Library::designTimeParams();
        // Relies on DEFAULT COMPANY being the last design-time line; a line added after it would
        // be removed in its place.
        params.removeLast(); // DEFAULT COMPANY=1
        if (c.line) params << QString::fromLatin1(c.line);
        d->setParams(params);
        if (c.company < 0) {
            try {
                EmpresaAtual();
                ADD_FAILURE() << c.line;
            } catch (const db::DbError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("2.5"))) << e.what();
            }
        } else {
            EXPECT_EQ(EmpresaAtual().toInt(), c.company) << (c.line ? c.line : "none");
        }
    }
}

TEST_F(FrameTest, WrongRolePasswordFailsTheConnectingQueryAndDBSyncNeverRunsTheSteps)
{
    // Set after startUp and still effective, because the password is read when the connection is
    // made.
    qputenv("KORVA_ROLE_PASSWORD", "errada");
    try {
        DataHoraServidor();
        ADD_FAILURE();
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-01979"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("errada"))) << "the password is never shown";
    }
    // The connection itself stays open although the step after it failed.
    EXPECT_EQ(DataModule_Library->Database1->state(), db::Database::State::Connected);

    qputenv("KORVA_ROLE_PASSWORD", "ab\"; drop table x; --");
    // Closed so that the next query connects again and reaches the password step.
    DataModule_Library->Database1->close();
    EXPECT_THROW(DataHoraServidor(), db::DbError) << "a password that would leave its quotes is refused";

    // The unusable password is still set. DBSync succeeds all the same and company 2 survives,
    // where the after-connect steps would have failed or set company 1.
    hostExec(QStringLiteral("select korva_pkg_korva_set_empresa(2)"));
    frame::DBSync(kHandle); // the host's session as the host left it
    EXPECT_EQ(EmpresaAtual().toInt(), 2);
}

TEST_F(FrameTest, SharedDatabaseHelpers)
{
    frame::DBSync(kHandle);
    enterprise::setServerClockFixed(text::wallClock(QDate(2026, 12, 16), QTime(23, 59, 59)));
    EXPECT_EQ(DataHoraServidor(), text::wallClock(QDate(2026, 12, 16), QTime(23, 59, 59)));

    // On the library's own connection this would be 1, from DEFAULT COMPANY; on the host's session
    // nothing sets it until the host does.
    EXPECT_EQ(EmpresaAtual().toInt(), 0) << "no company made current on the host's session";
    EXPECT_EQ(EmpresaAtual().typeId(), QMetaType::Int);
    hostExec(QStringLiteral("select korva_pkg_korva_set_empresa(1)"));
    EXPECT_EQ(EmpresaAtual().toInt(), 1);

    EXPECT_EQ(NomeEmpresa(1), QStringLiteral("FRIGORíFICO KORVA LTDA"));
    EXPECT_EQ(NomeEmpresa(99), QString());
    const QImage logo = LogotipoEmpresa();
    EXPECT_EQ(logo.size(), QSize(240, 80));
    hostExec(
        QStringLiteral("update \"korva_fis.empresa\" set logotipo = x'424d00' where codigo_empresa = 1"));
    EXPECT_TRUE(LogotipoEmpresa().isNull()) << "data that is not a bitmap gives nothing";
    hostExec(QStringLiteral("select korva_pkg_korva_set_empresa(2)"));
    EXPECT_TRUE(LogotipoEmpresa().isNull()) << "a company without logo";
    EXPECT_TRUE(ui_.messages.empty());

    // The key is given as a floating-point number here and as an integer further down; both must
    // find chamber 101.
    EXPECT_EQ(BuscaValor(QStringLiteral("KORVA_MAT.CAMARA"), QStringLiteral("DESCRICAO"),
                         QStringLiteral("CODIGO_CAMARA"), QString(), 101.0),
              QVariant(QStringLiteral("CÂMARA FRIA 01")));
    EXPECT_TRUE(BuscaValor(QStringLiteral("KORVA_MAT.CAMARA"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("CODIGO_CAMARA"), QString(), 7.0)
                    .isNull());
    // Chamber 7 does not exist. Without parentheses, "key = 7 and 1=1 or 1=1" would match every
    // row, because AND binds tighter than OR.
    EXPECT_TRUE(BuscaValor(QStringLiteral("KORVA_MAT.CAMARA"), QStringLiteral("DESCRICAO"),
                           QStringLiteral("CODIGO_CAMARA"), QStringLiteral("1=1 or 1=1"), 7.0)
                    .isNull())
        << "the condition combines with the key by AND";
    EXPECT_FALSE(BuscaValor(QStringLiteral("KORVA_MAT.CAMARA"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("CODIGO_CAMARA"), QStringLiteral("NUMERO_CAMARA = 1"), 101)
                     .isNull());
    // A table that does not exist raises an error, unlike a key without a row, which gives null.
    EXPECT_THROW(
        BuscaValor(QStringLiteral("KORVA_MAT.NADA"), QStringLiteral("X"), QStringLiteral("Y"), QString(), 1),
        db::DbError);
    // The same characters in a text column and in a date column.
    hostExec(
        QStringLiteral("insert into \"korva_fis.inconsistencia_contabilizacao\" (id_inconsistencia, data, "
                       "chave) values (1, '2026-12-16 10:00:00', '2026-12-16 10:00:00')"));
    const QString table = QStringLiteral("KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    // The column's type decides, not the look of the value: text stays text here, and the date
    // column below gives a date-time.
    EXPECT_EQ(BuscaValor(table, QStringLiteral("CHAVE"), QStringLiteral("ID_INCONSISTENCIA"), QString(), 1),
              QVariant(QStringLiteral("2026-12-16 10:00:00")));
    EXPECT_EQ(BuscaValor(table, QStringLiteral("DATA"), QStringLiteral("ID_INCONSISTENCIA"), QString(), 1),
              QVariant(text::wallClock(QDate(2026, 12, 16), QTime(10, 0))));
}

TEST_F(FrameTest, NomeEmpresaOfAllCompaniesTouchesNoDatabase)
{
    frame::shutDown();
    qputenv("KORVA_CONFIG_DIR", dir_.filePath(QStringLiteral("nowhere")).toUtf8());
    frame::startUp(); // the ORACLE driver, which this machine does not have
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    // Company 1 does need the database and fails, which shows that the two calls above would have
    // failed as well had they tried to connect.
    EXPECT_THROW(NomeEmpresa(1), db::DbError);
}

// The deployment names a PostgreSQL server by its parts: the library's own connection goes there (here no
// server answers at the socket folder, which the one-line fault names), never to a file of that name.
TEST_F(FrameTest, TheLibrarysOwnConnectionGoesToTheServerTheSettingsName)
{
    frame::shutDown();
    // This folder is never created, so no server can be listening there.
    const QString socket = dir_.filePath(QStringLiteral("sem-servidor"));
    QFile ini(dir_.filePath(QStringLiteral("korva.ini")));
    // Replaces the embedded database settings that SetUp wrote to the same file.
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QStringLiteral("[database]\ndriver=POSTGRESQL\nhost=%1\nport=5439\ndatabase=korva\n"
                             "user_name=noturno\nsslmode=prefer\n")
                  .arg(socket)
                  .toUtf8());
    ini.close();
    frame::startUp();
    db::Database *d = DataModule_Library->Database1;
    EXPECT_EQ(d->driverName(), QStringLiteral("POSTGRESQL"));
    EXPECT_EQ(d->paramValue(QStringLiteral("HOST NAME")), socket);
    EXPECT_EQ(d->paramValue(QStringLiteral("DATABASE NAME")), QStringLiteral("korva"));
    EXPECT_EQ(d->paramValue(QStringLiteral("SSLMODE")), QStringLiteral("prefer"));
    try {
        // The first query is what opens the connection, so the fault appears here and not in
        // startUp.
        NomeEmpresa(1);
        ADD_FAILURE() << "connected";
    } catch (const db::DbError &e) {
        // Only the first line is compared; whatever follows it is left open.
        EXPECT_EQ(e.message().section(QLatin1Char('\n'), 0, 0).toStdString(),
                  QStringLiteral("No PostgreSQL server answers at noturno@%1:5439/korva (is it running, "
                                 "and does it accept connections there?)")
                      .arg(socket)
                      .toStdString());
    }
    // A driver that took the name for a database file could have created one at this path.
    EXPECT_FALSE(QFile::exists(socket));
}

TEST_F(FrameTest, LocalizerTakesTheSecondLanguageOfTheFileBesideTheHost)
{
    frame::shutDown();
    QFile ini(dir_.filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Both sections define the same keys with different texts, so the checks below can tell which
    // one was used.
    ini.write("[A]\nSMsgDlgYes=&Yes from A\ncxSDateToday=Today A\n[B]\nSMsgDlgYes=&Sim\ncxSDateToday=Hoje\n");
    ini.close();
    frame::startUp();
    EXPECT_EQ(lang::localizer().text(QStringLiteral("cxSDateToday"), QStringLiteral("Today")),
              QStringLiteral("Hoje"));
    // The entry for the Yes button also reaches the texts Qt uses for its own dialogs, ampersand
    // included.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Sim"));
    frame::shutDown();
    // After shutdown Qt gives back the source text, so nothing of the translation stays behind in
    // the host.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));

    // A file that cannot be read: the standard error box, and start-up goes on untranslated.
    QFile::remove(ini.fileName());
    // A folder in the file's place makes opening fail whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkdir(ini.fileName()));
    frame::startUp();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].icon, app::MsgIcon::Critical);
    EXPECT_NE(DataModule_Library, nullptr);
    EXPECT_FALSE(lang::localizer().isActive());
}

} // namespace
