// korva-sql: translates an Oracle statement for the embedded database and optionally runs it.
//   korva-sql translate < stmt.sql
//   korva-sql run DB [--user USER] [--write] [--param name[:type]=value ...] [--time-limit S]
//                    [--memory-limit MIB] < stmt.sql
//   korva-sql plan DB < stmt.sql
// Types: float, int, text, date (YYYY-MM-DD), datetime (YYYY-MM-DD HH:MM:SS); without one the value's form
// decides. Rows come out as CSV with a header row.

#include "cli/cli.h"
#include "config/deploymentsettings.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/odbcdatabase.h"
#include "enterprise/oracletranslator.h"
#include "enterprise/serverdatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <sqlite3.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace
{

// One field of a CSV line, used for the header's names as well as the values. A null and an empty
// string both come out as an empty field.
QString csvField(const QVariant &v)
{
    if (v.isNull()) return QString();
    QString s;
    switch (v.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2
        // prints as 0.3.
        s = QString::number(v.toDouble(), 'g', 15);
        break;
    case QMetaType::QDateTime:
        s = enterprise::dateTimeToStorage(v.toDateTime());
        break;
    default:
        s = v.toString();
    }
    // Quotes go around a field only where a comma, a quote or a line break would otherwise split
    // it; inner quotes are doubled, so a"b becomes "a""b".
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r')))
        s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return s;
}

constexpr int kDefaultSeconds = 60, kMaxSeconds = 7 * 24 * 3600;
// The largest limit, 1 << 20 MiB, is 2^40 bytes, which is why Limits widens the number to qint64
// before it shifts.
constexpr int kDefaultMebibytes = 1024, kMaxMebibytes = 1 << 20;

// The limits a statement runs under: a time, and the memory the process takes beyond what it had when the
// statement began (SQLite's heap, and the rows read so far), checked from SQLite's progress handler; SQLite's
// own heap is also under its hard limit, which ends an allocation past it at once. Each ends the statement
// with Oracle's kind of message.
class Limits
{
public:
    // The deadline and the memory baseline are taken here, so the object has to be made right
    // before the statement runs. A null handle, for a connection that is not SQLite's, gets no
    // progress handler.
    Limits(sqlite3 *handle, int seconds, int mebibytes)
        : handle_(handle), seconds_(seconds), bytes_(qint64(mebibytes) << 20),
          deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)),
          baseline_(memoryInUse())
    {
        // SQLite's heap limit counts for the whole process, not for one connection. With a limit
        // of 0 the call is left out and the setting stays as it was.
        if (bytes_ > 0) sqlite3_hard_heap_limit64(bytes_);
        // Every few thousand steps of the statement's program: a few milliseconds at most.
        if (handle_) sqlite3_progress_handler(handle_, 20000, &Limits::check, this);
    }
    // The handler points at this object, so it is taken off before the object goes. The connection
    // must still be open then: main resets the limits before it closes the connection.
    ~Limits()
    {
        if (handle_) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
    }
    // SQLite holds the address given to the progress handler; a copy would not be the object whose
    // flags are set, and its destructor would take the handler off too early.
    Limits(const Limits &) = delete;
    Limits &operator=(const Limits &) = delete;

    // The message for a statement's error that one of the limits caused, else empty.
    QString messageFor(const QString &error) const
    {
        // The time limit is asked first, so it names the cause when both limits were passed.
        if (timedOut_)
            return QStringLiteral("ORA-01013: user requested cancel of current operation (the statement ran "
                                  "longer than %1 s; --time-limit sets the limit)")
                .arg(seconds_);
        // An allocation refused by SQLite's heap limit fails without check() having set a flag, so
        // that case is known only by the error's text.
        if (outOfMemory_ || (bytes_ > 0 && error.contains(QLatin1String("out of memory"))))
            return QStringLiteral("ORA-04030: out of process memory (the statement took more than %1 MiB; "
                                  "--memory-limit sets the limit)")
                .arg(bytes_ >> 20);
        // An empty result tells the caller to show the error as it came.
        return QString();
    }

private:
    // The process's peak resident memory (a cheap call, here every few milliseconds); on Windows SQLite's
    // heap.
    static qint64 memoryInUse()
    {
#ifndef _WIN32
        struct rusage usage {
        };
        getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_maxrss) * 1024; // KiB on Linux
#else
        return sqlite3_memory_used();
#endif
    }

    // Called by SQLite while the statement runs; a result other than 0 interrupts it. The error
    // that follows says only that it was interrupted, so the flags record which limit was the
    // cause.
    static int check(void *p)
    {
        auto *self = static_cast<Limits *>(p);
        // A limit of 0 switches its check off. The steady clock keeps a change of the system time
        // from ending a statement early or late.
        if (self->seconds_ > 0 && std::chrono::steady_clock::now() >= self->deadline_) self->timedOut_ = true;
        // Only the growth since the start counts: with a baseline of 100 MiB and a limit of 1024,
        // the statement stops once usage passes 1124 MiB. Where usage is the peak, memory given
        // back in between does not lower it.
        if (self->bytes_ > 0 && memoryInUse() - self->baseline_ > self->bytes_) self->outOfMemory_ = true;
        return self->timedOut_ || self->outOfMemory_ ? 1 : 0;
    }

    // Not owned: the connection closes it.
    sqlite3 *handle_;
    int seconds_;
    qint64 bytes_;
    std::chrono::steady_clock::time_point deadline_;
    qint64 baseline_;
    // Once set, neither flag is cleared, so messageFor() can still read the cause after the
    // statement has failed.
    bool timedOut_ = false;
    bool outOfMemory_ = false;
};

// The SQLite handle under a Qt connection, or null for a connection of another driver.
sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    const QVariant v = connection.driver() ? connection.driver()->handle() : QVariant();
    // The variant holds the pointer as a value of its own type; the name is compared first because
    // the cast below is valid for that type alone.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

// A text as an error echoes it: a long one cut, with its length.
QString echoed(const QString &text)
{
    // A text of 60 characters is shown whole; one of 61 shows its first 60 and "... (61
    // characters)".
    constexpr int kShown = 60;
    if (text.size() <= kShown) return text;
    return QStringLiteral("%1... (%2 characters)").arg(text.left(kShown)).arg(text.size());
}

// The offset of the first byte that is no part of well-formed UTF-8 (overlong forms, surrogates and code
// points past U+10FFFF included), or -1.
qsizetype invalidUtf8At(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        int length = 0;
        // Only the second byte's range depends on the first byte; later bytes take the full 80 to
        // BF.
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // The range starts at C2 because C0 and C1 could only begin overlong forms of ASCII
            // characters.
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // E0 9F BF would be U+07FF, which fits in two bytes, so the second byte starts at A0.
            if (c == 0xE0) low = 0xA0;
            // ED A0 80 would be U+D800, the first surrogate, so the second byte ends at 9F.
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // F0 8F BF BF would be U+FFFF, which fits in three bytes.
            if (c == 0xF0) low = 0x90;
            // F4 90 80 80 would be U+110000, one past the last code point.
            if (c == 0xF4) high = 0x8F;
        } else {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            // A sequence cut off by the end of the input is reported at its first byte, as is one
            // with a bad later byte: "a" followed by a lone C3 gives 1.
            if (i + k >= n) return i;
            const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (b[i + k] < lo || b[i + k] > hi) return i;
        }
        i += length;
    }
    return -1;
}

// Gives a query's parameter the value of one --param assignment. The value is tried as a number, a
// date and a date with time; the type, given or derived, then picks which reading is used, and a
// reading that failed throws.
void setParam(db::Query &q, const QString &assignment)
{
    const int eq = assignment.indexOf(QLatin1Char('='));
    // This refuses both a missing equals sign and an empty name. The first sign splits, so "x=a=b"
    // gives x the value "a=b".
    if (eq <= 0)
        throw db::DbError(QStringLiteral("--param needs name=value, not '%1'").arg(echoed(assignment)));
    QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    QString type;
    // Only the part before the equals sign is searched, so the colons of a time are left alone.
    // The type is taken first because the second assignment cuts it off the name.
    if (name.contains(QLatin1Char(':')))
        type = name.section(QLatin1Char(':'), 1).toLower(), name = name.section(QLatin1Char(':'), 0, 0);
    db::Param &p = q.paramByName(name);
    // Infinity and NaN are no numbers (Qt would read "inf" and "nan"), as a number past a double is none.
    bool ok = false;
    const double number = value.toDouble(&ok);
    ok = ok && std::isfinite(number);
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    const QDateTime dateTime = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Numbers are tried first: "n=007" becomes the number 7, and "n:text=007" is needed to keep
    // the zeros.
    if (type.isEmpty())
        type = ok                   ? QStringLiteral("float")
               : date.isValid()     ? QStringLiteral("date")
               : dateTime.isValid() ? QStringLiteral("datetime")
                                    : QStringLiteral("text");
    // An int may be written 2.0 but not 2.5. A type not listed here matches no branch and ends in
    // the same error as a value that does not fit its type.
    if (type == QLatin1String("float") && ok)
        p.setAsFloat(number);
    else if (type == QLatin1String("int") && ok && number == qint64(number))
        p.setAsInteger(qint64(number));
    else if (type == QLatin1String("date") && date.isValid())
        p.setAsDate(date);
    else if (type == QLatin1String("datetime") && dateTime.isValid())
        p.setAsDateTime(dateTime);
    else if (type == QLatin1String("text"))
        p.setAsString(value);
    else
        throw db::DbError(QStringLiteral("Parameter '%1': '%2' is not a valid %3")
                              .arg(echoed(name), echoed(value), echoed(type)));
}

// SQLite's query plan of a translated statement, as a tree (parameters need no values for it).
void printPlan(QTextStream &out, const QSqlDatabase &connection, const QString &sql)
{
    // The statement is only explained, not run, so its own rows are not read.
    QSqlQuery q(connection);
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql) || !q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    // Each plan row carries its id, its parent's id and its text. A parent not yet seen counts as
    // level -1, which puts its children at level 0: row 2 under 0 is not indented, and row 5 under
    // 2 gets two spaces.
    QHash<int, int> depth;
    while (q.next()) {
        const int level = depth.value(q.value(1).toInt(), -1) + 1;
        depth.insert(q.value(0).toInt(), level);
        out << QString(level * 2, QLatin1Char(' ')) << q.value(3).toString() << '\n';
    }
}

} // namespace

// Checks come from the cheapest to the dearest: the options, the statement's bytes, the need for
// --write, and only then the database. Bad usage returns 2, a failure 1, and rows go to standard
// output while messages go to standard error.
int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("korva-sql"));
    cli::prepareStandardStreams();
    cli::quietStartUpChatter();
    QStringList arguments;
    // No parser exists yet to report through, so arguments that cannot be read are reported here
    // and end as bad usage.
    try {
        arguments = cli::arguments(argc, argv);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "korva-sql: %s\n", e.what());
        return 2;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Translates an Oracle statement, read from standard input, for the embedded database, and runs "
        "it.\n\n"
        "  korva-sql translate < stmt.sql          prints the SQLite statements\n"
        "  korva-sql run DB [--user U] [--write] [--param name[:type]=value ...] [--time-limit S]\n"
        "                   [--memory-limit MIB] < stmt.sql\n"
        "                                          runs it; rows come out as CSV with a header row;\n"
        "                                          the database is read only unless --write is given\n"
        "  korva-sql plan DB [--param ...] < stmt.sql\n"
        "                                          prints the query plan of the translated statement (a\n"
        "                                          server's EXPLAIN: for the values given, else generic)\n"
        "A statement is UTF-8 text of at most 1,000,000 characters. run and plan stop it after --time-limit\n"
        "seconds (ORA-01013) and when it takes more than --memory-limit MiB (ORA-04030).\n"
        "Parameter types: float, int, text, date (YYYY-MM-DD), datetime (YYYY-MM-DD HH:MM:SS); without one "
        "the\n"
        "value's form decides. Exit 0 done, 1 failed, 2 bad usage."));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("translate, run or plan"));
    parser.addPositionalArgument(QStringLiteral("DB"),
                                 QStringLiteral("run and plan: the database file, a PostgreSQL server "
                                                "(postgresql://user@host:port/database?sslmode=...) or an "
                                                "ODBC data source (odbc:DSN=name)"),
                                 QStringLiteral("[DB]"));
    const QCommandLineOption userOption(QStringLiteral("user"),
                                        QStringLiteral("run: the session's user (default KORVA)."),
                                        QStringLiteral("USER"), QStringLiteral("KORVA"));
    const QCommandLineOption paramOption(
        QStringLiteral("param"),
        QStringLiteral("run (and plan on a server): a parameter's value, name[:type]=value (repeatable)."),
        QStringLiteral("ASSIGNMENT"));
    const QCommandLineOption writeOption(
        QStringLiteral("write"),
        QStringLiteral("run: lets the statement change data (INSERT, UPDATE, DELETE, blocks); without it the "
                       "database is opened read-only."));
    const QCommandLineOption timeOption(
        QStringLiteral("time-limit"),
        QStringLiteral("run and plan: seconds a statement may run before it is stopped (default %1; 0: no "
                       "limit).")
            .arg(kDefaultSeconds),
        QStringLiteral("SECONDS"), QString::number(kDefaultSeconds));
    const QCommandLineOption memoryOption(
        QStringLiteral("memory-limit"),
        QStringLiteral(
            "run and plan: MiB of memory a statement may take before it is stopped (default %1; 0: "
            "no limit).")
            .arg(kDefaultMebibytes),
        QStringLiteral("MIB"), QString::number(kDefaultMebibytes));
    parser.addOption(userOption);
    parser.addOption(paramOption);
    parser.addOption(writeOption);
    parser.addOption(timeOption);
    parser.addOption(memoryOption);
    // A result of 0 or more is the exit code to leave with; a negative one means to go on.
    if (const int rc = cli::parse(parser, arguments, {QStringLiteral("param")}); rc >= 0) return rc;
    const QStringList args = parser.positionalArguments();
    const bool translateOnly = args.size() == 1 && args[0] == QLatin1String("translate");
    // An empty DB argument matches no command and so ends in the usage error below.
    const bool run = args.size() == 2 && args[0] == QLatin1String("run") && !args[1].isEmpty();
    const bool plan = args.size() == 2 && args[0] == QLatin1String("plan") && !args[1].isEmpty();
    if (!translateOnly && !run && !plan)
        return cli::usageError(
            parser, args.isEmpty() ? QStringLiteral("a command is needed: translate, run or plan")
                                   : QStringLiteral("cannot '%1'").arg(echoed(args.join(QLatin1Char(' ')))));
    // Options that would have no effect are refused instead of being ignored in silence.
    if (translateOnly && (parser.isSet(userOption) || parser.isSet(paramOption) || parser.isSet(writeOption)))
        return cli::usageError(parser, QStringLiteral("--user, --param and --write belong to run"));
    if (translateOnly && (parser.isSet(timeOption) || parser.isSet(memoryOption)))
        return cli::usageError(parser,
                               QStringLiteral("--time-limit and --memory-limit belong to run and plan"));
    bool secondsOk = false, mebibytesOk = false;
    const int seconds = parser.value(timeOption).toInt(&secondsOk);
    const int mebibytes = parser.value(memoryOption).toInt(&mebibytesOk);
    // The flag has to be asked first: toInt gives 0 for "abc" or a number too large, and 0 would
    // mean no limit.
    if (!secondsOk || seconds < 0 || seconds > kMaxSeconds)
        return cli::usageError(parser,
                               QStringLiteral("--time-limit takes whole seconds from 0 to %1, not '%2'")
                                   .arg(kMaxSeconds)
                                   .arg(echoed(parser.value(timeOption))));
    if (!mebibytesOk || mebibytes < 0 || mebibytes > kMaxMebibytes)
        return cli::usageError(parser, QStringLiteral("--memory-limit takes whole MiB from 0 to %1, not '%2'")
                                           .arg(kMaxMebibytes)
                                           .arg(echoed(parser.value(memoryOption))));
    if (plan && parser.isSet(writeOption))
        return cli::usageError(parser, QStringLiteral("--write belongs to run"));
    // One value per parameter: a second would silently replace the first.
    QStringList paramNames;
    // Names are compared without their type and in upper case, so "n:int=1" and "N=2" count as the
    // same parameter.
    for (const QString &p : parser.values(paramOption)) {
        const QString name = p.section(QLatin1Char('='), 0, 0).section(QLatin1Char(':'), 0, 0).toUpper();
        if (paramNames.contains(name))
            return cli::usageError(parser,
                                   QStringLiteral("--param %1 is given more than once").arg(echoed(name)));
        paramNames << name;
    }

    // Qt needs an application object to load its database drivers, so it has to exist before a
    // connection is opened.
    QCoreApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return cli::usageError(parser, QStringLiteral("cannot read standard input"));
    // Read no further than the longest statement can take (three bytes of UTF-8 per character of it).
    constexpr qsizetype kMaxBytes = 3 * qsizetype(enterprise::OracleTranslator::kMaxStatementLength);
    QByteArray bytes;
    // The loop may take one byte more than the limit; that byte is enough to tell that the input
    // is too long without reading the rest. An empty chunk means the end of the input.
    while (bytes.size() <= kMaxBytes) {
        const QByteArray chunk = in.read(std::min<qsizetype>(1 << 16, kMaxBytes + 1 - bytes.size()));
        if (chunk.isEmpty()) break;
        bytes += chunk;
    }
    if (bytes.size() > kMaxBytes) {
        std::fprintf(stderr, "korva-sql: the statement is longer than %d characters\n",
                     enterprise::OracleTranslator::kMaxStatementLength);
        return 1;
    }
    // Checked before the decoding, since QString::fromUtf8 puts replacement characters in place of
    // bad bytes and the statement would run with changed text.
    if (const qsizetype at = invalidUtf8At(bytes); at >= 0) {
        std::fprintf(stderr, "korva-sql: the statement is no UTF-8 text: the byte 0x%02X at offset %lld\n",
                     static_cast<unsigned>(static_cast<unsigned char>(bytes[at])),
                     static_cast<long long>(at));
        return 1;
    }
    const QString statement = QString::fromUtf8(bytes);
    QTextStream out(stdout);
    // Declared outside the try block so that the handler below can ask it which limit ended the
    // statement.
    std::unique_ptr<Limits> limits;
    try {
        // A translation opens no database and runs under no limits.
        if (translateOnly) {
            for (const QString &s : enterprise::OracleTranslator().translate(statement))
                out << s << ";\n";
            return 0;
        }
        const QString user = parser.value(userOption);
        const QStringList params = parser.values(paramOption);
        constexpr quint32 handle = 1;
        // The connection is opened under the name that belongs to this handle, so that the
        // database components below can attach to it by the number.
        const QString connection = db::Database::connectionNameForHandle(handle);
        // The first keyword decides twice: whether run needs --write, and whether the statement is
        // opened for rows or executed for a count.
        const bool reads = db::firstKeyword(statement) == QLatin1String("SELECT") ||
                           db::firstKeyword(statement) == QLatin1String("WITH");
        // SET ROLE changes the session, not the data.
        const bool session = db::firstKeyword(statement) == QLatin1String("SET");
        // Refused before the database is opened. An empty statement has no first keyword and is
        // refused here too, with "no SELECT" in place of the keyword.
        if (run && !reads && !session && !parser.isSet(writeOption))
            return cli::usageError(
                parser, QStringLiteral("the statement changes data (%1): run it with --write")
                            .arg(db::firstKeyword(statement).isEmpty() ? QStringLiteral("no SELECT")
                                                                       : db::firstKeyword(statement)));
        // The option decides, not the statement: a SELECT given with --write opens the database
        // for writing as well.
        const enterprise::Access access =
            parser.isSet(writeOption) ? enterprise::Access::ReadWrite : enterprise::Access::ReadOnly;
        // DB: a file, or a PostgreSQL server's URI (its password from the secrets file or libpq's own file).
        const bool odbc = enterprise::isOdbcAddress(args[1]);
        const bool server = odbc || enterprise::isServerAddress(args[1]);
        // ODBC is asked first because server is true for both kinds of address.
        if (odbc)
            enterprise::openOdbcDatabase(enterprise::odbcConnectionString(args[1]), connection, user, access,
                                         config::DeploymentSettings::userPassword());
        else if (server)
            enterprise::openServerDatabase(enterprise::parseServerAddress(args[1]), connection, user, access,
                                           config::DeploymentSettings::userPassword());
        else
            enterprise::openDatabase(args[1], connection, user, access);
        // A wrong name in --user counts as bad usage, hence exit code 2. The false keeps the
        // lookup from opening the connection again.
        if (!enterprise::isDatabaseUser(QSqlDatabase::database(connection, false), user)) {
            enterprise::closeDatabase(connection);
            std::fprintf(
                stderr, "korva-sql: %s is no user of the database %s (--user)\n",
                qUtf8Printable(echoed(user)),
                qUtf8Printable(odbc     ? enterprise::odbcDisplay(enterprise::odbcConnectionString(args[1]))
                               : server ? enterprise::parseServerAddress(args[1]).display()
                                        : args[1]));
            return 2;
        }
        // Made only now, so that the time and memory taken by connecting and by the check of the
        // user are not charged to the statement.
        limits =
            std::make_unique<Limits>(sqliteHandle(QSqlDatabase::database(connection)), seconds, mebibytes);
        if (plan && server) {
            // The server's own plan of the statement it would run, with the parameters' values where all
            // are given.
            db::Database database(QStringLiteral("Data_Base"));
            database.attach(handle);
            db::Query q(QStringLiteral("Data_Base"));
            q.setSql(statement);
            for (const QString &p : params)
                setParam(q, p);
            const db::PositionalSql positional =
                db::toPositional(enterprise::serverStatements()->translate(statement).constLast());
            // An empty optional stands for no values at all, which is not the same as an empty
            // list: that one belongs to a statement without parameters.
            std::optional<QVariantList> values = QVariantList();
            for (const QString &name : positional.occurrences) {
                const db::Param *p = q.params().find(name);
                // One parameter without a value drops the whole list, since the values go by
                // position and a gap would shift the ones after it.
                if (!p || p->dataType() == db::DataType::Unknown) {
                    values.reset();
                    break;
                }
                values->append(p->isNull() ? QVariant()
                                           : enterprise::serverStatements()->toStorage(p->value()));
            }
            for (const QString &line :
                 enterprise::serverPlan(QSqlDatabase::database(connection), positional.text, values))
                out << line << '\n';
            // The limits go before the connection closes, because their destructor still uses its
            // SQLite handle.
            limits.reset();
            enterprise::closeDatabase(connection);
            return 0;
        }
        // The plan of a file takes the last statement of the translation and goes straight to the
        // connection, without a query component or parameter values.
        if (plan) {
            printPlan(out, QSqlDatabase::database(connection),
                      enterprise::OracleTranslator().translate(statement).constLast());
            limits.reset();
            enterprise::closeDatabase(connection);
            return 0;
        }
        {
            // The block ends the query and the database component before the limits are dropped
            // and the connection is closed below, so neither outlives the connection it uses.
            db::Database database(QStringLiteral("Data_Base"));
            database.attach(handle);
            db::Query q(QStringLiteral("Data_Base"));
            q.setSql(statement);
            for (const QString &p : params)
                setParam(q, p);
            if (reads) {
                q.open();
                QStringList names;
                for (int c = 0; c < q.fieldCount(); ++c)
                    names << csvField(q.field(c).fieldName());
                // The header is written before the rows are walked, so a result without rows still
                // prints its column names.
                out << names.join(QLatin1Char(',')) << '\n';
                for (q.first(); !q.eof(); q.next()) {
                    QStringList row;
                    for (int c = 0; c < q.fieldCount(); ++c)
                        row << csvField(q.field(c).value());
                    out << row.join(QLatin1Char(',')) << '\n';
                }
            } else {
                // A statement that returns no rows prints the count that execSql gives.
                out << q.execSql() << " row(s)\n";
            }
        }
        limits.reset();
        enterprise::closeDatabase(connection);
        return 0;
    } catch (const std::exception &e) {
        // Rows already written are pushed out first, so that they come before the error message
        // when both streams go to the same place.
        out.flush();
        const QString error = QString::fromUtf8(e.what());
        // The limits are still null when the failure came earlier, as in opening the database; the
        // error's own text is then shown.
        const QString limit = limits ? limits->messageFor(error) : QString();
        std::fprintf(stderr, "korva-sql: %s\n", qUtf8Printable(limit.isEmpty() ? error : limit));
        return 1;
    }
}
