/*
 * Fills a combo box from a query, with one field as the visible text and another as the item's
 * data. Opening or closing the query reloads the list, and the pick is carried over by its key,
 * not its position.
 */
#include "forms/DBLookupComboBox.h"

#include "db/field.h"
#include "db/query.h"

TDBLookupComboBox::TDBLookupComboBox(QWidget *owner) : QComboBox(owner)
{
    setEditable(false);
}

void TDBLookupComboBox::setListSource(db::Query *query, const QString &keyField, const QString &listField)
{
    if (query_) disconnect(query_, nullptr, this, nullptr);
    query_ = query;
    keyField_ = keyField;
    listField_ = listField;
    connect(query, &db::Query::afterOpen, this, [this] { reload(); });
    connect(query, &db::Query::afterClose, this, [this] { reload(); });
    reload();
}

void TDBLookupComboBox::reload()
{
    // Read before clear(), which drops the items and their keys. If the query is inactive the list
    // stays empty, and the next reload starts from a null key.
    const QVariant keep = KeyValue();
    const QSignalBlocker quiet(this);
    clear();
    if (!query_ || !query_->isActive()) return;
    db::Field *key = query_->findField(keyField_);
    db::Field *shown = query_->findField(listField_);
    if (!key || !shown) return;
    for (int r = 0; r < query_->recordCount(); ++r) {
        const QVariant text = query_->valueAt(r, shown->index());
        addItem(text.isNull() ? QString() : text.toString(), query_->valueAt(r, key->index()));
    }
    // Also needed when nothing was picked: Qt selects the first item added to an empty list, and a
    // null key sets the index back to -1.
    setKeyValue(keep);
}

QVariant TDBLookupComboBox::KeyValue() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void TDBLookupComboBox::setKeyValue(const QVariant &value)
{
    int found = -1;
    if (!value.isNull() && value.isValid()) {
        for (int i = 0; i < count() && found < 0; ++i) {
            const QVariant k = itemData(i);
            if (db::isNumber(k) && db::isNumber(value) ? k.toDouble() == value.toDouble() : k == value)
                found = i;
        }
    }
    setCurrentIndex(found);
}
