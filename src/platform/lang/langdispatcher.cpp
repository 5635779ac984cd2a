#include "lang/langdispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "lang/langcomponent.h"

namespace lang
{

namespace
{

// The system's reasons for a file that Qt's own texts lack, as files::systemReason asks for them.
class SystemReasons : public QTranslator
{
public:
    SystemReasons(const QString &locale, QObject *parent) : QTranslator(parent), locale_(locale) {}
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        struct Text {
            const char *source, *pt, *es;
        };
        static const Text texts[] = {
            {"Read-only file system", "Sistema de arquivos somente para leitura",
             "Sistema de archivos de solo lectura"},
            {"File too large", "Arquivo grande demais", "Archivo demasiado grande"},
            {"Disk quota exceeded", "Cota de disco excedida", "Cuota de disco excedida"},
        };
        if (qstrcmp(context, "QIODevice") != 0) return {};
        for (const Text &t : texts)
            if (qstrcmp(source, t.source) == 0)
                return QString::fromUtf8(locale_.startsWith(QLatin1String("pt")) ? t.pt : t.es);
        return {};
    }

private:
    QString locale_;
};

} // namespace

LangDispatcher::LangDispatcher(QObject *parent) : QObject(parent) {}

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
    if (locale.isEmpty() || !QCoreApplication::instance()) return;
    if (locale.startsWith(QLatin1String("pt")) || locale.startsWith(QLatin1String("es"))) {
        ownTexts_ = new SystemReasons(locale, this);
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
