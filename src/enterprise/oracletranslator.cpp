/*
 * Turns one Oracle statement into a list of statements for SQLite or PostgreSQL, and converts
 * values on their way to and from the database. translate tokenizes the text, drops closing
 * semicolons, runs the support check, then goes by the first significant token: BEGIN leads to
 * translateBlock, SET to translateSetRole, queries and DML to translateQuery. The tokens may refer
 * to the text kept by Source, so that object has to live until the output is written. On the value
 * side, toStorage prepares parameters, while resultColumns tells fromStorage which texts may be
 * read as dates.
 */
#include "enterprise/oracletranslator.h"

#include "enterprise/keepaggregate.h"
#include "enterprise/oracleexpressions.h"
#include "enterprise/oraclekeywords.h"
#include "enterprise/oraclepasses.h"
#include "enterprise/oracletokens.h"
#include "enterprise/sqldialect.h"

#include "text/dateformat.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace enterprise
{

TranslateError::TranslateError(const QString &c, int l, int col)
    : std::runtime_error(
          QStringLiteral("Cannot translate %1 at line %2, column %3").arg(c).arg(l).arg(col).toStdString()),
      construct(c), line(l), column(col)
{
}

namespace
{

using namespace oracle;

// routineName looks names up here after upper-casing them, so an entry has to be the full dotted
// name in upper case or it is never found.
const QSet<QString> &routines()
{
    static const QSet<QString> set = {
        QStringLiteral("KORVA.PKG_KORVA.SET_EMPRESA"),
        QStringLiteral("KORVA.PKG_KORVA.GET_EMPRESA"),
        QStringLiteral("KORVA.PERMISSAO_EMPRESA"),
        QStringLiteral("KORVA.SET_NLS_PARAMETERS"),
        QStringLiteral("KORVA.PKG_ERRO.MENSAGEM_ERRO"),
        QStringLiteral("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"),
        QStringLiteral("KORVA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"),
        QStringLiteral("KORVA_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE"),
    };
    return set;
}

using Target = OracleTranslator::Target;

// A statement read into its tree, transformed, and written for the target.
QString translateQuery(const Source &src, Tokens ts, Target target)
{
    // Parsing comes first because the passes work on the tree, and the writer comes last so that
    // it sees what all four passes left there. Both targets share these steps and differ only in
    // the dialect class that writes.
    Statement st = parseStatement(src, std::move(ts));
    translateKeep(src, st);
    translateNames(st);
    translateOuterJoins(src, st);
    translateOrderBy(st);
    if (target == Target::Postgres) return PostgresDialect(src).write(st).trimmed();
    return SqliteDialect(src).write(st).trimmed();
}

// Cuts from the last significant semicolon to the end, so blanks and comments behind it go too.
// The loop repeats for runs: "DELETE t; ;" takes two rounds.
Tokens withoutTrailingSemicolons(Tokens ts)
{
    while (true) {
        const int last = prevSignificant(ts, static_cast<int>(ts.size()) - 1);
        if (last >= 0 && isOp(ts[last], ";"))
            ts.erase(ts.begin() + last, ts.end());
        else
            return ts;
    }
}

// Gives one output statement for each DELETE, INSERT, UPDATE or routine call of the block, in
// order. NULL statements give none, so the list can be empty.
QStringList translateBlock(const Source &src, const Tokens &ts, int beginAt, Target target)
{
    int endAt = -1;
    // Searched from the back, so that the END of a CASE inside a statement is not taken for the
    // end of the block.
    for (int i = static_cast<int>(ts.size()) - 1; i > beginAt; --i)
        if (is(ts[i], Kw::End)) {
            endAt = i;
            break;
        }
    if (endAt < 0) src.fail(QStringLiteral("a BEGIN without END"), ts[beginAt].pos);
    // Even a name after END is refused; only blanks, comments and semicolons may follow.
    for (int i = endAt + 1; i < static_cast<int>(ts.size()); ++i)
        if (!insignificant(ts[i]) && !isOp(ts[i], ";")) src.fail(QStringLiteral("text after END"), ts[i].pos);
    const Tokens body(ts.begin() + beginAt + 1, ts.begin() + endAt);
    QStringList out;
    // Only semicolons of this level split, since those in parentheses sit inside group tokens. The
    // piece after the last semicolon is usually blank and is skipped below.
    for (const Tokens &stmt : splitTop(body, [](const Tokens &t, int i) { return isOp(t[i], ";"); })) {
        const int f = nextSignificant(stmt, 0);
        if (f >= static_cast<int>(stmt.size())) continue;
        const Token &head = stmt[f];
        if (is(head, Kw::Null)) continue;
        if (is(head, Kw::Delete) || is(head, Kw::Insert) || is(head, Kw::Update)) {
            out << translateQuery(src, stmt, target);
            continue;
        }
        if (head.kind == Kind::Name || head.kind == Kind::Word) {
            const QString routine = OracleTranslator::routineName(head.text);
            if (routine.isEmpty())
                src.fail(QStringLiteral("the statement '%1' in a block").arg(head.text), head.pos);
            // The argument list is optional: without one, args stays empty and the call is still
            // written with an empty pair of parentheses.
            const int g = nextSignificant(stmt, f + 1);
            Tokens args;
            int after = g;
            if (g < static_cast<int>(stmt.size()) && stmt[g].kind == Kind::Group) {
                args = stmt[g].sub;
                after = g + 1;
            }
            // A call has to be the whole statement: in "f(1) + 2" the plus sign makes it fail.
            if (nextSignificant(stmt, after) < static_cast<int>(stmt.size()))
                src.fail(QStringLiteral("the call of %1").arg(head.text), head.pos);
            translateNames(args);
            // A procedure call becomes a query: KORVA.PKG_KORVA.SET_EMPRESA(5) enters
            // translateQuery as SELECT korva_pkg_korva_set_empresa(5). The added tokens take the
            // position of the name, so that an error in them points at the call.
            Tokens call = sqlTokens(QStringLiteral("SELECT "), head.pos);
            call.push_back(Token{Kind::Word, routine, head.pos, {}});
            call.push_back(Token{Kind::Group, QString(), head.pos, args});
            out << translateQuery(src, call, target);
            continue;
        }
        src.fail(QStringLiteral("'%1' in a block").arg(serialize(Tokens{head})), head.pos);
    }
    return out;
}

// Quoted names keep their case and have doubled quotes halved, so "a""b" gives a"b. Unquoted ones
// are folded to upper case, as Oracle does.
QString unquoteIdentifier(const Token &t)
{
    if (t.kind == Kind::QuotedId)
        return t.text.mid(1, t.text.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return t.text.toUpper();
}

// Writes the text as an SQL literal with its quotes doubled: O'Neil becomes 'O''Neil'. The copy is
// needed because replace changes the string it is called on.
QString sqlString(const QString &s)
{
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// SET ROLE role IDENTIFIED BY password -> a call that checks the password.
QString translateSetRole(const Source &src, const Tokens &ts, int setAt, Target target)
{
    const QString call = target == Target::Postgres ? QStringLiteral("SELECT korva.set_role(%1, %2)")
                                                    : QStringLiteral("SELECT korva_set_role(%1, %2)");
    // Indexes of the significant tokens only, so that at(k) counts words whatever blanks and
    // comments stand between them; at(0) is SET.
    std::vector<int> sig;
    for (int i = setAt; i < static_cast<int>(ts.size()); ++i)
        if (!insignificant(ts[i])) sig.push_back(i);
    auto at = [&](size_t k) -> const Token & { return ts[sig[k]]; };
    if (sig.size() == 3 && (at(2).kind == Kind::Word || at(2).kind == Kind::QuotedId))
        return call.arg(sqlString(unquoteIdentifier(at(2))), QStringLiteral("NULL"));
    // The count is tested first, which keeps at(1) to at(5) within range.
    if (sig.size() != 6 || !is(at(1), Kw::Role) || !is(at(3), Kw::Identified) || !is(at(4), Kw::By) ||
        !(at(2).kind == Kind::Word || at(2).kind == Kind::QuotedId) ||
        !(at(5).kind == Kind::Word || at(5).kind == Kind::QuotedId || at(5).kind == Kind::Number))
        src.fail(QStringLiteral("this SET statement"), ts[setAt].pos);
    // Unquoted passwords are taken as written (Oracle compares them case-insensitively before 11g; the
    // stand-in compares exactly).
    const QString password = at(5).kind == Kind::QuotedId ? unquoteIdentifier(at(5)) : at(5).text;
    // One arg call fills both places in a single pass. With chained calls, a "%2" inside the role
    // name would be taken for the second place.
    return call.arg(sqlString(unquoteIdentifier(at(2))), sqlString(password));
}

} // namespace

const QStringList &OracleTranslator::schemas()
{
    static const QStringList list = {QStringLiteral("KORVA"), QStringLiteral("KORVA_PEC"),
                                     QStringLiteral("KORVA_MAT"), QStringLiteral("KORVA_PCP"),
                                     QStringLiteral("KORVA_FIS")};
    return list;
}

// The list decides what is a routine, so a new one has to be added there before blocks may call
// it. Any mix of case gives the same lower-case name.
QString OracleTranslator::routineName(const QString &qualifiedName)
{
    const QString upper = qualifiedName.toUpper();
    if (!routines().contains(upper)) return QString();
    return qualifiedName.toLower().replace(QLatin1Char('.'), QLatin1Char('_'));
}

QStringList OracleTranslator::translate(const QString &oracleSql) const
{
    return translate(oracleSql, {});
}

QStringList OracleTranslator::translate(const QString &oracleSql, const QStringList &dateParams) const
{
    // Built before the length check because fail needs it to work out line and column.
    const Source src(oracleSql, dateParams);
    // Translation takes time and memory in proportion to the length (some 150 bytes a character at most): a
    // bound on both.
    if (oracleSql.size() > kMaxStatementLength)
        src.fail(QStringLiteral("a statement longer than %1 characters").arg(kMaxStatementLength),
                 kMaxStatementLength);
    Tokens ts = withoutTrailingSemicolons(tokenize(src));
    checkSupported(src, ts);
    const int first = nextSignificant(ts, 0);
    // A text of blanks, comments or semicolons gives one empty statement, not an empty list.
    if (first >= static_cast<int>(ts.size())) return {QString()};
    const Token &head = ts[first];
    if (is(head, Kw::Begin)) return translateBlock(src, ts, first, target_);
    if (is(head, Kw::Set)) return {translateSetRole(src, ts, first, target_)};
    if (hasRole(head, kBeginsQuery) || is(head, Kw::Insert) || is(head, Kw::Update) || is(head, Kw::Delete) ||
        head.kind == Kind::Group) {
        // Closing semicolons are already gone, so one found here separates two statements. Blocks,
        // where semicolons are normal, have returned before this point.
        for (const Token &t : ts)
            if (isOp(t, ";")) src.fail(QStringLiteral("a second statement"), t.pos);
        return {translateQuery(src, std::move(ts), target_)};
    }
    src.fail(QStringLiteral("a statement beginning with '%1'").arg(serialize(Tokens{head})), head.pos);
}

// The fields have fixed width and run from year to second, so comparing the texts compares the
// times. Fractions of a second are dropped.
QString dateTimeToStorage(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant OracleTranslator::toStorage(const QVariant &value) const
{
    // A null keeps its own type; the branches below see only values that hold something.
    if (value.isNull()) return value;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : value;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime dt =
            value.typeId() == QMetaType::QDate ? text::wallClock(value.toDate()) : value.toDateTime();
        // Stored as text, a date must keep four digits of year to compare and read back as a date.
        if (!dt.isValid()) return QVariant(QMetaType(QMetaType::QString));
        // As text, "10000-01-01" would sort before "9999-01-01", and dateTimeFromStorage would not
        // read it back.
        if (dt.date().year() < 1 || dt.date().year() > 9999)
            throw std::runtime_error(
                ("the date " + dt.toString(Qt::ISODate).toStdString() + " is outside the years 1 to 9999")
                    .c_str());
        return dateTimeToStorage(dt);
    }
    default:
        return value;
    }
}

QDateTime dateTimeFromStorage(const QString &s)
{
    // The length is tested first, so the indexes that follow are within the text.
    if (s.size() != 19 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-') || s[10] != QLatin1Char(' ') ||
        s[13] != QLatin1Char(':') || s[16] != QLatin1Char(':'))
        return QDateTime();
    // Read by hand: this runs for every date of every row, and a format-driven parse costs several times
    // more.
    int parts[6];
    // Start and width of each field: "2024-03-05 07:08:09" fills parts with 2024, 3, 5, 7, 8 and
    // 9.
    const int at[6] = {0, 5, 8, 11, 14, 17};
    const int width[6] = {4, 2, 2, 2, 2, 2};
    for (int k = 0; k < 6; ++k) {
        int v = 0;
        for (int i = at[k]; i < at[k] + width[k]; ++i) {
            const char16_t c = s[i].unicode();
            if (c < u'0' || c > u'9') return QDateTime();
            v = v * 10 + (c - u'0');
        }
        parts[k] = v;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4], parts[5]);
    // Digits in the right places may still be no date: 2024-02-30 gives an invalid result, and
    // fromStorage then hands back the text.
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return text::wallClock(date, time);
}

std::vector<db::StatementTranslator::Column> OracleTranslator::resultColumns(const QSqlQuery &query) const
{
    const QVariant v = query.result() ? query.result()->handle() : QVariant();
    // The type name is checked before the cast below, which is valid only for SQLite's handle; for
    // another driver the list is empty.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0) return {};
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(v.data());
    if (!statement) return {};
    // SQLite reports no declared type for an expression, so max(d) keeps this starting value,
    // while a column declared DATE becomes Date and one declared TEXT becomes Other.
    std::vector<Column> columns(sqlite3_column_count(statement), Column::Expression);
    for (size_t c = 0; c < columns.size(); ++c) {
        // SQLite follows a column through views and subqueries to the table that declares it.
        const char *declared = sqlite3_column_decltype(statement, static_cast<int>(c));
        if (declared) columns[c] = qstricmp(declared, "DATE") == 0 ? Column::Date : Column::Other;
    }
    return columns;
}

// Has SQLite call tick while a statement runs and interrupts the statement once tick returns false
// or throws. The handler lasts as long as the returned watch, which has to be released before the
// connection closes because its deleter uses the handle.
db::StatementTranslator::Watch OracleTranslator::watch(const QSqlDatabase &connection,
                                                       const std::function<bool()> &tick) const
{
    const QVariant v = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
    if (!handle) return nullptr;
    // The deleter below holds a share of this function, so the raw pointer given to SQLite stays
    // valid until the handler is removed.
    auto state = std::make_shared<std::function<bool()>>(tick);
    // Every few thousand steps of the statement's program: a few milliseconds at most.
    constexpr int kSteps = 20000;
    sqlite3_progress_handler(
        handle, kSteps,
        [](void *p) -> int {
            try {
                return (*static_cast<std::function<bool()> *>(p))() ? 0 : 1;
            } catch (...) {
                return 1; // nothing may cross into SQLite
            }
        },
        state.get());
    // The handler goes with the watch: no pointer into this library stays on the connection.
    return Watch(state.get(),
                 [handle, state](void *) { sqlite3_progress_handler(handle, 0, nullptr, nullptr); });
}

QVariant OracleTranslator::fromStorage(const QVariant &value, Column column) const
{
    // A text column gives back the text it holds, whatever it looks like.
    if (value.typeId() != QMetaType::QString || column == Column::Other) return value;
    // A text that does not parse, a null one included, is returned unchanged.
    const QDateTime dt = dateTimeFromStorage(value.toString());
    return dt.isValid() ? QVariant(dt) : value;
}

} // namespace enterprise
