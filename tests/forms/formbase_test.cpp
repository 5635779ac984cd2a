#include "app/application.h"
#include "app/silentabort.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_FuncoesBanco.h"
#include "db/query.h"
#include "files/systemreason.h"
#include "forms/C_Form5.h"
#include "forms/C_Print_Form5.h"
#include "forms/DBGrid.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "lang/langcomponent.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "reportwriter/report.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace
{

// A report form as a derived form builds one: its fields, and both run buttons bound to its own handler.
class TestPrintForm : public TF_Print_Form5
{
public:
    // The controls are children of the form, so Qt frees them with it and the raw pointers below
    // own nothing.
    explicit TestPrintForm(QWidget *owner = nullptr) : TF_Print_Form5(owner)
    {
        setObjectName(QStringLiteral("F_TestPrint"));
        edtCodigo = new TNumEdit(this);
        edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
        edtCodigo->setGeometry(10, 45, 80, 22);
        edtTexto = new QLineEdit(this);
        edtTexto->setObjectName(QStringLiteral("edtTexto"));
        edtTexto->setGeometry(100, 45, 80, 22);
        memo = new QPlainTextEdit(this);
        memo->setGeometry(190, 45, 80, 60);
        grid = new TDBGrid(this);
        grid->setGeometry(280, 45, 190, 140);
        // The print button is sent into the same override as the view button, with its own sender
        // passed on, so the sender is the only thing that distinguishes the two.
        OnImprimeClick = [this](QObject *s) { B_VisualizaClick(s); };
    }
    void B_VisualizaClick(QObject *sender) override
    {
        // The base handler runs first: if it throws, neither the sender is logged nor the closure
        // called. The sender is logged before the closure, so a run that throws still counts as
        // started.
        TF_Print_Form5::B_VisualizaClick(sender);
        senders << sender;
        if (run) run(sender);
    }

    TNumEdit *edtCodigo;
    QLineEdit *edtTexto;
    QPlainTextEdit *memo;
    TDBGrid *grid;
    // Empty means a run that does nothing; tests set it to nullptr again when a later click should
    // run without the earlier behaviour.
    std::function<void(QObject *)> run;
    QList<QObject *> senders;
};

// Unlike the fixtures built on the embedded database, this one opens no connection; the one test
// that needs data sets up its own.
class FormBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the data module is constructed and removed only after it is deleted, so the
        // module spends its whole life with the temporary directory as its configuration folder.
        qputenv("KORVA_CONFIG_DIR", config_.path().toUtf8());
        DataModule_Library = new TDataModule_Library();
    }
    void TearDown() override
    {
        delete DataModule_Library;
        DataModule_Library = nullptr;
        // A test's handler captures that test's local variables by reference, so it must not stay
        // installed once the test body has returned.
        app::Application::instance().setExceptionHandler({});
        qunsetenv("KORVA_CONFIG_DIR");
    }
    // Returns a form that is visible and active; without an active window Qt gives no widget the
    // focus, and the hasFocus checks would fail. The caller owns it, so leaving the scope is a
    // plain delete.
    std::unique_ptr<TestPrintForm> showForm()
    {
        std::unique_ptr<TestPrintForm> f(createForm<TestPrintForm>());
        f->show();
        QApplication::setActiveWindow(f.get());
        return f;
    }
    // The tables in these tests show the numbering: 1 is Portuguese, 2 Spanish, 3 English.
    void language(int n) { DataModule_Library->siLangDispatcher_Main->setActiveLanguage(n); }

    QTemporaryDir config_;
    RecordingUiServices ui_;
};

// Qt's own dialogs follow the session's language: their texts come from the translations Qt ships. So do the
// system's reasons in the messages about files, whether Qt names them (a full disk) or not (a read-only file
// system): a workbook's, a PDF's and a CSV's failures speak one language.
TEST_F(FormBaseTest, QtsOwnTextsFollowTheSessionsLanguage)
{
    // Portuguese comes first and again last, so that returning to it after other translations were
    // loaded is checked as well as starting in it.
    const struct {
        int language;
        const char *save, *noSpace, *readOnly;
    } cases[] = {
        {1, "Salvar", "Não há mais espaço no dispositivo", "Sistema de arquivos somente para leitura"},
        {2, "Guardar", "No queda espacio en el dispositivo", "Sistema de archivos de solo lectura"},
        {3, "Save", "No space left on device", "Read-only file system"},
        {1, "Salvar", "Não há mais espaço no dispositivo", "Sistema de arquivos somente para leitura"},
    };
    for (const auto &c : cases) {
        language(c.language);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QString::fromUtf8(c.save))
            << c.language;
        EXPECT_EQ(files::systemReason(ENOSPC), QString::fromUtf8(c.noSpace)) << c.language;
        EXPECT_EQ(files::systemReason(EROFS), QString::fromUtf8(c.readOnly)) << c.language;
    }
}

TEST_F(FormBaseTest, ClickGuardRefusesClicksDuringARunFromEitherButton)
{
    auto f = showForm();
    // click() is synchronous, so both inner clicks arrive while the outer handler is still on the
    // stack. Three clicks in all must leave one logged sender.
    f->run = [&](QObject *) {
        EXPECT_TRUE(f->running());
        f->B_Imprime->click(); // delivered while the run is under way
        f->B_Visualiza->click();
    };
    f->B_Visualiza->click();
    ASSERT_EQ(f->senders.size(), 1);
    EXPECT_EQ(f->senders[0], f->B_Visualiza);
    EXPECT_TRUE(ui_.messages.empty()) << "refused silently";
    EXPECT_FALSE(f->running());
    f->run = nullptr;
    f->B_Imprime->click();
    ASSERT_EQ(f->senders.size(), 2);
    EXPECT_EQ(f->senders[1], f->B_Imprime) << "one handler tells the buttons apart by the sender";
}

TEST_F(FormBaseTest, ExitHandlingThatRejectsEndsTheClick)
{
    auto f = showForm();
    // Plays a code lookup in which any value but 0 is unknown: it reports, takes the focus back
    // and aborts. The abort adds no message of its own, hence exactly one message below.
    f->edtCodigo->OnExit = [&](TNumEdit *e) {
        if (e->Value() != 0) {
            app::messageDlg(QStringLiteral("ATENÇÃO! Câmara não localizado. Por favor verifique."),
                            app::MsgIcon::Warning, app::Ok);
            e->setFocus();
            app::silentAbort();
        }
    };
    f->edtCodigo->setFocus();
    f->edtCodigo->setText(QStringLiteral("99"));
    // A programmatic click does not move the focus, so the exit check has to be run by the click
    // handling itself. With 99 it rejects and the derived handler is never reached.
    f->B_Visualiza->click();
    EXPECT_TRUE(f->senders.isEmpty());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_TRUE(f->edtCodigo->hasFocus());
    EXPECT_FALSE(f->running());

    f->edtCodigo->setText(QStringLiteral("0"));
    f->B_Visualiza->click();
    EXPECT_EQ(f->senders.size(), 1) << "a valid code lets the run start";
}

TEST_F(FormBaseTest, AnExceptionInTheRunReachesTheHandlerAndTheGuardGoesIdle)
{
    auto f = showForm();
    QString seen;
    app::Application::instance().setExceptionHandler(
        [&](std::exception_ptr e) { seen = app::exceptionMessage(e); });
    f->run = [](QObject *) { throw std::runtime_error("ORA-00942: table or view does not exist"); };
    f->B_Visualiza->click();
    EXPECT_EQ(seen, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_FALSE(f->running());
    f->run = nullptr;
    f->B_Imprime->click();
    // The throwing run was logged before it threw, so it is the first of the two; the second
    // proves that the guard accepts clicks again.
    EXPECT_EQ(f->senders.size(), 2);
}

TEST_F(FormBaseTest, EnterMovesOnButLeavesMemosAndWalksGridColumns)
{
    // A three-column query for the grid.
    {
        // The connection is registered under the name derived from handle 9, the number attach is
        // given afterwards. The inner block drops the local QSqlDatabase copy, since Qt expects no
        // copies to be left when a connection is removed.
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db::Database::connectionNameForHandle(9));
        c.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(c.open());
    }
    DataModule_Library->Database1->attach(9);
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select 1 a, 2 b, 3 c union all select 4, 5, 6"));
    q.open();

    auto f = showForm();
    f->grid->setQuery(&q);
    f->edtTexto->setFocus();
    QTest::keyClick(f->edtTexto, Qt::Key_Return);
    EXPECT_FALSE(f->edtTexto->hasFocus()) << "Enter moves to the next control";
    EXPECT_TRUE(f->edtTexto->text().isEmpty());

    f->memo->setFocus();
    QTest::keyClicks(f->memo, QStringLiteral("a"));
    QTest::keyClick(f->memo, Qt::Key_Return);
    EXPECT_TRUE(f->memo->hasFocus());
    EXPECT_EQ(f->memo->toPlainText(), QStringLiteral("a\n"));

    f->grid->setFocus();
    f->grid->setCurrentIndex(f->grid->model()->index(1, 0));
    // Starting at row 1, column 0, Enter goes to columns 1 and 2, wraps to 0 and goes on to 1. The
    // wrap must not step to another record.
    const int expected[] = {1, 2, 0, 1};
    for (int column : expected) {
        QTest::keyClick(f->grid, Qt::Key_Return);
        EXPECT_EQ(f->grid->selectedIndex(), column);
        EXPECT_EQ(f->grid->currentIndex().row(), 1) << "the same record";
    }
    // The form goes first because its grid still refers to the query; then the connection is
    // closed, and only then is its name removed.
    f.reset();
    DataModule_Library->Database1->close();
    QSqlDatabase::removeDatabase(db::Database::connectionNameForHandle(9));
}

TEST_F(FormBaseTest, SingleFormEscapeAndTheCurrentFormName)
{
    auto *first = createForm<TF_Single_Form5>();
    first->setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    EXPECT_TRUE(FormularioCriado);
    first->show();
    EXPECT_EQ(NomeFormularioAtual, QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    auto *second = createForm<TF_Single_Form5>();
    second->show();
    // The second form must be the active window for its edit to take the focus. The key is sent to
    // the edit, not the form, so Escape has to work from inside a child control.
    QApplication::setActiveWindow(second);
    auto *edit = new QLineEdit(second);
    edit->show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(second->isVisible()) << "Escape closes through B_Sair";
    delete first;
    EXPECT_TRUE(NomeFormularioAtual.isEmpty()) << "emptied even though another single form is open";
    // Escape only hid this form, so it still has to be deleted by hand.
    delete second;
}

// A derived form's destruction handler runs however the form goes: through destroyForm, or closed with
// delete-on-close; a plain delete still empties the current form name.
// A form whose creation handler fails.
struct FailingCreate : TF_Single_Form5 {
    // Static because the instance is already gone when the test looks. Nothing resets them, so
    // creating this form in another test would change the expected counts.
    static inline int alive = 0;
    static inline int destroyed = 0;
    explicit FailingCreate(QWidget *owner) : TF_Single_Form5(owner) { ++alive; }
    ~FailingCreate() override { --alive; }
    void FormCreate(QObject *) override { throw std::runtime_error("no form"); }
    void FormDestroy(QObject *sender) override
    {
        TF_Single_Form5::FormDestroy(sender);
        ++destroyed;
    }
};

TEST_F(FormBaseTest, ADerivedFormsDestroyHandlerRunsOnceWhileTheFormStillExists)
{
    // The override reads its own log and object name, which works only while the derived part
    // exists. Called from a base class destructor, the virtual call would not reach it, so an
    // entry in the log proves the handler ran earlier.
    struct Recording : TF_Single_Form5 {
        QStringList *log;
        explicit Recording(QStringList *l) : log(l) {}
        void FormDestroy(QObject *sender) override
        {
            TF_Single_Form5::FormDestroy(sender);
            *log << objectName();
        }
    };
    QStringList log;
    auto *viaHelper = new Recording(&log);
    viaHelper->setObjectName(QStringLiteral("viaHelper"));
    viaHelper->show();
    destroyForm(viaHelper);

    QPointer<Recording> onClose = new Recording(&log);
    onClose->setObjectName(QStringLiteral("onClose"));
    onClose->setAttribute(Qt::WA_DeleteOnClose);
    onClose->show();
    onClose->close();
    // Delete-on-close posts a deferred delete, which would wait for an event loop that the test
    // does not run; this delivers it at once, and the QPointer then turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(onClose.isNull());
    EXPECT_EQ(log, (QStringList{QStringLiteral("viaHelper"), QStringLiteral("onClose")}));

    auto *plain = new Recording(&log);
    plain->setObjectName(QStringLiteral("plain"));
    plain->show();
    EXPECT_EQ(NomeFormularioAtual, QStringLiteral("plain"));
    delete plain;
    EXPECT_TRUE(NomeFormularioAtual.isEmpty());

    // A creation handler that fails: the error goes on and the form is freed, its destruction handler run.
    EXPECT_THROW(createForm<FailingCreate>(), std::runtime_error);
    // The constructor raised the count to 1, so 0 means the half-created form was freed and not
    // leaked.
    EXPECT_EQ(FailingCreate::alive, 0);
    EXPECT_EQ(FailingCreate::destroyed, 1);
}

TEST_F(FormBaseTest, ToolbarAndCaptionFollowTheLanguage)
{
    struct Texts {
        int language;
        const char *caption, *view, *print, *exportar, *exit, *viewHint;
    };
    const Texts table[] = {
        {2, "Reporte", "&Ver", "&Imprime", "E&xportar", "&Salir", "Vea el informe en video"},
        {3, "Report", "&View", "&Print", "&Export", "E&xit", "View the report on video"},
        {1, "Relatorio", "&Visualiza", "&Imprime", "E&xportar", "&Sair", "Exibir o relatório em vídeo"},
    };
    language(2);
    auto f = showForm(); // created later: starts in the active language
    // Differs from the base caption in every language, so a switch that overwrote it would show.
    // The plain base form beside it is the one whose caption must change.
    f->setWindowTitle(QStringLiteral("Formulário derivado"));
    std::unique_ptr<TF_Print_Form5> base(createForm<TF_Print_Form5>());
    for (const Texts &t : table) {
        language(t.language); // an open form switches at once
        EXPECT_EQ(base->windowTitle(), QString::fromUtf8(t.caption));
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Formulário derivado"))
            << "a derived form's caption stands";
        EXPECT_EQ(f->B_Visualiza->text(), QString::fromUtf8(t.view));
        EXPECT_EQ(f->B_Imprime->text(), QString::fromUtf8(t.print));
        EXPECT_EQ(f->B_Exportar->text(), QString::fromUtf8(t.exportar));
        EXPECT_EQ(f->B_Sair->text(), QString::fromUtf8(t.exit));
        EXPECT_EQ(f->B_Visualiza->toolTip(), QString::fromUtf8(t.viewHint));
    }
    language(2);
    app::messageDlg(QStringLiteral("x"), app::MsgIcon::Warning, app::Ok);
    EXPECT_EQ(ui_.messages.back().caption, QStringLiteral("Advertencia"));
    language(3);
    app::messageDlg(QStringLiteral("x"), app::MsgIcon::Question, app::Yes | app::No);
    EXPECT_EQ(ui_.messages.back().caption, QStringLiteral("Confirm"));
    EXPECT_EQ(app::messageText(QStringLiteral("Yes")), QStringLiteral("&Yes"));
    language(2);
    EXPECT_EQ(app::messageText(QStringLiteral("Ignore")), QStringLiteral("&Pasar por alto"));
    // Both forms are released so that the last lookup cannot draw on the texts of an open one.
    f.reset();
    base.reset();
    EXPECT_EQ(app::messageText(QStringLiteral("Ignore")), QStringLiteral("&Pasar por alto"))
        << "no translated window left: still the session's language";
}

TEST_F(FormBaseTest, ALanguageNumberOfFourIsRefusedWhenAFormAppliesIt)
{
    {
        // Scoped so that this form is gone before the same number is set again: with it open the
        // switch itself throws, without it the error waits for the next form's creation.
        auto f = showForm();
        EXPECT_THROW(language(4), lang::LangError);
    }
    language(4); // no translated form open: nothing to apply yet
    EXPECT_THROW(createForm<TestPrintForm>(), lang::LangError);
    language(1);
}

// The road of a report: the guarded button runs the derived handler, which shows the report in the preview.
TEST_F(FormBaseTest, ARunReachesThePreviewInEachLanguage)
{
    rw::RowsDataSource rows({{{QStringLiteral("N"), 1}}, {{QStringLiteral("N"), 2}}});
    rw::Report report;
    report.setDataSource(&rows);
    report.detail()->height = 5;
    report.detail()->add<rw::DBText>(QStringLiteral("n"))->dataField = QStringLiteral("N");
    for (int languageNumber : {1, 2, 3}) {
        language(languageNumber);
        auto f = showForm();
        f->run = [&](QObject *sender) { f->Preview(sender, &report); };
        // Stays -1 if no preview opens, so a run that shows nothing fails the page check.
        int pages = -1;
        // Registered before the click, because the click does not return until the modal preview
        // is closed. The page count is read first, as the preview is released afterwards.
        onNextModal([&](QWidget *w) {
            auto *preview = qobject_cast<TF_Preview *>(w);
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview, F_Preview);
            pages = preview->ppViewer1->pageCount();
            preview->close();
        });
        f->B_Visualiza->click();
        EXPECT_EQ(pages, 1) << "language " << languageNumber;
        EXPECT_EQ(F_Preview, nullptr) << "released after the preview";
        EXPECT_FALSE(f->running());
    }
    language(1);
}

} // namespace
