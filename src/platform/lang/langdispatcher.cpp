#include "lang/langdispatcher.h"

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
    Q_EMIT languageChanged(language);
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
