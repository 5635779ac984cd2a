#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QRadioButton;

// A column of radio buttons without a frame; one item is selected (ItemIndex), -1 when none is.
class TRadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *owner = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return items_; }
    int ItemIndex() const;
    // Selects an item without running OnClick; -1 clears the selection.
    void setItemIndex(int index);
    QRadioButton *button(int index) const;

    // Runs when the user picks an item.
    std::function<void(QObject *sender)> OnClick;

private:
    QButtonGroup *group_;
    QStringList items_;
};
