// korva-sql: translates an Oracle statement for the embedded database and optionally runs it.
//   korva-sql translate < stmt.sql
//   korva-sql run DB [--user USER] [--param name[:type]=value ...] < stmt.sql
//   korva-sql plan DB < stmt.sql
// Types: float, int, text, date (YYYY-MM-DD), datetime (YYYY-MM-DD HH:MM:SS); without one the value's form
// decides. Rows come out as CSV with a header row.

#include "cli/cli.h"
#include "db/database.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/oracletranslator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace
{

QString csvField(const QVariant &v)
{
    if (v.isNull()) return QString();
    QString s;
    switch (v.typeId()) {
    case QMetaType::Double:
        s = QString::number(v.toDouble(), 'g', 15);
        break;
    case QMetaType::QDateTime:
        s = enterprise::dateTimeToStorage(v.toDateTime());
        break;
    default:
        s = v.toString();
    }
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r')))
        s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return s;
}

void setParam(db::Query &q, const QString &assignment)
{
    const int eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0) throw db::DbError(QStringLiteral("--param needs name=value, not '%1'").arg(assignment));
    QString name = assignment.left(eq);
    const QString value = assignment.mid(eq + 1);
    QString type;
    if (name.contains(QLatin1Char(':')))
        type = name.section(QLatin1Char(':'), 1).toLower(), name = name.section(QLatin1Char(':'), 0, 0);
    db::Param &p = q.paramByName(name);
    bool ok = false;
    const double number = value.toDouble(&ok);
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    const QDateTime dateTime = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (type.isEmpty())
        type = ok                   ? QStringLiteral("float")
               : date.isValid()     ? QStringLiteral("date")
               : dateTime.isValid() ? QStringLiteral("datetime")
                                    : QStringLiteral("text");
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
        throw db::DbError(QStringLiteral("Parameter '%1': '%2' is not a valid %3").arg(name, value, type));
}

// SQLite's query plan of a translated statement, as a tree (parameters need no values for it).
void printPlan(QTextStream &out, const QSqlDatabase &connection, const QString &sql)
{
    QSqlQuery q(connection);
    if (!q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql) || !q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QHash<int, int> depth;
    while (q.next()) {
        const int level = depth.value(q.value(1).toInt(), -1) + 1;
        depth.insert(q.value(0).toInt(), level);
        out << QString(level * 2, QLatin1Char(' ')) << q.value(3).toString() << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("korva-sql"));
    cli::prepareStandardStreams();
    cli::quietStartUpChatter();
    QStringList arguments;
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
        "  korva-sql run DB [--user U] [--write] [--param name[:type]=value ...] < stmt.sql\n"
        "                                          runs it; rows come out as CSV with a header row;\n"
        "                                          the database is read only unless --write is given\n"
        "  korva-sql plan DB < stmt.sql            prints SQLite's query plan of the translated statement\n"
        "Parameter types: float, int, text, date (YYYY-MM-DD), datetime (YYYY-MM-DD HH:MM:SS); without one "
        "the\n"
        "value's form decides. Exit 0 done, 1 failed, 2 bad usage."));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("translate, run or plan"));
    parser.addPositionalArgument(QStringLiteral("DB"), QStringLiteral("run and plan: the database file"),
                                 QStringLiteral("[DB]"));
    const QCommandLineOption userOption(QStringLiteral("user"),
                                        QStringLiteral("run: the session's user (default KORVA)."),
                                        QStringLiteral("USER"), QStringLiteral("KORVA"));
    const QCommandLineOption paramOption(
        QStringLiteral("param"), QStringLiteral("run: a parameter's value, name[:type]=value (repeatable)."),
        QStringLiteral("ASSIGNMENT"));
    const QCommandLineOption writeOption(
        QStringLiteral("write"),
        QStringLiteral("run: lets the statement change data (INSERT, UPDATE, DELETE, blocks); without it the "
                       "database is opened read-only."));
    parser.addOption(userOption);
    parser.addOption(paramOption);
    parser.addOption(writeOption);
    if (const int rc = cli::parse(parser, arguments, {QStringLiteral("param")}); rc >= 0) return rc;
    const QStringList args = parser.positionalArguments();
    const bool translateOnly = args.size() == 1 && args[0] == QLatin1String("translate");
    const bool run = args.size() == 2 && args[0] == QLatin1String("run") && !args[1].isEmpty();
    const bool plan = args.size() == 2 && args[0] == QLatin1String("plan") && !args[1].isEmpty();
    if (!translateOnly && !run && !plan)
        return cli::usageError(parser, args.isEmpty()
                                           ? QStringLiteral("a command is needed: translate, run or plan")
                                           : QStringLiteral("cannot '%1'").arg(args.join(QLatin1Char(' '))));
    if (translateOnly && (parser.isSet(userOption) || parser.isSet(paramOption) || parser.isSet(writeOption)))
        return cli::usageError(parser, QStringLiteral("--user, --param and --write belong to run"));
    if (plan && parser.isSet(writeOption))
        return cli::usageError(parser, QStringLiteral("--write belongs to run"));
    // One value per parameter: a second would silently replace the first.
    QStringList paramNames;
    for (const QString &p : parser.values(paramOption)) {
        const QString name = p.section(QLatin1Char('='), 0, 0).section(QLatin1Char(':'), 0, 0).toUpper();
        if (paramNames.contains(name))
            return cli::usageError(parser, QStringLiteral("--param %1 is given more than once").arg(name));
        paramNames << name;
    }

    QCoreApplication app(argc, argv);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return cli::usageError(parser, QStringLiteral("cannot read standard input"));
    const QString statement = QString::fromUtf8(in.readAll());
    QTextStream out(stdout);
    try {
        if (translateOnly) {
            for (const QString &s : enterprise::OracleTranslator().translate(statement))
                out << s << ";\n";
            return 0;
        }
        const QString user = parser.value(userOption);
        const QStringList params = parser.values(paramOption);
        constexpr quint32 handle = 1;
        const QString connection = db::Database::connectionNameForHandle(handle);
        const bool reads = db::firstKeyword(statement) == QLatin1String("SELECT") ||
                           db::firstKeyword(statement) == QLatin1String("WITH");
        if (run && !reads && !parser.isSet(writeOption))
            return cli::usageError(
                parser, QStringLiteral("the statement changes data (%1): run it with --write")
                            .arg(db::firstKeyword(statement).isEmpty() ? QStringLiteral("no SELECT")
                                                                       : db::firstKeyword(statement)));
        enterprise::openDatabase(args[1], connection, user,
                                 parser.isSet(writeOption) ? enterprise::Access::ReadWrite
                                                           : enterprise::Access::ReadOnly);
        if (!enterprise::isDatabaseUser(QSqlDatabase::database(connection, false), user)) {
            enterprise::closeDatabase(connection);
            std::fprintf(stderr, "korva-sql: %s is no user of the database %s (--user)\n",
                         qUtf8Printable(user), qUtf8Printable(args[1]));
            return 2;
        }
        if (plan) {
            printPlan(out, QSqlDatabase::database(connection),
                      enterprise::OracleTranslator().translate(statement).constLast());
            enterprise::closeDatabase(connection);
            return 0;
        }
        {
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
                out << names.join(QLatin1Char(',')) << '\n';
                for (q.first(); !q.eof(); q.next()) {
                    QStringList row;
                    for (int c = 0; c < q.fieldCount(); ++c)
                        row << csvField(q.field(c).value());
                    out << row.join(QLatin1Char(',')) << '\n';
                }
            } else {
                out << q.execSql() << " row(s)\n";
            }
        }
        enterprise::closeDatabase(connection);
        return 0;
    } catch (const std::exception &e) {
        out.flush();
        std::fprintf(stderr, "korva-sql: %s\n", e.what());
        return 1;
    }
}
