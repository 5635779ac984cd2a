// korva-sql: translates an Oracle statement for the embedded database and optionally runs it.
//   korva-sql translate < stmt.sql
//   korva-sql run DB [--user USER] [--param name[:type]=value ...] < stmt.sql
// Types: float, int, text, date (YYYY-MM-DD), datetime (YYYY-MM-DD HH:MM:SS); without one the value's form
// decides. Rows come out as CSV with a header row.

#include "db/database.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/oracletranslator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace
{

int usage()
{
    std::fputs("usage: korva-sql translate < stmt.sql\n"
               "       korva-sql run DB [--user USER] [--param name[:type]=value ...] < stmt.sql\n",
               stderr);
    return 2;
}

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
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')))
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) return usage();
    const QString statement = QString::fromUtf8(in.readAll());
    QTextStream out(stdout);
    try {
        if (args[0] == QLatin1String("translate") && args.size() == 1) {
            for (const QString &s : enterprise::OracleTranslator().translate(statement))
                out << s << ";\n";
            return 0;
        }
        if (args[0] != QLatin1String("run") || args.size() < 2) return usage();
        QString user = QStringLiteral("KORVA");
        QStringList params;
        for (int i = 2; i < args.size(); ++i) {
            if (args[i] == QLatin1String("--user") && i + 1 < args.size())
                user = args[++i];
            else if (args[i] == QLatin1String("--param") && i + 1 < args.size())
                params << args[++i];
            else
                return usage();
        }
        constexpr quint32 handle = 1;
        const QString connection = db::Database::connectionNameForHandle(handle);
        enterprise::openDatabase(args[1], connection, user);
        int rc = 0;
        {
            db::Database database(QStringLiteral("Data_Base"));
            database.attach(handle);
            db::Query q(QStringLiteral("Data_Base"));
            q.setSql(statement);
            for (const QString &p : params)
                setParam(q, p);
            if (db::firstKeyword(statement) == QLatin1String("SELECT") ||
                db::firstKeyword(statement) == QLatin1String("WITH")) {
                q.open();
                QStringList names;
                for (int c = 0; c < q.fieldCount(); ++c)
                    names << q.field(c).fieldName();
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
        return rc;
    } catch (const std::exception &e) {
        out.flush();
        std::fprintf(stderr, "korva-sql: %s\n", e.what());
        return 1;
    }
}
