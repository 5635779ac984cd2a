#pragma once

#include <QComboBox>
#include <QPointer>
#include <QVariant>

namespace db
{
class Query;
}

// A drop-down list over the rows of a query: shows ListField, stands for KeyField. Not bound to a record:
// KeyValue is what the user picked (null when nothing is picked). The list follows the query's opening and
// closing.
class TDBLookupComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *owner = nullptr);

    void setListSource(db::Query *query, const QString &keyField, const QString &listField);
    QVariant KeyValue() const;
    // Picks the first row whose key equals the value (numbers compare as numbers); no match picks nothing.
    void setKeyValue(const QVariant &value);

private:
    void reload();

    QPointer<db::Query> query_;
    QString keyField_;
    QString listField_;
};
