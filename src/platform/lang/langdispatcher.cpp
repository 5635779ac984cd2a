#include "lang/langdispatcher.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "lang/langcomponent.h"

namespace lang
{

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
    const QString locale = qtLocales_.value(active_ - 1);
    if (locale.isEmpty() || !QCoreApplication::instance()) return;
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
