/*
 * Shows a form's texts in one of its languages. Entries name a component, a property and one text
 * per language; attaching registers with a dispatcher and at once applies its active language,
 * which walks the entries, finds the targets by object name and sets their caption, hint or list
 * items. The language last applied also picks the texts messageText returns. An entry added after
 * that shows only at the next apply.
 */
#include "lang/langcomponent.h"

#include "lang/langdispatcher.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

namespace lang
{

namespace
{

void setCaption(QObject *o, bool isForm, const QString &text)
{
    // Tested first: the target is then form_ itself, so the static cast holds whatever the form's
    // class.
    if (isForm) {
        static_cast<QWidget *>(o)->setWindowTitle(text);
    } else if (auto *b = qobject_cast<QAbstractButton *>(o)) {
        b->setText(text);
        // A button sized for its first caption widens to a longer one rather than cutting it.
        const int needed = b->sizeHint().width();
        // A button fixed at 75 that needs 98 becomes fixed at 98, and a shorter caption later
        // leaves it there. One that is not fixed is resized only where its parent has no layout,
        // which would set the size itself.
        if (b->minimumWidth() == b->maximumWidth() && b->maximumWidth() < needed)
            b->setFixedWidth(needed);
        else if (b->width() < needed && b->parentWidget() && !b->parentWidget()->layout())
            b->resize(needed, b->height());
    } else if (auto *l = qobject_cast<QLabel *>(o)) {
        l->setText(text);
    } else if (auto *a = qobject_cast<QAction *>(o)) {
        a->setText(text);
    } else if (auto *w = qobject_cast<QWidget *>(o)) {
        w->setWindowTitle(text);
    }
}

void setHint(QObject *o, const QString &text)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setToolTip(text);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setToolTip(text);
}

} // namespace

LangComponent::LangComponent(QWidget *form, const QString &name) : QObject(form), form_(form)
{
    setObjectName(name);
}

LangComponent::~LangComponent()
{
    if (dispatcher_) dispatcher_->detach(this);
}

const QStringList &LangComponent::untranslatedProperties()
{
    static const QStringList list = {
        QStringLiteral("Category"),        QStringLiteral("SecondaryShortCuts"),
        QStringLiteral("HelpKeyword"),     QStringLiteral("InitialDir"),
        QStringLiteral("ActivePage"),      QStringLiteral("ImeName"),
        QStringLiteral("DefaultExt"),      QStringLiteral("FileName"),
        QStringLiteral("FieldName"),       QStringLiteral("PickList"),
        QStringLiteral("DisplayFormat"),   QStringLiteral("EditMask"),
        QStringLiteral("KeyList"),         QStringLiteral("LookupDisplayFields"),
        QStringLiteral("DropDownSpecRow"), QStringLiteral("TableName"),
        QStringLiteral("DatabaseName"),    QStringLiteral("IndexName"),
        QStringLiteral("MasterFields"),    QStringLiteral("SQL"),
        QStringLiteral("DeleteSQL"),       QStringLiteral("UpdateSQL"),
        QStringLiteral("ModifySQL"),       QStringLiteral("KeyFields"),
        QStringLiteral("LookupKeyFields"), QStringLiteral("LookupResultField"),
        QStringLiteral("DataField"),       QStringLiteral("KeyField"),
        QStringLiteral("ListField"),
    };
    return list;
}

// Drops entries for the properties listed above, in any letter case ("sql" as well as "SQL"), so
// apply never meets them.
void LangComponent::addEntry(const Entry &entry)
{
    if (untranslatedProperties().contains(entry.property, Qt::CaseInsensitive)) return;
    entries_.append(entry);
}

void LangComponent::attach(LangDispatcher *dispatcher)
{
    dispatcher_ = dispatcher;
    dispatcher->attach(this);
    apply(dispatcher->activeLanguage());
}

// Languages count from 1. The range is checked before anything is touched, so a bad index throws
// with the form and applied_ unchanged.
void LangComponent::apply(int language)
{
    if (language < 1 || language > languageCount())
        throw LangError(QStringLiteral("Invalid language index: %1 (the form %2 has %3 languages)")
                            .arg(language)
                            .arg(form_ ? form_->objectName() : QString())
                            .arg(languageCount())
                            .toStdString());
    if (!form_) return;
    for (const Entry &e : entries_) {
        // Language 2 reads texts[1]; an entry with fewer texts gives an empty string.
        const QString text = e.texts.value(language - 1);
        const bool isForm = e.component.isEmpty() || e.component == form_->objectName();
        QObject *target = isForm ? form_.data() : form_->findChild<QObject *>(e.component);
        if (!target) continue;
        const QString property = e.property.toLower();
        if (property == QLatin1String("caption"))
            setCaption(target, isForm, text);
        else if (property == QLatin1String("hint"))
            setHint(target, text);
        else if (property == QLatin1String("items")) {
            if (auto *combo = qobject_cast<QComboBox *>(target)) {
                const QStringList items = text.split(QLatin1Char('\n'));
                // Bounded by both counts: with three items and two lines the third item keeps its
                // text. Items are renamed in place, so the selected index stays.
                for (int i = 0; i < combo->count() && i < items.size(); ++i)
                    combo->setItemText(i, items[i]);
            }
        }
    }
    applied_ = language;
}

// Falls back to the key's first text when the applied language has none, and to an empty string
// for an unknown key.
QString LangComponent::messageText(const QString &key) const
{
    const QStringList texts = messages_.value(key);
    return texts.value(applied_ - 1, texts.value(0));
}

} // namespace lang
