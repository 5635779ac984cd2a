#pragma once

#include <QObject>
#include <QStringList>

namespace lang
{

// The library's language dispatcher: the languages by number (1 to count) and the active one. Translated
// forms follow it: they switch when it changes and start in its language when created.
class LangDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit LangDispatcher(QObject *parent = nullptr);

    QStringList languageNames() const { return names_; }
    void setLanguageNames(const QStringList &names) { names_ = names; }
    int languageCount() const { return static_cast<int>(names_.size()); }

    int activeLanguage() const { return active_; }
    // Any number is taken; a translated form refuses one outside 1..count when it has to apply it.
    void setActiveLanguage(int language);
    QString languageName() const { return names_.value(active_ - 1); }

Q_SIGNALS:
    void languageChanged(int language);

private:
    QStringList names_;
    int active_ = 1;
};

} // namespace lang
