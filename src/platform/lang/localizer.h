#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QTranslator;

namespace lang
{

class LocalizerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Translates the platform's own texts (message-box buttons, edit menus, the date edit's and the grid's
// built-in captions) from an INI file: one section per language, keys are the text names below.
//   [Portuguese (Brazil)]
//   SMsgDlgYes=&Sim
//   cxSDateToday=Hoje
class Localizer
{
public:
    // Reads the file; throws LocalizerError when it exists but cannot be read. Drops an earlier state.
    void loadFromFile(const QString &path);
    QStringList languages() const { return sections_; }
    // Zero-based; a file with one section always gets that one.
    void setLanguageIndex(int index);
    // Installs the texts into the application (Qt's own dialogs) and into text(); deactivate() removes them.
    void activate();
    void deactivate();
    bool isActive() const { return active_; }

    // The text for a name, or the fallback when the localizer is inactive or the name is not in the file.
    QString text(const QString &name, const QString &fallback) const;

    // The names this localizer knows, with the Qt context and source text they stand for ("" for our own).
    struct Known {
        const char *name;
        const char *context;
        const char *source;
    };
    static const QList<Known> &knownTexts();

    ~Localizer();

private:
    QStringList sections_;
    QList<QHash<QString, QString>> values_;
    int index_ = 0;
    bool active_ = false;
    std::unique_ptr<QTranslator> translator_;
};

Localizer &localizer();

} // namespace lang
