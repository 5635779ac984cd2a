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

    // Whether the edit holds a real date or nothing (a text such as 31/02/2026 does not).
    bool isAcceptable() const;
    // Whether the last exit left the edit acceptable; the form's run guard refuses a click after one that did
    // not.
    bool lastExitSucceeded() const { return lastExitOk_; }

protected:
    // Leaving the edit with a text that is no date says so and keeps the focus here, as a code that does not
    // exist does in a code edit.
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool lastExitOk_ = true;
    bool complaining_ = false;
};
