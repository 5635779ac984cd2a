#include "frame/Library.h"
#include "frame/module.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_FuncoesBanco.h"
#include "db/query.h"
#include "db/translator.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/oracletranslator.h"
#include "enterprise/serverdatabase.h"
#include "errors/U_Erro.h"
#include "forms/C_Form5.h"
#include "paymentslip/UDeDadosParaJSON.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "text/dateformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlDatabase>

#include <stdexcept>

namespace frame
{

namespace
{

bool started = false;
QApplication *ownApplication = nullptr; // created by the library because the host had none
std::function<QDateTime()> localClock = [] { return QDateTime::currentDateTime(); };

// Ends a nested loop when its window closes or goes away. Minimising hides a window too, but as the window
// system's doing (a spontaneous hide): the form is still open then.
class CloseWatcher : public QObject
{
public:
    CloseWatcher(QWidget *w, QEventLoop *loop) : loop_(loop)
    {
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, loop, &QEventLoop::quit);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Hide && !e->spontaneous()) loop_->quit();
        return false;
    }

private:
    QEventLoop *loop_;
};

template <typename T> void release(T *&global)
{
    T *object = global;
    global = nullptr;
    if constexpr (std::is_base_of_v<QWidget, T>)
        destroyForm(object);
    else
        delete object;
}

// The host hands over a Qt connection by name; the host's own registries (its translator among them) are
// not this library's. An SQLite connection is the embedded enterprise database, whose statements this library
// writes in Oracle's dialect: it gets the library's translator for as long as it is the handed-over one,
// unless one is already registered for it (host and library sharing one copy of the platform); so does a
// PostgreSQL server reached through ODBC.
void translateHandedOver(const QString &connectionName)
{
    static QString registered;
    if (!registered.isEmpty()) db::setConnectionTranslator(registered, nullptr);
    registered.clear();
    if (connectionName.isEmpty() || !QSqlDatabase::contains(connectionName)) return;
    const QSqlDatabase c = QSqlDatabase::database(connectionName, false);
    if (db::translatorFor(c)) return;
    // ODBC to a PostgreSQL server gets the server's statements (QPSQL has them by its driver's name); ODBC to
    // Oracle gets them as written.
    if (c.driverName() == QLatin1String("QSQLITE"))
        db::setConnectionTranslator(connectionName, std::make_shared<enterprise::OracleTranslator>());
    else if (enterprise::isServerConnection(c))
        db::setConnectionTranslator(connectionName, enterprise::serverStatements());
    else
        return;
    registered = connectionName;
}

} // namespace

void setLocalClock(std::function<QDateTime()> clock)
{
    localClock = std::move(clock);
}

bool isStarted()
{
    return started;
}

void startUp()
{
    if (started) return;
    module::pinLibraries();
    // The UI platform's library initialisation: a QApplication exists before any window.
    if (!QCoreApplication::instance()) {
        module::addPluginFolder();
        static int argc = 1;
        static char name[] = "PesagemConferenciaCarcaca";
        static char *argv[] = {name, nullptr};
        ownApplication = new QApplication(argc, argv);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        throw std::runtime_error(
            "The host's application object has no windows (QCoreApplication); the report "
            "library needs a QApplication");
    }
    enterprise::registerEmbeddedDriver();
    // A server connection, handed over or the library's own, gets the server's statements.
    enterprise::registerServerDriver();
    enterprise::registerOdbcDriver();

    QWidget *owner = app::Application::instance().ownerWindow();
    F_PesquisaGlobal = new TF_PesquisaGlobal(owner);
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2(owner);
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5(owner);
    F_Erro = new TF_Erro(owner);
    DataModule_Library = new TDataModule_Library(owner);
    text::formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    CriarMapeamentosPlugBoleto();
    started = true;
}

void shutDown()
{
    if (!started) return;
    release(F_PesquisaGlobal);
    release(F_PesquisaGlobal2);
    release(F_PesquisaGlobal5);
    // The handler must not outlive the dialog it calls.
    app::Application::instance().setExceptionHandler({});
    release(F_Erro);
    release(DataModule_Library);
    LiberarMapeamentosPlugBoleto();
    // The platform's finalisation: windows still owned by the application object, then the application
    // object itself when the library made it.
    app::Application::instance().releaseOwnerWindow();
    translateHandedOver({});
    if (ownApplication) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete ownApplication;
        ownApplication = nullptr;
    }
    started = false;
}

QString ParametrosSessao()
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("select * from korva.korva_session where name like '*BDE*%' order by n_value"));
    q.open();
    QString text;
    for (q.first(); !q.eof(); q.next()) {
        QString key = q.fieldByName(QStringLiteral("name")).asString();
        key.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        text += key + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString() +
                QStringLiteral("\r\n");
    }
    q.close();
    q.setSql(QStringLiteral("delete korva.korva_session where name like '*BDE*%'"));
    q.execSql();
    return text;
}

void DBSync(quint32 handle)
{
    translateHandedOver(db::Database::connectionNameForHandle(handle));
    app::Application &application = app::Application::instance();
    application.ownerWindow();
    application.setExceptionHandler([](std::exception_ptr e) {
        if (F_Erro) F_Erro->Translate(nullptr, e);
    });
    db::Database *database = DataModule_Library->Database1;
    database->closeDataSets();
    database->close();
    database->attach(handle);
    const QString session = ParametrosSessao();
    database->detach();
    database->setParamsText(session);
    database->attach(handle);
    const int language = text::strToIntDef(database->paramValue(QStringLiteral("LANGUAGE")), 1);
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(language);
}

void MostraFormulario(QWidget *form, bool modal)
{
    // A modal form is freed here, unless it already went away by itself during its loop.
    QPointer<QWidget> guard(form);
    const auto freeModal = qScopeGuard([&] {
        if (modal && guard) destroyForm(guard.data());
    });
    const QDateTime server = DataHoraServidor();
    const QDateTime local = localClock();
    if (!modal) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        return;
    }
    // Counted in days; compared in whole milliseconds so that exactly three hours passes.
    const qint64 apart = std::llround((text::toDays(local) - text::toDays(server)) * 86400000.0);
    if (std::llabs(apart) > qint64(3) * 3600 * 1000) {
        app::messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                        app::MsgIcon::Warning, app::Ok);
        return;
    }
    QEventLoop loop;
    CloseWatcher watcher(form, &loop);
    form->setWindowModality(Qt::ApplicationModal);
    form->show();
    if (form->isVisible()) loop.exec();
}

void Ex_F_RPesagemConferenciaCarcaca(bool modal)
{
    auto *form = createForm<TF_RPesagemConferenciaCarcaca>(app::Application::instance().ownerWindow());
    F_RPesagemConferenciaCarcaca = form;
    if (!modal) {
        // Freed here when the clock cannot be read; the form was never shown.
        OwnedForm<QWidget> guard(form);
        MostraFormulario(form, false);
        guard.release();
        return;
    }
    MostraFormulario(form, true);
}

} // namespace frame
