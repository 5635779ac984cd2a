#pragma once

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QStringList>

#include <optional>

class QTranslator;

namespace lang
{

class LangComponent;

// The library's language dispatcher: the languages by number (1 to count) and the active one. Translated
// forms follow it: they switch when it changes and start in its language when created.
class LangDispatcher : public QObject
{
    Q_OBJECT
public:
    explicit LangDispatcher(QObject *parent = nullptr);
    ~LangDispatcher() override;

    QStringList languageNames() const { return names_; }
    void setLanguageNames(const QStringList &names) { names_ = names; }
    int languageCount() const { return static_cast<int>(names_.size()); }

    int activeLanguage() const { return active_; }
    // Any number is taken; every attached form applies it at once, and a form refuses one outside its
    // languages (LangError, which leaves this call).
    void setActiveLanguage(int language);
    void attach(LangComponent *component);
    void detach(LangComponent *component);
    QString languageName() const { return names_.value(active_ - 1); }

    // The captions and buttons of the standard message boxes by key ("Warning", "Yes" ...), one text per
    // language: the session's, whichever window is active or when none is. Empty for an unknown key or a
    // language without a text.
    void addMessageText(const QString &key, const QStringList &texts) { messages_.insert(key, texts); }
    QString messageText(const QString &key) const { return messages_.value(key).value(active_ - 1); }

    // Qt's own texts (the print and file dialogs, the standard buttons) follow the active language from now
    // on: locales[n - 1] is language n's ("pt_BR", "es"; empty or missing: Qt's English), read from the
    // translations Qt ships (Debian's qt6-translations-l10n), and with them the system's reasons Qt leaves to
    // the C library that a file's writer meets (a read-only file system, a file too large, a disk quota),
    // so that every message about a file speaks one language. Qt's dialogs take the language's locale too
    // (QLocale's default: month names, the file types, the dates a file dialog lists); the program's own
    // conversions never read it. Both are removed again with the dispatcher.
    void followWithQtTexts(const QStringList &locales);

Q_SIGNALS:
    void languageChanged(int language);

private:
    void loadQtTexts();
    QStringList names_;
    QStringList qtLocales_;
    QTranslator *qtTexts_ = nullptr;
    QTranslator *ownTexts_ = nullptr;
    QList<LangComponent *> attached_;
    QHash<QString, QStringList> messages_;
    std::optional<QLocale> processLocale_; // QLocale's default before the first language was followed
    int active_ = 1;
};

} // namespace lang
