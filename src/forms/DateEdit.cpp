#include "forms/DateEdit.h"

#include "text/dateformat.h"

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
