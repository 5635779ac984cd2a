/*
 * Runs SQL text on a named database and, for a statement with rows, reads the whole result into
 * memory. prepare() gets the connection, translates the text where the driver has a translator,
 * and turns named parameters into positional ones; runOne() then binds and executes each resulting
 * statement. open() fills rows_ and fields_ and registers the query with its Database, while
 * execSql() only returns a row count. The cursor methods move over the cached rows without
 * touching the connection, and closing drops the cache. Snapshot wraps a translator's snapshot in
 * a scope.
 */
#include "db/query.h"

#include "db/database.h"
#include "db/dberror.h"
#include "db/sqltext.h"
#include "db/translator.h"
#include "text/numberformat.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db
{

// What one run needs: the statements are in execution order, and open() takes its rows from the
// last one. The translator may be null, in which case the SQL text runs as written and values pass
// unconverted.
struct Query::Prepared {
    QSqlDatabase connection;
    TranslatorPtr translator;
    QList<PositionalSql> statements;
};

namespace
{

DataType typeOfMeta(int id)
{
    switch (id) {
    case QMetaType::Double:
    case QMetaType::Float:
        return DataType::Float;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return DataType::Integer;
    case QMetaType::QDate:
        return DataType::Date;
    case QMetaType::QDateTime:
        return DataType::DateTime;
    case QMetaType::QByteArray:
        return DataType::Blob;
    case QMetaType::UnknownType:
        return DataType::Unknown;
    default:
        return DataType::String;
    }
}

// Gives a null that still carries a type, so the driver learns what kind of null it binds. Unknown
// would fall to the string case, but runOne refuses such a parameter first.
QVariant nullOf(DataType type)
{
    switch (type) {
    case DataType::Float:
        return QVariant(QMetaType(QMetaType::Double));
    case DataType::Integer:
        return QVariant(QMetaType(QMetaType::LongLong));
    case DataType::Date:
        return QVariant(QMetaType(QMetaType::QDate));
    case DataType::DateTime:
        return QVariant(QMetaType(QMetaType::QDateTime));
    case DataType::Blob:
        return QVariant(QMetaType(QMetaType::QByteArray));
    default:
        return QVariant(QMetaType(QMetaType::QString));
    }
}

} // namespace

Query::Query(QObject *parent) : QObject(parent) {}

Query::Query(const QString &databaseName, QObject *parent) : QObject(parent), databaseName_(databaseName) {}

// No afterClose from here: listeners would receive a pointer to a query that is being destroyed.
Query::~Query()
{
    closeNoSignal();
}

// Closing comes first, since the cached rows belong to the old database. The new name is not
// checked here; database() looks it up at each use and throws when it is unknown.
void Query::setDatabaseName(const QString &name)
{
    close();
    databaseName_ = name;
}

// Parameters whose names occur in the new text keep their values, so a caller may change the SQL
// and set only the new ones.
void Query::setSql(const QStringList &lines)
{
    close();
    sql_ = lines;
    params_.reset(parameterNames(sqlText()));
}

// Goes through setSql for each line, so an open query closes and the parameter list is rebuilt
// from the text so far.
void Query::addSql(const QString &line)
{
    QStringList lines = sql_;
    lines << line;
    setSql(lines);
}

Database &Query::database() const
{
    Database *d = Database::find(databaseName_);
    if (!d) fail(QStringLiteral("Unknown database name '%1'").arg(databaseName_));
    return *d;
}

namespace
{
// SET ROLE ... IDENTIFIED BY carries a password, whoever runs it.
bool carriesSecret(const QString &sql)
{
    return firstKeyword(sql) == QLatin1String("SET") &&
           sql.contains(QLatin1String("IDENTIFIED"), Qt::CaseInsensitive);
}
} // namespace

// Always throws. The message gets the first line of the SQL for orientation, unless the statement
// is marked secret or carries a password; then the reason stands alone.
void Query::fail(const QString &reason) const
{
    const QString line = secretStatement_ || carriesSecret(sqlText()) ? QString() : firstLine(sqlText());
    throw DbError(line.isEmpty() ? reason.trimmed() : reason.trimmed() + QStringLiteral("\nSQL: ") + line);
}

namespace
{

// Connections whose statement is running with the event loop called from inside it (a progress window).
// SQLite forbids using such a connection until the statement returns; a statement started from that loop is
// refused.
QSet<QString> &readingWithEvents()
{
    static QSet<QString> names;
    return names;
}

} // namespace

// Both text checks come before database.connection(), so an empty statement or one with a NUL does
// not open a connection. Errors from connecting and translating are rethrown through fail(), which
// adds the SQL line.
Query::Prepared Query::prepare(Database &database) const
{
    if (firstLine(sqlText()).isEmpty()) fail(QStringLiteral("The query has no statement"));
    // The database would stop reading at a NUL and run the text before it: refuse the whole statement.
    if (const qsizetype nul = sqlText().indexOf(QChar(0)); nul >= 0)
        throw DbError(
            QStringLiteral("The statement holds a NUL character at offset %1; nothing was run").arg(nul));
    Prepared p;
    try {
        p.connection = database.connection();
        p.translator = translatorFor(p.connection);
        // The translator is told which parameters hold dates, by upper-case name. Their types must
        // therefore be set before open() or execSql(), as the translated text can depend on them.
        QStringList dateParams;
        for (int i = 0; i < params_.count(); ++i)
            if (params_[i].dataType() == DataType::Date || params_[i].dataType() == DataType::DateTime)
                dateParams << params_[i].name().toUpper();
        const QStringList statements =
            p.translator ? p.translator->translate(sqlText(), dateParams) : QStringList{sqlText()};
        for (const QString &s : statements)
            p.statements << toPositional(s);
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
    if (readingWithEvents().contains(p.connection.connectionName()))
        fail(QStringLiteral("Another statement is being read on this connection; this one cannot start "
                            "before it ends"));
    return p;
}

namespace
{

// The database's own text of an error. ODBC drivers decorate it: psqlODBC ends each error with
// ";\nError while preparing parameters", which says nothing the server's text does not.
QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    static const QLatin1String odbcTrailer(";\nError while preparing parameters");
    if (text.trimmed().endsWith(odbcTrailer)) text = text.trimmed().chopped(odbcTrailer.size());
    return text;
}

// The database's error: the connection's own fault in its one line, else the statement's error.
[[noreturn]] void databaseError(const QSqlError &e, const QSqlDatabase &connection,
                                const TranslatorPtr &translator,
                                const std::function<void(const QString &)> &fail)
{
    // A connection fault is thrown without fail(), so its message carries no SQL line.
    if (translator)
        if (const QString line = translator->connectionFault(connection, e); !line.isEmpty())
            throw DbError(line);
    const QString text = errorText(e);
    fail(text);
    // Not reached in practice, as fail throws; it keeps the [[noreturn]] promise, which a
    // std::function cannot express.
    throw DbError(text);
}

void runOne(QSqlQuery &q, const QSqlDatabase &connection, const PositionalSql &statement,
            const Params &params, const TranslatorPtr &translator,
            const std::function<void(const QString &)> &fail)
{
    // Must be set before the statement is prepared and run. It lets the driver skip keeping rows
    // for backward moves, which open() does not need because it caches them itself.
    q.setForwardOnly(true);
    if (!q.prepare(statement.text)) databaseError(q.lastError(), connection, translator, fail);
    // Binding is by position, so a name is bound once for each place it stands: for :a, :b, :a the
    // loop adds three values, two of them from the same Param.
    for (const QString &name : statement.occurrences) {
        const Param *p = params.find(name);
        if (!p) fail(QStringLiteral("Parameter '%1' not found").arg(name));
        if (p->dataType() == DataType::Unknown) fail(QStringLiteral("No value for parameter '%1'").arg(name));
        QVariant v = p->isNull() ? nullOf(p->dataType()) : p->value();
        if (translator) {
            try {
                v = translator->toStorage(v);
            } catch (const std::exception &e) {
                fail(QStringLiteral("Parameter '%1': %2").arg(name, QString::fromUtf8(e.what())));
            }
        }
        q.addBindValue(v);
    }
    if (!q.exec()) databaseError(q.lastError(), connection, translator, fail);
}

// A statement that a translator turned into several (an anonymous block) runs as a whole or not at all, as
// Oracle undoes a block's work when an error leaves it.
template <typename F> void asOneUnit(const QSqlDatabase &connection, qsizetype statements, F run)
{
    // A single statement needs no savepoint, since the database already applies it entirely or not
    // at all.
    if (statements < 2) {
        run();
        return;
    }
    QSqlQuery unit(connection);
    if (!unit.exec(QStringLiteral("SAVEPOINT korva_unit")))
        throw DbError(QStringLiteral("Cannot start the block: ") + unit.lastError().text());
    try {
        run();
    } catch (...) {
        // ROLLBACK TO undoes the work but leaves the savepoint in place, so RELEASE must follow to
        // remove it. The results are ignored so that the original error is the one rethrown.
        unit.exec(QStringLiteral("ROLLBACK TO korva_unit"));
        unit.exec(QStringLiteral("RELEASE korva_unit"));
        throw;
    }
    if (!unit.exec(QStringLiteral("RELEASE korva_unit")))
        throw DbError(QStringLiteral("Cannot end the block: ") + unit.lastError().text());
}

} // namespace

void Query::open()
{
    if (active_) return;
    // A statement that returns no rows is refused before it runs, so that opening it changes nothing.
    const QString keyword = firstKeyword(sqlText());
    // An empty keyword passes this test: prepare() refuses a statement without text, and the
    // isSelect() check below refuses a result without rows.
    if (!keyword.isEmpty() && keyword != QLatin1String("SELECT") && keyword != QLatin1String("WITH"))
        fail(QStringLiteral("The statement returns no rows; it cannot be opened"));
    Database &d = database();
    const Prepared p = prepare(d);
    const auto failFn = [this](const QString &reason) { fail(reason); };
    // The caller's error inside the callback is the statement's error (the database only says "interrupted").
    std::exception_ptr tickError;
    // The exception is stored instead of being let out through the database's callback. Returning
    // false stops the statement, and the handler at the end of the read rethrows the stored
    // exception in place of the resulting DbError.
    const auto tick = [this, &tickError] {
        try {
            return whileRunning_();
        } catch (...) {
            tickError = std::current_exception();
            return false;
        }
    };
    const StatementTranslator::Watch watch =
        whileRunning_ && p.translator ? p.translator->watch(p.connection, tick) : nullptr;
    const QString connectionName = p.connection.connectionName();
    // Comes after prepare(), which refuses a connection that is in this set; entered earlier, the
    // query would block itself.
    if (watch) readingWithEvents().insert(connectionName);
    // Takes the name out again on return and on a throw alike; a name left behind would block
    // later statements on this connection.
    const auto reading = qScopeGuard([&] {
        if (watch) readingWithEvents().remove(connectionName);
    });
    try {
        QSqlQuery q(p.connection);
        for (int i = 0; i < p.statements.size(); ++i) {
            // Statements before the last only prepare the ground, so each runs on a QSqlQuery of
            // its own and its result is dropped.
            if (i + 1 < p.statements.size()) {
                QSqlQuery step(p.connection);
                runOne(step, p.connection, p.statements[i], params_, p.translator, failFn);
                continue;
            }
            runOne(q, p.connection, p.statements[i], params_, p.translator, failFn);
        }
        if (!q.isSelect()) fail(QStringLiteral("The statement returns no rows; it cannot be opened"));
        const QSqlRecord record = q.record();
        const int columns = record.count();
        // Rows are appended below, so the cache must start empty, also after an earlier open that
        // threw while reading.
        clearCache();
        using Column = StatementTranslator::Column;
        std::vector<Column> kinds = p.translator ? p.translator->resultColumns(q) : std::vector<Column>();
        // Pads the list to one entry per column, so kinds[c] is valid even without a translator or
        // when it returns fewer entries.
        kinds.resize(columns, Column::Expression);
        while (q.next()) {
            std::vector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = p.translator ? p.translator->value(q, c, kinds[c]) : q.value(c);
            rows_.push_back(std::move(row));
        }
        // next() returns false at the end and on an error alike; only lastError() tells them
        // apart. Rows read before an error are discarded, so a partial result is not taken for a
        // whole one.
        if (q.lastError().isValid()) {
            clearCache();
            databaseError(q.lastError(), p.connection, p.translator, failFn);
        }
        // The type comes from the values, not the declaration. Nulls are skipped, and Integer
        // keeps scanning because a later row may widen it: null, 1, 2.5 gives Integer at 1 and
        // Float at 2.5, where the scan stops. Any other type ends the scan at once.
        for (int c = 0; c < columns; ++c) {
            DataType type = DataType::Unknown;
            for (const auto &row : rows_) {
                if (row[c].isNull()) continue;
                const DataType t = typeOfMeta(row[c].typeId());
                if (type == DataType::Unknown || (type == DataType::Integer && t == DataType::Float))
                    type = t;
                if (type != DataType::Integer) break;
            }
            // With no rows or only nulls there is no value to judge by, so the translator's column
            // kind decides first and then the type the driver reports.
            if (type == DataType::Unknown)
                type = kinds[c] == Column::Date ? DataType::DateTime
                                                : typeOfMeta(record.field(c).metaType().id());
            fields_.push_back(std::make_unique<Field>(this, c, record.fieldName(c), type));
        }
    } catch (const DbError &) {
        if (tickError) std::rethrow_exception(tickError);
        throw;
    }
    // The query becomes active only once rows and fields are complete. Registering in dataSets_
    // lets the Database close it later, and the signal goes last so that listeners find it fully
    // open.
    active_ = true;
    current_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
    openedOn_ = &d;
    d.dataSets_.insert(this);
    Q_EMIT afterOpen(this);
}

// Returns the count of the last statement only, not a sum; Qt reports -1 when the driver cannot
// tell. Rows already opened on this query stay as they are.
int Query::execSql()
{
    Database &d = database();
    const Prepared p = prepare(d);
    const auto failFn = [this](const QString &reason) { fail(reason); };
    int affected = 0;
    asOneUnit(p.connection, p.statements.size(), [&] {
        for (const PositionalSql &s : p.statements) {
            QSqlQuery q(p.connection);
            runOne(q, p.connection, s, params_, p.translator, failFn);
            affected = q.numRowsAffected();
        }
    });
    return affected;
}

// The Database holds a plain pointer to this query, so it must be removed there before the query
// goes away. Repeated calls do no harm, as openedOn_ is cleared.
void Query::closeNoSignal()
{
    if (openedOn_) {
        openedOn_->dataSets_.remove(this);
        openedOn_ = nullptr;
    }
    active_ = false;
    bof_ = eof_ = true;
    clearCache();
}

void Query::close()
{
    if (!active_) return;
    closeNoSignal();
    Q_EMIT afterClose(this);
}

// Destroys the Field objects, so references from field() or fieldByName() end with the close.
void Query::clearCache()
{
    rows_.clear();
    fields_.clear();
}

void Query::first()
{
    current_ = 0;
    bof_ = true;
    eof_ = rows_.empty();
}

// The end flag is raised by a step past the last row, not by arriving on it, and the cursor then
// stays put. With two rows: 0 to 1, eof_ false; the next call stays at 1 with eof_ true. A loop
// until eof_ thus visits both rows.
void Query::next()
{
    if (!active_ || rows_.empty()) {
        eof_ = true;
        return;
    }
    if (current_ + 1 < recordCount()) {
        ++current_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Query::prior()
{
    if (!active_ || rows_.empty()) {
        bof_ = true;
        return;
    }
    if (current_ > 0) {
        --current_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

// Unlike next(), this raises eof_ while standing on the last row, so a loop that tests eof_ ends
// immediately after it.
void Query::last()
{
    current_ = rows_.empty() ? 0 : recordCount() - 1;
    eof_ = true;
    bof_ = rows_.empty();
}

// A row out of range is ignored and the cursor stays. On a valid row eof_ is false, even on the
// last one.
void Query::setRecNo(int row)
{
    if (row < 0 || row >= recordCount()) return;
    current_ = row;
    bof_ = row == 0;
    eof_ = false;
}

namespace
{

bool valueMatches(const Field &field, const QVariant &have, const QVariant &want, LocateOptions options)
{
    // A stored null matches a sought null or empty text; a sought null does not match a stored
    // value.
    if (have.isNull() || want.isNull()) return have.isNull() && (want.isNull() || want.toString().isEmpty());
    const bool partial = options & LocatePartialKey;
    // Numbers compare by value whatever their types, so integer 5 finds 5.0. A partial key skips
    // this and compares text: 12 finds 123 by its first characters.
    if (!partial && isNumber(have) && isNumber(want)) return have.toDouble() == want.toDouble();
    // A sought QDate converts to the start of its day, so it finds a stored midnight but not 10:00
    // on that day.
    if (!partial && have.typeId() == QMetaType::QDateTime &&
        (want.typeId() == QMetaType::QDateTime || want.typeId() == QMetaType::QDate))
        return have.toDateTime() == want.toDateTime();
    const QString a = field.stringOf(have);
    const QString b = isNumber(want) ? text::floatToStr(want.toDouble()) : field.stringOf(want);
    const Qt::CaseSensitivity cs =
        (options & LocateCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
}

} // namespace

// Names are separated by semicolons and pair with the values by position; a row must match on all
// of them. The search starts at row 0 whatever the current row, and the cursor moves only on a
// match.
bool Query::locate(const QString &fieldNames, const QVariantList &values, LocateOptions options)
{
    if (!active_) fail(QStringLiteral("Cannot locate on a closed query"));
    QList<Field *> keyFields;
    for (const QString &name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keyFields << &fieldByName(name.trimmed());
    if (keyFields.size() != values.size()) fail(QStringLiteral("Locate needs one value per field"));
    for (int r = 0; r < recordCount(); ++r) {
        bool all = true;
        for (int k = 0; k < keyFields.size() && all; ++k)
            all = valueMatches(*keyFields[k], rows_[r][keyFields[k]->index()], values[k], options);
        if (all) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

Field &Query::field(int index)
{
    if (index < 0 || index >= fieldCount()) fail(QStringLiteral("Field index %1 out of range").arg(index));
    return *fields_[index];
}

// Letter case is ignored and the first match wins, so of two result columns with the same name the
// second is reachable only by index.
Field *Query::findField(const QString &name)
{
    for (auto &f : fields_)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field &Query::fieldByName(const QString &name)
{
    if (Field *f = findField(name)) return *f;
    fail(QStringLiteral("Field '%1' not found").arg(name));
    Q_UNREACHABLE();
}

// The column is not range-checked: Field passes the index it was created with. A closed or empty
// query gives an invalid variant, which Field reads as null.
QVariant Query::currentValue(int column) const
{
    if (!active_ || rows_.empty()) return QVariant();
    return rows_[current_][column];
}

QVariant Query::valueAt(int row, int column) const
{
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount()) return QVariant();
    return rows_[row][column];
}

} // namespace db

namespace db
{

// An unknown database name is not an error here: no snapshot starts, and commit() and the
// destructor then do nothing. A known database is connected if it was not yet.
Snapshot::Snapshot(const QString &databaseName)
{
    Database *d = Database::find(databaseName);
    if (!d) return;
    connection_ = d->connection();
    translator_ = translatorFor(connection_);
    started_ = translator_ && translator_->beginSnapshot(connection_);
}

// Reached with started_ still set when commit() was not called, for instance when an exception
// leaves the scope; the snapshot then ends uncommitted.
Snapshot::~Snapshot()
{
    if (started_) translator_->endSnapshot(connection_, false);
}

void Snapshot::commit()
{
    if (!started_) return;
    // Cleared before the call, so that if endSnapshot throws, the destructor does not end the same
    // snapshot a second time.
    started_ = false;
    translator_->endSnapshot(connection_, true);
}

} // namespace db
