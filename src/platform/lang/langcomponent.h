#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <stdexcept>

#include <QWidget>

namespace lang
{

class LangDispatcher;

class LangError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The translations one form carries: for each component and property its text in every language, plus the
// captions of the standard message boxes. Attached to a dispatcher, it applies the active language when the
// form is created and whenever the dispatcher switches.
class LangComponent : public QObject
{
    Q_OBJECT
public:
    // Properties: "caption" (a window's title, a button's or label's text), "hint" (tool tip), "items" (the
    // items of a list, one translation per item joined by '\n').
    struct Entry {
        QString component; // object name; the form's own name (or empty) for the form
        QString property;
        QStringList texts; // one per language
    };

    LangComponent(QWidget *form, const QString &name);
    ~LangComponent() override;

    void setLanguageNames(const QStringList &names) { names_ = names; }
    int languageCount() const { return static_cast<int>(names_.size()); }
    void addEntry(const Entry &entry);
    // Message-box captions and buttons by key ("Warning", "Yes" ...), one text per language.
    void addMessageText(const QString &key, const QStringList &texts) { messages_.insert(key, texts); }

    // Attaches to a dispatcher and applies its active language now; throws LangError for a language outside
    // 1..count.
    void attach(LangDispatcher *dispatcher);
    void apply(int language);
    int appliedLanguage() const { return applied_; }
    QWidget *form() const { return form_; }

    QString messageText(const QString &key) const;

    // The properties that are never translated.
    static const QStringList &untranslatedProperties();

private:
    QPointer<QWidget> form_;
    QPointer<LangDispatcher> dispatcher_;
    QStringList names_;
    QList<Entry> entries_;
    QHash<QString, QStringList> messages_;
    int applied_ = 1;
};

} // namespace lang
