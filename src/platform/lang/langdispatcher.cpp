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
    if (texts->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(texts))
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
