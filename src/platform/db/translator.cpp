/*
 * Holds the translators registered for the process in two maps, one keyed by connection name and
 * one by Qt driver name. Registering a null translator removes the entry, so a connection without
 * its own falls back to its driver's.
 */
#include "db/translator.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace db
{

QVariant StatementTranslator::value(const QSqlQuery &query, int column, Column kind) const
{
    return fromStorage(query.value(column), kind);
}

namespace
{
// Built on first use, so a registration made during static initialization finds the map ready.
QHash<QString, TranslatorPtr> &byDriver()
{
    static QHash<QString, TranslatorPtr> map;
    return map;
}
QHash<QString, TranslatorPtr> &byConnection()
{
    static QHash<QString, TranslatorPtr> map;
    return map;
}
} // namespace

void setDriverTranslator(const QString &qtDriverName, TranslatorPtr translator)
{
    if (translator)
        byDriver().insert(qtDriverName, std::move(translator));
    else
        byDriver().remove(qtDriverName);
}

void setConnectionTranslator(const QString &connectionName, TranslatorPtr translator)
{
    if (translator)
        byConnection().insert(connectionName, std::move(translator));
    else
        byConnection().remove(connectionName);
}

TranslatorPtr translatorFor(const QSqlDatabase &connection)
{
    if (auto t = byConnection().value(connection.connectionName())) return t;
    // Null when the driver has no entry either.
    return byDriver().value(connection.driverName());
}

} // namespace db
