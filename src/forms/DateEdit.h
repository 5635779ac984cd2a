#pragma once

#include <QDate>
#include <QLineEdit>

// A date edit with a masked input "dd/mm/yyyy"; a text that is not a whole, real date reads as no date.
class TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *owner = nullptr);

    // An invalid date when the edit is empty or holds no real date.
    QDate Date() const;
    // An invalid date empties the edit.
    void setDate(const QDate &date);
    // The date as days since 30/12/1899; 0 when there is none.
    double DateValue() const;
};
