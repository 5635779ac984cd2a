/*
 * Edits a date as masked text and checks it when the focus leaves. Date() parses the text, and
 * both the day number and the exit check rest on it. A failed exit shows a message and takes the
 * focus back.
 */
#include "forms/DateEdit.h"

#include "app/uiservices.h"
#include "text/dateformat.h"

#include <QFocusEvent>

#include <algorithm>

TDateEdit::TDateEdit(QWidget *owner) : QLineEdit(owner)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
}

QDate TDateEdit::Date() const
{
    return QDate::fromString(text(), QStringLiteral("dd/MM/yyyy"));
}

void TDateEdit::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

double TDateEdit::DateValue() const
{
    const QDate d = Date();
    return d.isValid() ? text::toDays(text::wallClock(d)) : 0;
}

bool TDateEdit::isAcceptable() const
{
    const QString shown = text();
    // The mask's slashes stay in the text of an empty edit, so digits, not length, tell whether
    // something was typed.
    const bool typed = std::any_of(shown.begin(), shown.end(), [](QChar c) { return c.isDigit(); });
    return !typed || Date().isValid();
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A focus that only went to another window (a menu, a dialog: the message below) is no exit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason ||
        complaining_)
        return;
    lastExitOk_ = isAcceptable();
    if (lastExitOk_) return;
    // Keeps focus changes during the message from starting a second check.
    complaining_ = true;
    app::messageDlg(QStringLiteral("ATENÇÃO! Data inválida. Por favor verifique."), app::MsgIcon::Warning,
                    app::Ok);
    complaining_ = false;
    // Returning here leaves lastExitOk_ false until a later exit passes the check.
    setFocus();
    selectAll();
}
