#include "lang/langdispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "lang/langcomponent.h"

namespace lang
{

namespace
{

// Texts Qt's own translations lack: the system's reasons for a file, as files::systemReason asks for them,
// and the kinds a file dialog lists that are no file type (Qt 6.4's catalogues have no "Folder").
class MissingQtTexts : public QTranslator
{
public:
    MissingQtTexts(const QString &locale, QObject *parent) : QTranslator(parent), locale_(locale) {}
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        struct Text {
            const char *context, *source, *pt, *es;
        };
        static const Text texts[] = {
            {"QIODevice", "Read-only file system", "Sistema de arquivos somente para leitura",
             "Sistema de archivos de solo lectura"},
            {"QIODevice", "File too large", "Arquivo grande demais", "Archivo demasiado grande"},
            {"QIODevice", "Disk quota exceeded", "Cota de disco excedida", "Cuota de disco excedida"},
            {"QAbstractFileIconProvider", "Folder", "Pasta", "Carpeta"},
            {"QAbstractFileIconProvider", "File Folder", "Pasta de arquivos", "Carpeta de archivos"},
            {"QAbstractFileIconProvider", "Drive", "Unidade", "Unidad"},
            {"QAbstractFileIconProvider", "File", "Arquivo", "Archivo"},
            {"QAbstractFileIconProvider", "Unknown", "Desconhecido", "Desconocido"},
        };
        for (const Text &t : texts)
            if (qstrcmp(context, t.context) == 0 && qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(locale_.startsWith(QLatin1String("pt")) ? t.pt : t.es);
        return {};
    }

private:
    QString locale_;
};

} // namespace

LangDispatcher::LangDispatcher(QObject *parent) : QObject(parent) {}

LangDispatcher::~LangDispatcher()
{
    if (processLocale_) QLocale::setDefault(*processLocale_);
}

void LangDispatcher::setActiveLanguage(int language)
{
    active_ = language;
    const auto forms = attached_;
    for (LangComponent *c : forms)
        c->apply(language);
    loadQtTexts();
    Q_EMIT languageChanged(language);
}

void LangDispatcher::followWithQtTexts(const QStringList &locales)
{
    qtLocales_ = locales;
    loadQtTexts();
}

void LangDispatcher::loadQtTexts()
{
    if (qtLocales_.isEmpty()) return;
    delete qtTexts_; // a translator leaves the application as it is deleted
    qtTexts_ = nullptr;
    delete ownTexts_;
    ownTexts_ = nullptr;
    const QString locale = qtLocales_.value(active_ - 1);
    // Qt's dialogs in the language's locale; English where Qt's own texts are English.
    if (!processLocale_) processLocale_ = QLocale();
    QLocale::setDefault(locale.isEmpty() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(locale));
    if (locale.isEmpty() || !QCoreApplication::instance()) return;
    if (locale.startsWith(QLatin1String("pt")) || locale.startsWith(QLatin1String("es"))) {
        ownTexts_ = new MissingQtTexts(locale, this);
        QCoreApplication::installTranslator(ownTexts_);
    }
    auto *texts = new QTranslator(this);
    // Where Qt is installed, or in translations/ beside a plugin folder (a plant's copy of the library on
    // Windows keeps Qt's texts beside itself).
    QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &plugins : QCoreApplication::libraryPaths())
        folders << plugins + QStringLiteral("/translations");
    bool loaded = false;
    for (const QString &folder : folders)
        if ((loaded = texts->load(QStringLiteral("qtbase_") + locale, folder))) break;
    if (loaded && QCoreApplication::installTranslator(texts))
        qtTexts_ = texts;
    else
        delete texts; // not installed: Qt's English
}

void LangDispatcher::attach(LangComponent *component)
{
    if (!attached_.contains(component)) attached_.append(component);
}

void LangDispatcher::detach(LangComponent *component)
{
    attached_.removeAll(component);
}

} // namespace lang
