#include "lang/langdispatcher.h"

namespace lang
{

LangDispatcher::LangDispatcher(QObject *parent) : QObject(parent) {}

void LangDispatcher::setActiveLanguage(int language)
{
    active_ = language;
    Q_EMIT languageChanged(language);
}

} // namespace lang
