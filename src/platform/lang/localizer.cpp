/*
 * Holds translated texts read from an INI file and offers them by name, to callers of text() and
 * to Qt through an installed translator. The process shares one instance through localizer(). The
 * calls go in order: loadFromFile() fills the sections and switches the texts off,
 * setLanguageIndex() picks a section, activate() switches them on. sections_ and values_ grow
 * together, so index_ addresses both.
 */
#include "lang/localizer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

namespace lang
{

namespace
{

// Answers Qt's own translation requests from the localizer's texts.
class LocalizerTranslator : public QTranslator
{
public:
    explicit LocalizerTranslator(const Localizer *l) : localizer_(l) {}
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A known text that the file lacks comes back as a null string, which Qt takes as
        // untranslated and asks the next translator.
        for (const Localizer::Known &k : Localizer::knownTexts())
            if (*k.context && qstrcmp(k.context, context) == 0 && qstrcmp(k.source, sourceText) == 0)
                return localizer_->text(QString::fromLatin1(k.name), QString());
        return QString();
    }

private:
    const Localizer *localizer_;
};

} // namespace

const QList<Localizer::Known> &Localizer::knownTexts()
{
    static const QList<Known> list = {
        {"SMsgDlgOK", "QPlatformTheme", "OK"},
        {"SMsgDlgCancel", "QPlatformTheme", "Cancel"},
        {"SMsgDlgYes", "QPlatformTheme", "&Yes"},
        {"SMsgDlgNo", "QPlatformTheme", "&No"},
        {"SMsgDlgAbort", "QPlatformTheme", "Abort"},
        {"SMsgDlgRetry", "QPlatformTheme", "Retry"},
        {"SMsgDlgIgnore", "QPlatformTheme", "Ignore"},
        {"SMsgDlgClose", "QPlatformTheme", "Close"},
        {"cxSEditUndo", "QLineEdit", "&Undo"},
        {"cxSEditRedo", "QLineEdit", "&Redo"},
        {"cxSEditCut", "QLineEdit", "Cu&t"},
        {"cxSEditCopy", "QLineEdit", "&Copy"},
        {"cxSEditPaste", "QLineEdit", "&Paste"},
        {"cxSEditDelete", "QLineEdit", "Delete"},
        {"cxSEditSelectAll", "QLineEdit", "Select All"},
        // Our own widgets ask text() for these.
        {"cxSDateToday", "", "Today"},
        {"cxSDateClear", "", "Clear"},
        {"cxSGridNoDataInfo", "", "<No data to display>"},
    };
    return list;
}

Localizer &localizer()
{
    static Localizer instance;
    return instance;
}

Localizer::~Localizer()
{
    deactivate();
}

void Localizer::loadFromFile(const QString &path)
{
    // The old state goes first, so a file that cannot be opened leaves the localizer empty and
    // inactive.
    deactivate();
    sections_.clear();
    values_.clear();
    index_ = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw LocalizerError(
            QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()).toStdString());
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        // A byte order mark would keep the first line from being recognised as a section.
        if (line.startsWith(QChar(0xfeff))) line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections_ << line.mid(1, line.size() - 2).trimmed();
            values_.append(QHash<QString, QString>());
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // "SMsgDlgYes=&Sim" splits at index 10. A repeated name replaces the earlier value; lines
        // before the first section or with nothing before '=' are dropped.
        if (eq > 0 && !values_.isEmpty()) values_.last().insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
}

void Localizer::setLanguageIndex(int index)
{
    // The index is not checked here; text() returns the fallback for one out of range.
    index_ = sections_.size() == 1 ? 0 : index;
}

void Localizer::activate()
{
    active_ = true;
    // Without an application only text() is served; a later call can still install the translator.
    if (!translator_ && QCoreApplication::instance()) {
        translator_ = std::make_unique<LocalizerTranslator>(this);
        QCoreApplication::installTranslator(translator_.get());
    }
}

void Localizer::deactivate()
{
    active_ = false;
    if (translator_) {
        // The static instance can outlive the application, and then there is nothing to remove the
        // translator from.
        if (QCoreApplication::instance()) QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
}

QString Localizer::text(const QString &name, const QString &fallback) const
{
    if (!active_ || index_ < 0 || index_ >= values_.size()) return fallback;
    return values_[index_].value(name, fallback);
}

} // namespace lang
