/*
 * Keeps a column of radio buttons in an exclusive button group, using each item's position as its
 * button id, so the checked id is the selected index.
 */
#include "forms/RadioGroup.h"

#include "app/application.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget *owner) : QWidget(owner), group_(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // idClicked comes from clicks, not from setChecked, so setItemIndex stays silent.
    connect(group_, &QButtonGroup::idClicked, this, app::guarded([this] {
                if (OnClick) OnClick(this);
            }));
}

void TRadioGroup::setItems(const QStringList &items)
{
    for (QAbstractButton *b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    items_ = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        b->setObjectName(objectName() + QString::number(i));
        group_->addButton(b, i);
        layout()->addWidget(b);
    }
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = group_->button(index)) {
        b->setChecked(true);
        return;
    }
    if (QAbstractButton *checked = group_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one call. An index without a button ends up here too.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
}

QRadioButton *TRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(group_->button(index));
}
