/*
 * Sets up what the application's forms share: the language dispatcher with its message captions,
 * the Data_Base connection, the grid styles and the localizer texts. The constructor prepares the
 * connection's driver, parameters and after-connect handler, and loads the localizer file last.
 * Once a connection is made, the handler enables the role, sets the NLS parameters and selects the
 * company, in that order. setHostProgramDir has to be called before construction to affect which
 * localizer file is loaded. The destructor withdraws the message callback and the localizer before
 * it closes the database.
 */
#include "data/U_Datamodule_Library.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "config/deploymentsettings.h"
#include "db/dberror.h"
#include "db/query.h"
#include "lang/langcomponent.h"
#include "lang/localizer.h"
#include "text/numberformat.h"

#include <QCoreApplication>
#include <QFileInfo>

// Starts null, and the constructor does not assign it, so the code that creates the module has to
// set it before anyone goes through this pointer.
TDataModule_Library *DataModule_Library = nullptr;

namespace
{

// The role password goes into SET ROLE as a quoted identifier; a value that could end the quotes is refused.
QString quotedRolePassword(const QString &password)
{
    // Oracle has no escape for a double quote inside a quoted identifier, so such a value is
    // refused rather than escaped. The error text does not repeat the password.
    for (QChar c : password)
        if (c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            throw db::DbError(
                QStringLiteral("A senha do papel KORVA_USER contém caracteres não permitidos."));
    return QLatin1Char('"') + password + QLatin1Char('"');
}

QList<TGridStyle> gridStyles()
{
    const QColor white(Qt::white), black(Qt::black), grey(Qt::gray);
    const QColor even(0xF1, 0xF0, 0xED), face(0xD4, 0xD0, 0xC8), desktop(0x3A, 0x6E, 0xA5),
        header(0xDE, 0xDE, 0xBC), navy(0x0A, 0x24, 0x6A);
    struct Scheme {
        QColor background, text;
    };
    // Entries are picked by position, so their order decides which style gets which colours. An
    // invalid QColor() stands for no text colour of its own.
    const Scheme scheme[] = {{white, black}, {even, black},    {white, black},     {face, black},
                             {grey, face},   {desktop, white}, {header, QColor()}, {navy, white},
                             {face, black},  {white, navy},    {navy, white},      {header, QColor()}};
    QList<TGridStyle> list;
    // Takes entries 0 to 10 for cxStyle1 to cxStyle11. The twelfth entry is used only by the
    // second loop, for cxStyle23.
    for (int i = 0; i < 11; ++i)
        list.append({QStringLiteral("cxStyle%1").arg(i + 1), QStringLiteral("Verdana"), 11, false,
                     scheme[i].background, scheme[i].text});
    // cxStyle12 to cxStyle23: the same scheme in Tahoma 13 px.
    for (int i = 0; i < 12; ++i) {
        const int n = 12 + i;
        // The flag after the size is set for cxStyle18, 19 and 21, which are entries 6, 7 and 9:
        // header, navy, and white with navy text.
        TGridStyle s{QStringLiteral("cxStyle%1").arg(n), QStringLiteral("Tahoma"), 13,
                     n == 18 || n == 19 || n == 21,      scheme[i].background,     scheme[i].text};
        if (n == 14 || n == 15) s.fontFamily.clear(); // colours only
        list.append(s);
    }
    return list;
}

QList<TStyleSheet> styleSheetList()
{
    const char *views[] = {"Content", "ContentEven", "ContentOdd", "Footer",  "Group",    "GroupByBox",
                           "Header",  "Inactive",    "Indicator",  "Preview", "Selection"};
    TStyleSheet plain{QStringLiteral("Default"), QStringLiteral("Windows Standard"), {}};
    // Pairs view i with cxStyle i + 1: Content gets cxStyle1 and Selection gets cxStyle11.
    // Reordering the view names would change their styles, and the style names must match those
    // made by gridStyles.
    for (int i = 0; i < 11; ++i)
        plain.assignments.append({QString::fromLatin1(views[i]), QStringLiteral("cxStyle%1").arg(i + 1)});
    // Copied after the loop, so it has the same eleven pairs and adds BandHeader as a twelfth.
    TStyleSheet banded = plain;
    banded.name = QStringLiteral("Default2");
    banded.assignments.append({QStringLiteral("BandHeader"), QStringLiteral("cxStyle12")});
    return {plain, banded};
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main = new lang::LangDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    // This order is the language index. The Qt locale list below and the three texts of each entry
    // in messageBoxTexts follow it: Portuguese, Spanish, English.
    siLangDispatcher_Main->setLanguageNames(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    // Qt's own dialogs (print, save file) in the session's language too.
    siLangDispatcher_Main->followWithQtTexts({QStringLiteral("pt_BR"), QStringLiteral("es"), QString()});

    // Standard message boxes take their captions from the session's language.
    for (const auto &[key, texts] : messageBoxTexts())
        siLangDispatcher_Main->addMessageText(key, texts);
    // The callback holds a bare pointer to the dispatcher, which is a child of this module, so the
    // destructor has to clear it.
    app::setMessageTextProvider(
        [dispatcher = siLangDispatcher_Main](const QString &key) { return dispatcher->messageText(key); });

    Database1 = new db::Database(QStringLiteral("Data_Base"), this);
    Database1->setObjectName(QStringLiteral("Database1"));
    const QString driver = config::DeploymentSettings::driverName();
    Database1->setDriverName(driver.isEmpty() ? QStringLiteral("ORACLE") : driver);
    Database1->setParams(designTimeParams());
    // Installed while the connection is still being prepared, so that the session setup runs when
    // it opens.
    Database1->setAfterConnect([this](db::Database &d) { Database1AfterConnect(d); });

    imageLists = {{QStringLiteral("imageListVeiculos"), QSize(256, 150), true},
                  {QStringLiteral("ImageListCheckListVeiculos"), QSize(256, 150), true},
                  {QStringLiteral("ImageListPneus"), QSize(48, 70), true}};
    styles = gridStyles();
    styleSheets = styleSheetList();

    // Creation goes on when the localizer file cannot be read: the error is shown and the texts stay
    // untranslated.
    app::Application::instance().run([this] { DataModuleCreate(); });
}

// QObject deletes its children only after this body has run, so the dispatcher and Database1 still
// exist here. Clearing the provider first means no message box can call into a dispatcher that is
// about to go.
TDataModule_Library::~TDataModule_Library()
{
    app::setMessageTextProvider({});
    lang::localizer().deactivate();
    Database1->close();
}

const QList<std::pair<QString, QStringList>> &TDataModule_Library::messageBoxTexts()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. A further language would need a further text in every entry.
    static const QList<std::pair<QString, QStringList>> texts = {
        {QStringLiteral("Warning"),
         {QStringLiteral("Warning"), QStringLiteral("Advertencia"), QStringLiteral("Warning")}},
        {QStringLiteral("Error"),
         {QStringLiteral("Error"), QStringLiteral("Error"), QStringLiteral("Error")}},
        {QStringLiteral("Information"),
         {QStringLiteral("Information"), QStringLiteral("Información"), QStringLiteral("Information")}},
        {QStringLiteral("Confirm"),
         {QStringLiteral("Confirm"), QStringLiteral("Confirmar"), QStringLiteral("Confirm")}},
        {QStringLiteral("Yes"), {QStringLiteral("&Yes"), QStringLiteral("&Sí"), QStringLiteral("&Yes")}},
        {QStringLiteral("No"), {QStringLiteral("&No"), QStringLiteral("&No"), QStringLiteral("&No")}},
        {QStringLiteral("OK"), {QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")}},
        {QStringLiteral("Cancel"),
         {QStringLiteral("Cancel"), QStringLiteral("Cancelar"), QStringLiteral("Cancel")}},
        {QStringLiteral("Abort"),
         {QStringLiteral("&Abort"), QStringLiteral("&Abortar"), QStringLiteral("&Abort")}},
        {QStringLiteral("Retry"),
         {QStringLiteral("&Retry"), QStringLiteral("&Reintente"), QStringLiteral("&Retry")}},
        {QStringLiteral("Ignore"),
         {QStringLiteral("&Ignore"), QStringLiteral("&Pasar por alto"), QStringLiteral("&Ignore")}},
        {QStringLiteral("All"), {QStringLiteral("&All"), QStringLiteral("&Todo"), QStringLiteral("&All")}},
        {QStringLiteral("NoToAll"),
         {QStringLiteral("N&o to All"), QStringLiteral("N&o a todo"), QStringLiteral("N&o to All")}},
        {QStringLiteral("YesToAll"),
         {QStringLiteral("Yes to &All"), QStringLiteral("Sí &a todo"), QStringLiteral("Yes to &All")}},
        {QStringLiteral("Help"),
         {QStringLiteral("&Help"), QStringLiteral("&Ayudar"), QStringLiteral("&Help")}},
    };
    return texts;
}

QStringList TDataModule_Library::designTimeParams()
{
    using config::DeploymentSettings;
    // Each entry is NAME=value. Database1AfterConnect reads DEFAULT COMPANY back by its name, so
    // that spelling must stay the same in both places.
    QStringList p{
        QStringLiteral("SERVER NAME=") + DeploymentSettings::serverName(),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + DeploymentSettings::userName(),
    };
    try {
        // The password is fetched before anything is appended, so if that throws, the handler adds
        // the only PASSWORD entry. A password that is merely not set gives an empty value without
        // an exception.
        p << QStringLiteral("PASSWORD=") + DeploymentSettings::userPassword().value_or(QString());
    } catch (const config::SettingsError &) {
        // An unsafe secrets file gives no password; the connection attempt says why it fails.
        p << QStringLiteral("PASSWORD=");
    }
    p << QStringLiteral("DEFAULT COMPANY=1");
    // A PostgreSQL server's address, where the deployment names one.
    if (DeploymentSettings::driverName().compare(QLatin1String("POSTGRESQL"), Qt::CaseInsensitive) == 0)
        p << QStringLiteral("HOST NAME=") + DeploymentSettings::hostName()
          << QStringLiteral("PORT=") + DeploymentSettings::port()
          << QStringLiteral("DATABASE NAME=") + DeploymentSettings::databaseName()
          << QStringLiteral("SSLMODE=") + DeploymentSettings::sslMode();
    return p;
}

namespace
{
// A function-local static is built on first use, so the directory can be set early without
// depending on the order in which globals are initialised.
QString &hostProgramDir()
{
    static QString dir;
    return dir;
}
} // namespace

// Lasts for the whole process. localizerFileName looks it up on each call and falls back to the
// running executable's directory while it is empty.
void TDataModule_Library::setHostProgramDir(const QString &dir)
{
    hostProgramDir() = dir;
}

QString TDataModule_Library::localizerFileName()
{
    const QString dir =
        hostProgramDir().isEmpty() ? QCoreApplication::applicationDirPath() : hostProgramDir();
    return dir + QStringLiteral("/traducaodevexpress.ini");
}

void TDataModule_Library::DataModuleCreate()
{
    const QString file = localizerFileName();
    // A missing file is a normal case: the texts stay untranslated and no error is shown.
    if (!QFileInfo::exists(file)) return;
    lang::Localizer &l = lang::localizer();
    try {
        l.loadFromFile(file);
    } catch (const lang::LocalizerError &e) {
        // Passes on only the message. The language choice and the activation below are skipped, so
        // a file that failed to load is never activated.
        throw std::runtime_error(e.what());
    }
    l.setLanguageIndex(1);
    l.activate();
}

// The role comes first so that privileges granted through it are in force for the KORVA calls that
// follow. An exception at any step leaves the later ones undone.
void TDataModule_Library::Database1AfterConnect(db::Database &sender)
{
    db::Query q(sender.databaseName());
    std::optional<QString> password;
    try {
        password = config::DeploymentSettings::rolePassword();
    } catch (const config::SettingsError &e) {
        // Turned into a DbError, the same type quotedRolePassword throws, so both password
        // problems reach the code that opens the connection in one form.
        throw db::DbError(QString::fromUtf8(e.what()));
    }
    // Set before the statement receives the password and taken off only after it has run, so the
    // text is marked secret for as long as it holds the password. If execSql throws, the query is
    // destroyed with the mark still on.
    q.setSecretStatement(true);
    q.setSql(QStringLiteral("SET ROLE KORVA_USER IDENTIFIED BY ") +
             quotedRolePassword(password.value_or(QString())));
    q.execSql();
    q.setSecretStatement(false);
    q.setSql(QStringLiteral("BEGIN KORVA.SET_NLS_PARAMETERS; END;"));
    q.execSql();
    double company = 1;
    // A missing or unreadable parameter selects company 1. The value is assigned again because a
    // failed conversion need not have left it alone.
    if (!text::tryStrToFloat(sender.paramValue(QStringLiteral("DEFAULT COMPANY")), &company)) company = 1;
    q.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    q.execSql();
}

// Switches the company of the open session through the same procedure the after-connect handler
// uses. DEFAULT COMPANY is not changed, so the next connect applies that parameter's value again.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("BEGIN KORVA.PKG_KORVA.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    q.execSql();
}
