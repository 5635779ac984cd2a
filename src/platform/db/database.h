#pragma once

#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace db
{

class Query;

// A named database component: owns a parameter list of KEY=VALUE lines and is either not connected,
// attached to a connection of the host, or connected by itself (then its after-connect hook runs).
class Database : public QObject
{
    Q_OBJECT
public:
    enum class State { NotConnected, Attached, Connected };
    using AfterConnect = std::function<void(Database &)>;
    // Opens a connection of a driver ("ORACLE", "SQLITE") under the given Qt connection name.
    using Opener = std::function<QSqlDatabase(const Database &, const QString &connectionName)>;

    explicit Database(const QString &databaseName = {}, QObject *parent = nullptr);
    ~Database() override;

    // The component that carries this database name (letter case ignored), or nullptr.
    static Database *find(const QString &databaseName);
    // The Qt connection name under which a host registers the connection behind a handle.
    static QString connectionNameForHandle(quint32 handle);
    static void registerOpener(const QString &driverName, Opener opener);

    QString databaseName() const { return databaseName_; }
    void setDatabaseName(const QString &name);
    QString driverName() const { return driverName_; }
    void setDriverName(const QString &name);

    QStringList params() const { return params_; }
    // Only while not connected.
    void setParams(const QStringList &lines);
    void setParamsText(const QString &text);
    // The value of the first line whose key matches (letter case ignored); empty when there is none.
    QString paramValue(const QString &key) const;
    bool hasParam(const QString &key) const;

    void setAfterConnect(AfterConnect hook) { afterConnect_ = std::move(hook); }

    State state() const { return state_; }
    bool connected() const { return state_ != State::NotConnected; }
    // Connects by itself when not connected; the after-connect hook runs on the new connection.
    void open();
    // Closes the queries that use it; a connection of its own is closed, an attached one only let go.
    void close();
    void attach(quint32 handle);
    void detach() { close(); }
    void closeDataSets();

    // The connection, opening one when not connected.
    QSqlDatabase connection();
    // The file of an SQLite connection, or empty (not connected, a server database).
    QString fileName() const;

private:
    void protectFile() const;
    void reopen();
    friend class Query;
    void checkNotConnected(const char *what) const;

    QString databaseName_;
    QString driverName_ = QStringLiteral("ORACLE");
    QStringList params_;
    AfterConnect afterConnect_;
    State state_ = State::NotConnected;
    QString connectionName_;
    QSet<Query *> dataSets_;
};

} // namespace db
