/*
 * Manages named database connections on top of Qt's SQL module. open() looks up the opener for the
 * driver name, lets it add a Qt connection under a fresh name, then runs the after-connect hook;
 * attach() instead borrows a connection already registered under a name made from a handle.
 * connection() opens on demand and replaces a lost connection of the object's own. Qt finds
 * connections by name, so the object keeps just that name and a state, and the state decides
 * whether close() removes the Qt connection.
 */
#include "db/database.h"

#include "db/translator.h"
#include "files/outputfiles.h"

#include "db/dberror.h"
#include "db/query.h"
#include "files/outputfiles.h"

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QUrl>

namespace db
{

namespace
{

// Holds the live objects for find() without owning them: the constructor adds each one and the
// destructor takes it out.
QList<Database *> &registry()
{
    static QList<Database *> list;
    return list;
}

QSqlDatabase openQt(const QString &qtDriver, const QString &connectionName, const QString &databaseName,
                    const Database &component)
{
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        throw DbError(
            QStringLiteral("The database driver %1 is not available on this machine").arg(qtDriver));
    QSqlDatabase c = QSqlDatabase::addDatabase(qtDriver, connectionName);
    c.setDatabaseName(databaseName);
    c.setUserName(component.paramValue(QStringLiteral("USER NAME")));
    c.setPassword(component.paramValue(QStringLiteral("PASSWORD")));
    // The result is not checked here; Database::open() asks isOpen() and takes the error text from
    // the returned connection.
    c.open();
    return c;
}

QHash<QString, Database::Opener> &openers()
{
    // The keys are in upper case because open() and registerOpener() convert the driver name
    // before using it. Registering a name that is already here replaces its opener.
    static QHash<QString, Database::Opener> map = {
        {QStringLiteral("ORACLE"),
         [](const Database &d, const QString &name) {
             return openQt(QStringLiteral("QOCI"), name, d.paramValue(QStringLiteral("SERVER NAME")), d);
         }},
        {QStringLiteral("SQLITE"),
         [](const Database &d, const QString &name) {
             QString file = d.paramValue(QStringLiteral("DATABASE NAME"));
             if (file.isEmpty()) file = d.paramValue(QStringLiteral("SERVER NAME"));
             return openQt(QStringLiteral("QSQLITE"), name, file, d);
         }},
    };
    return map;
}

QString keyOf(const QString &line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    // "Server Name = x" gives "Server Name"; a line without "=" is a key as a whole.
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

} // namespace

Database::Database(const QString &databaseName, QObject *parent) : QObject(parent)
{
    // Comes before the registration: a duplicate name throws, the destructor then does not run,
    // and the registry would keep a pointer to an object that is gone.
    setDatabaseName(databaseName);
    registry().append(this);
}

Database::~Database()
{
    close();
    registry().removeAll(this);
}

Database *Database::find(const QString &databaseName)
{
    // Unnamed databases are passed over, so several may exist and an empty name finds none.
    for (Database *d : registry())
        if (!d->databaseName_.isEmpty() && d->databaseName_.compare(databaseName, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

QString Database::connectionNameForHandle(quint32 handle)
{
    // Eight hexadecimal digits with leading zeros: handle 0x1f gives "korva-handle-0000001f". A
    // connection must be registered with Qt under this name before attach() can find it.
    return QStringLiteral("korva-handle-%1").arg(handle, 8, 16, QLatin1Char('0'));
}

void Database::registerOpener(const QString &driverName, Opener opener)
{
    openers().insert(driverName.toUpper(), std::move(opener));
}

void Database::setDatabaseName(const QString &name)
{
    checkNotConnected("change the database name of");
    Database *other = name.isEmpty() ? nullptr : find(name);
    // The comparison with this lets an object take its own name again, for instance in different
    // case.
    if (other && other != this) throw DbError(QStringLiteral("Duplicate database name '%1'").arg(name));
    databaseName_ = name;
}

void Database::setDriverName(const QString &name)
{
    checkNotConnected("change the driver of");
    driverName_ = name;
}

void Database::checkNotConnected(const char *what) const
{
    if (state_ != State::NotConnected)
        throw DbError(QStringLiteral("Cannot %1 the connected database '%2'")
                          .arg(QString::fromLatin1(what), databaseName_));
}

void Database::setParams(const QStringList &lines)
{
    checkNotConnected("change the parameters of");
    params_ = lines;
}

void Database::setParamsText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A final line break yields one empty part too many: "A=1\nB=2\n" splits into three, of which
    // two stay. Just one is removed, so other blank lines are kept.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    setParams(lines);
}

QString Database::paramValue(const QString &key) const
{
    for (const QString &line : params_) {
        // The first line with the key counts. Its value starts after the first "=" and is not
        // trimmed, so "SERVER NAME=DSN=x" gives "DSN=x".
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
            const int eq = line.indexOf(QLatin1Char('='));
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    return QString();
}

// Tells a key with an empty value from a missing one; paramValue() gives an empty text for both.
bool Database::hasParam(const QString &key) const
{
    for (const QString &line : params_)
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void Database::open()
{
    if (state_ != State::NotConnected) return;
    const auto opener = openers().value(driverName_.toUpper());
    if (!opener)
        throw DbError(
            QStringLiteral("Unknown database driver '%1' for database '%2'").arg(driverName_, databaseName_));
    static int counter = 0;
    // The counter makes each name new, which lets reopen() open a second connection while the lost
    // one is still registered.
    const QString name = QStringLiteral("korva-db-%1-%2").arg(databaseName_).arg(++counter);
    QString failure;
    {
        // The block ends the life of c before removeDatabase() is called below; Qt expects no copy
        // of a connection to be in use when it is removed.
        QSqlDatabase c;
        try {
            c = opener(*this, name);
        } catch (const DbError &) {
            // The opener may have registered the name before it threw. c was not assigned, so it
            // does not hold the connection here.
            QSqlDatabase::removeDatabase(name);
            setConnectionTranslator(name, nullptr);
            throw;
        }
        if (!c.isOpen()) failure = c.lastError().text().trimmed();
    }
    if (!failure.isNull()) {
        QSqlDatabase::removeDatabase(name);
        setConnectionTranslator(name, nullptr);
        throw DbError(QStringLiteral("Cannot connect to database '%1': %2").arg(databaseName_, failure));
    }
    // Name and state are set before the next steps because both need them: fileName() is empty
    // while not connected, and a hook that calls connection() would otherwise open again.
    connectionName_ = name;
    state_ = State::Connected;
    protectFile();
    // A failing step leaves the connection open with the steps before it done.
    if (afterConnect_) afterConnect_(*this);
}

void Database::close()
{
    // The queries are closed while their connection still exists.
    closeDataSets();
    if (state_ == State::Connected) {
        {
            // The false keeps Qt from opening the connection just to have it closed.
            QSqlDatabase c = QSqlDatabase::database(connectionName_, false);
            c.close();
        }
        QSqlDatabase::removeDatabase(connectionName_);
        // The opener may have given the connection a translator of its own; it goes with the connection.
        setConnectionTranslator(connectionName_, nullptr);
    }
    connectionName_.clear();
    state_ = State::NotConnected;
}

void Database::attach(quint32 handle)
{
    checkNotConnected("attach");
    const QString name = connectionNameForHandle(handle);
    if (!QSqlDatabase::contains(name))
        throw DbError(QStringLiteral("Invalid database handle 0x%1").arg(handle, 8, 16, QLatin1Char('0')));
    if (!QSqlDatabase::database(name, false).isOpen())
        throw DbError(QStringLiteral("The connection of database handle 0x%1 is not open")
                          .arg(handle, 8, 16, QLatin1Char('0')));
    connectionName_ = name;
    // Attached rather than Connected marks the connection as borrowed: close() merely forgets it,
    // and connection() does not try to replace it when it is lost.
    state_ = State::Attached;
    protectFile();
}

void Database::closeDataSets()
{
    // Looping over a copy stays valid even if a query takes itself out of dataSets_ while it
    // closes.
    const auto sets = dataSets_;
    for (Query *q : sets)
        q->close();
    dataSets_.clear();
}

QString Database::fileName() const
{
    if (state_ == State::NotConnected) return {};
    const QSqlDatabase c = QSqlDatabase::database(connectionName_, false);
    if (c.driverName() != QLatin1String("QSQLITE")) return {};
    // A connection opened by URI names its file as file:///path?options.
    if (c.connectOptions().contains(QLatin1String("QSQLITE_OPEN_URI")))
        return QUrl(c.databaseName()).toLocalFile();
    return c.databaseName();
}

// No file the process writes may replace the database it reads (a PDF typed over d.db in a save box).
void Database::protectFile() const
{
    files::OutputSet::protectInEverySet(fileName());
}

QSqlDatabase Database::connection()
{
    if (state_ == State::NotConnected) open();
    // Without a translator for the connection no loss is noticed. The lambda's copy of the
    // connection is gone by the time reopen() removes it.
    if (state_ == State::Connected && [this] {
            const QSqlDatabase c = QSqlDatabase::database(connectionName_, false);
            const TranslatorPtr t = translatorFor(c);
            return t && t->connectionLost(c);
        }())
        reopen();
    return QSqlDatabase::database(connectionName_, false);
}

// A connection of its own that was lost is replaced by a new one with the session's state (the opener's and
// the after-connect hook's); the open queries keep the rows they read. Until a new one opens, the lost one
// stays, so the next statement tries again.
void Database::reopen()
{
    const QString lost = connectionName_;
    // open() does nothing in any other state. Setting the state directly, instead of calling
    // close(), leaves the queries open.
    state_ = State::NotConnected;
    try {
        open();
    } catch (...) {
        // open() sets Connected only once the new connection is up, so this state tells a failure
        // after connecting from a failure to connect.
        if (state_ == State::Connected) {
            // The new connection opened but its session steps failed: it goes, the lost one stays.
            {
                QSqlDatabase c = QSqlDatabase::database(connectionName_, false);
                c.close();
            }
            QSqlDatabase::removeDatabase(connectionName_);
            setConnectionTranslator(connectionName_, nullptr);
        }
        connectionName_ = lost;
        state_ = State::Connected;
        throw;
    }
    {
        // connectionName_ holds the new name by now, so the old connection is reached through the
        // saved one.
        QSqlDatabase c = QSqlDatabase::database(lost, false);
        c.close();
    }
    QSqlDatabase::removeDatabase(lost);
    setConnectionTranslator(lost, nullptr);
}

} // namespace db
