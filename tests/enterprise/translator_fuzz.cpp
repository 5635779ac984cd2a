// Fuzzing the Oracle translator: statements generated over its vocabulary (select lists, (+) joins, nvl,
// decode, nulls first/last, unions, sysdate, user, dual, quotes, comments, nesting), some of them damaged on
// purpose. A worker process translates them in order and reports its progress through a pipe; the driver
// restarts it after a crash or a hang and names the statement that caused it.
//
//   translator_fuzz [--count N] [--seed S] [--seconds T] [--hang-after T] [--show] [--at N]
//
// Exit status 0 when every statement was translated or refused with an error and every translation of an
// undamaged statement is SQLite's grammar; 1 when any crashed, hung, or came out as no SQLite.

#include "enterprise/oracletranslator.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <sqlite3.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

class Generator
{
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    QString statement()
    {
        QString s = query(0);
        if (chance(15)) s += QStringLiteral(" union ") + query(1);
        if (chance(10)) s += QStringLiteral(" minus ") + query(1);
        damaged_ = chance(25);
        if (damaged_) s = damage(s);
        return s;
    }
    // Whether the last statement was damaged on purpose (else it is Oracle's grammar).
    bool damaged() const { return damaged_; }

private:
    bool chance(int percent) { return pick(100) < percent; }
    int pick(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
    template <typename T> const T &oneOf(const std::vector<T> &v)
    {
        return v[pick(static_cast<int>(v.size()))];
    }

    QString name() { return QStringLiteral("%1.c%2").arg(QChar(u'a' + pick(4))).arg(pick(5)); }

    QString literal()
    {
        switch (pick(6)) {
        case 0:
            return QString::number(pick(1000));
        case 1:
            return QString::number(pick(1000) / 7.0, 'f', 3);
        case 2:
            return QStringLiteral("'it''s'");
        case 3:
            return QStringLiteral("''");
        case 4:
            return QStringLiteral(":p%1").arg(pick(3));
        default:
            return QStringLiteral("null");
        }
    }

    // Operator keywords and clauses whose passes look ahead past the next token (drawn less often, with
    // smaller operands, so that statements stay the size they were). A condition: Oracle takes it in a WHERE
    // clause or a CASE, not as a value.
    QString condition(int depth)
    {
        switch (pick(5)) {
        case 0:
            return expression(depth + 1) +
                   oneOf(std::vector<QString>{QStringLiteral(" like "), QStringLiteral(" not like "),
                                              QStringLiteral(" = "), QStringLiteral(" <> ")}) +
                   (chance(50) ? QStringLiteral("('a') || '%'") : literal());
        case 1:
            return expression(depth + 1) + QStringLiteral(" between ") + expression(depth + 1) +
                   QStringLiteral(" and ") + expression(depth + 1);
        case 2:
            return QStringLiteral("max(%1) keep (dense_rank %2 order by %3)")
                .arg(expression(depth + 1), chance(50) ? QStringLiteral("first") : QStringLiteral("last"),
                     name());
        case 3:
            return expression(depth + 1) + (chance(50)
                                                ? QStringLiteral(" is null")
                                                : QStringLiteral(" in (") + literal() + QStringLiteral(", ") +
                                                      literal() + QLatin1Char(')'));
        default:
            return QStringLiteral("exists (") + query(depth + 1) + QLatin1Char(')');
        }
    }

    QString expression(int depth)
    {
        if (depth > 6) return chance(50) ? name() : literal();
        if (chance(12)) return QStringLiteral("case when %1 then 1 else 0 end").arg(condition(depth + 2));
        switch (pick(17)) {
        case 0:
            return QStringLiteral("nvl(%1, %2)").arg(expression(depth + 1), expression(depth + 1));
        case 1: {
            QString d = QStringLiteral("decode(") + expression(depth + 1);
            for (int k = 0, n = 1 + pick(3); k < n; ++k)
                d += QStringLiteral(", ") + literal() + QStringLiteral(", ") + expression(depth + 1);
            if (chance(50)) d += QStringLiteral(", ") + expression(depth + 1);
            return d + QLatin1Char(')');
        }
        case 2:
            return expression(depth + 1) + QStringLiteral(" || ") + expression(depth + 1);
        case 3:
            return expression(depth + 1) + QStringLiteral(" / ") + expression(depth + 1);
        case 4:
            return QStringLiteral("sysdate ") + (chance(50) ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                   expression(depth + 1);
        case 5:
            return QStringLiteral("user");
        case 6:
            return QLatin1Char('(') + expression(depth + 1) + QLatin1Char(')');
        case 7:
            return QStringLiteral("case when %1 = %2 then %3 else %4 end")
                .arg(expression(depth + 1), literal(), expression(depth + 1), expression(depth + 1));
        case 8:
            return QLatin1Char('(') + query(depth + 1) + QLatin1Char(')');
        case 9:
            return oneOf(std::vector<QString>{QStringLiteral("round"), QStringLiteral("trunc"),
                                              QStringLiteral("substr"), QStringLiteral("sinh"),
                                              QStringLiteral("max"), QStringLiteral("cast")}) +
                   QLatin1Char('(') + expression(depth + 1) + QStringLiteral(", ") + literal() +
                   QLatin1Char(')');
        case 10:
            return QStringLiteral("- ") + expression(depth + 1); // "--" would begin a comment
        case 11:
            return expression(depth + 1) + QStringLiteral(" * ") + expression(depth + 1);
        case 12:
            return QStringLiteral("date '2026-12-1%1'").arg(pick(10));
        case 13: {
            // An analytic call, which the operators around it (drawn by the cases above) take whole.
            const QString window = oneOf(std::vector<QString>{QString(), QStringLiteral("order by ") + name(),
                                                              QStringLiteral("partition by ") + name() +
                                                                  QStringLiteral(" order by ") + name() +
                                                                  QStringLiteral(" desc")});
            const QString call = oneOf(std::vector<QString>{
                QStringLiteral("row_number()"), QStringLiteral("count(*)"), QStringLiteral("rank()"),
                QStringLiteral("sum(%1)"), QStringLiteral("max(%1)")});
            const QString over = call.contains(QLatin1String("%1")) ? call.arg(expression(depth + 1)) : call;
            return over + QStringLiteral(" over (") + window + QLatin1Char(')') +
                   (chance(50) ? oneOf(std::vector<QString>{QStringLiteral(" - 1"), QStringLiteral(" || 'a'"),
                                                            QStringLiteral(" * ") + literal()})
                               : QString());
        }
        default:
            return chance(50) ? name() : literal();
        }
    }

    QString query(int depth)
    {
        QStringList items;
        for (int k = 0, n = 1 + pick(4); k < n; ++k)
            items << expression(depth + 1) + (chance(30) ? QStringLiteral(" x%1").arg(k) : QString());
        QStringList tables;
        const int n = 1 + pick(3);
        for (int k = 0; k < n; ++k)
            tables << (chance(20) ? QStringLiteral("dual")
                                  : QStringLiteral("korva_pec.t%1 %2").arg(k).arg(QChar(u'a' + k)));
        // A grouped inline view, joined by (+) as the report statements join theirs.
        const bool view = depth < 4 && chance(25);
        if (view)
            tables << QStringLiteral("(select %1 x, count(*) n from korva_pec.t9 z group by %1%2) v")
                          .arg(expression(depth + 1),
                               chance(30) ? QStringLiteral(" having count(*) > ") + literal() : QString());
        QString s = QStringLiteral("select ") + items.join(QStringLiteral(", ")) + QStringLiteral(" from ") +
                    tables.join(QStringLiteral(", "));
        QStringList where;
        for (int k = 1; k < n; ++k)
            where << QStringLiteral("%1.c1%2 = a.c1")
                         .arg(QChar(u'a' + k), chance(60) ? QStringLiteral(" (+)") : QString());
        if (view) where << QStringLiteral("a.c1 = v.x") + (chance(70) ? QStringLiteral("(+)") : QString());
        if (chance(40)) where << expression(depth + 1) + QStringLiteral(" = ") + literal();
        if (chance(20)) where << condition(depth + 2);
        if (!where.isEmpty()) s += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
        if (chance(15))
            s += QStringLiteral(" group by ") + name() +
                 (chance(40) ? QStringLiteral(" having count(*) > ") + literal() : QString());
        if (chance(20)) s += QStringLiteral(" /* note */");
        if (chance(30))
            s +=
                QStringLiteral(" order by ") + name() +
                oneOf(std::vector<QString>{QString(), QStringLiteral(" desc"), QStringLiteral(" nulls first"),
                                           QStringLiteral(" desc nulls last")});
        if (chance(10)) s += QStringLiteral(" -- end\n");
        return s;
    }

    // One of the places where a pattern matches, picked at random; no match when there is none.
    QRegularExpressionMatch anyMatch(const QRegularExpression &pattern, const QString &s)
    {
        QList<QRegularExpressionMatch> found;
        for (auto it = pattern.globalMatch(s); it.hasNext();)
            found << it.next();
        return found.isEmpty() ? QRegularExpressionMatch() : found[pick(static_cast<int>(found.size()))];
    }

    // Damage: cut, repeat or swap a piece, or drop in a character the grammar does not expect.
    QString damage(QString s)
    {
        if (s.isEmpty()) return s;
        const int at = pick(static_cast<int>(s.size()));
        switch (pick(7)) {
        case 6: {
            // A clause cut short after its keyword, up to the next parenthesis: "group by x) v" -> "group )
            // v".
            static const QRegularExpression clause(
                QStringLiteral("\\b(group|order|between|like|in|then|keep|by|and)\\b[^()]*"));
            const QRegularExpressionMatch m = anyMatch(clause, s);
            return m.hasMatch()
                       ? s.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + QLatin1Char(' '))
                       : s.left(at);
        }
        case 5: {
            // A keyword taken out, blanks left: GROUP without BY, BETWEEN without AND.
            static const QRegularExpression keyword(
                QStringLiteral("\\b(by|and|then|else|end|order|group|from|where|having|keep|over)\\b"));
            const QRegularExpressionMatch m = anyMatch(keyword, s);
            return m.hasMatch() ? s.replace(m.capturedStart(), m.capturedLength(), QStringLiteral(" "))
                                : s.left(at);
        }
        case 0:
            return s.left(at);
        case 1:
            return s.insert(at, s.mid(at, 1 + pick(20)));
        case 2:
            return s.remove(at, 1 + pick(10));
        case 3:
            return s.insert(at, QString(1 + pick(300), QLatin1Char('(')));
        default:
            return s.insert(at, oneOf(std::vector<QString>{QStringLiteral("'"), QStringLiteral("\""),
                                                           QStringLiteral("(+)"), QStringLiteral(")"),
                                                           QStringLiteral("||"), QStringLiteral("/*"),
                                                           QString(QChar(0)), QStringLiteral(";")}));
        }
    }

    std::mt19937_64 rng_;
    bool damaged_ = false;
};

// Whether SQLite's parser takes the text (names and functions are not looked at: the database is empty).
QString syntaxError(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK) return QString();
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    for (const char *syntax : {"syntax error", "unrecognized token", "incomplete input"})
        if (message.contains(QLatin1String(syntax))) return message;
    return QString();
}

constexpr int kInvalidSql = 4; // the worker's exit status when a translation of valid Oracle was no SQLite

// Translates statements first..count-1, writing each index to the pipe before translating it. The translation
// of an undamaged statement must be SQLite's grammar.
[[noreturn]] void work(std::uint64_t seed, long first, long count, int out)
{
    Generator g(seed);
    const enterprise::OracleTranslator t;
    sqlite3 *db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) _exit(3);
    bool invalid = false;
    for (long i = 0; i < count; ++i) {
        const QString s = g.statement();
        if (i < first) continue;
        if (write(out, &i, sizeof i) != sizeof i) _exit(3);
        QStringList sqlite;
        try {
            sqlite = t.translate(s);
        } catch (const std::exception &) {
            // refused with an error: what the translator must do with what it does not understand
        }
        if (g.damaged()) continue;
        for (const QString &statement : sqlite)
            if (const QString error = syntaxError(db, statement); !error.isEmpty()) {
                invalid = true;
                std::fprintf(stderr, "INVALID SQL at statement %ld (seed %llu): %s\n  -> %s\n  %s\n", i,
                             static_cast<unsigned long long>(seed), qPrintable(s.left(300)),
                             qPrintable(statement.left(600)), qPrintable(error));
            }
    }
    _exit(invalid ? kInvalidSql : 0);
}

QString statementAt(std::uint64_t seed, long index)
{
    Generator g(seed);
    QString s;
    for (long i = 0; i <= index; ++i)
        s = g.statement();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    long count = 100000;
    std::uint64_t seed = 1;
    double seconds = 0;   // 0: no limit
    double hangAfter = 1; // seconds one statement may take before it counts as a hang
    bool show = false;
    long at = -1; // translate only this statement, in this process (for a debugger)
    for (int i = 1; i < argc; ++i) {
        const auto value = [&] { return i + 1 < argc ? argv[++i] : ""; };
        if (!std::strcmp(argv[i], "--count"))
            count = std::atol(value());
        else if (!std::strcmp(argv[i], "--seed"))
            seed = std::strtoull(value(), nullptr, 10);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(value());
        else if (!std::strcmp(argv[i], "--hang-after"))
            hangAfter = std::atof(value());
        else if (!std::strcmp(argv[i], "--show"))
            show = true;
        else if (!std::strcmp(argv[i], "--at"))
            at = std::atol(value());
        else {
            std::fprintf(
                stderr,
                "usage: translator_fuzz [--count N] [--seed S] [--seconds T] [--hang-after T] [--show] "
                "[--at N]\n");
            return 2;
        }
    }
    if (at >= 0) {
        const QString s = statementAt(seed, at);
        std::printf("%s\n", qPrintable(s));
        try {
            std::printf("%s\n",
                        qPrintable(enterprise::OracleTranslator().translate(s).join(QLatin1Char('\n'))));
        } catch (const std::exception &e) {
            std::printf("refused: %s\n", e.what());
        }
        return 0;
    }
    if (show) {
        Generator g(seed);
        for (long i = 0; i < count; ++i)
            std::printf("%s\n", qPrintable(g.statement()));
        return 0;
    }
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    long next = 0, crashes = 0, hangs = 0, done = 0;
    bool invalidSql = false;
    while (next < count && (seconds <= 0 || elapsed() < seconds)) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            work(seed, next, count, fds[1]);
        }
        close(fds[1]);
        long current = next - 1;
        bool hung = false;
        while (true) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(hangAfter * 1000));
            if (ready == 0) {
                hung = true;
                kill(child, SIGKILL);
                break;
            }
            long index = 0;
            const ssize_t got = read(fds[0], &index, sizeof index);
            if (got != sizeof index) break; // the worker ended
            current = index;
            if (seconds > 0 && elapsed() >= seconds) {
                kill(child, SIGKILL);
                break;
            }
        }
        close(fds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const bool finished = !hung && WIFEXITED(status) && WEXITSTATUS(status) == kInvalidSql;
        invalidSql = invalidSql || finished;
        const bool clean = !hung && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || finished);
        done = current + 1;
        if (clean) {
            next = count;
            done = count;
        } else if (hung || (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) ||
                   (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
            (hung ? hangs : crashes)++;
            std::fprintf(stderr, "%s (%s %d) at statement %ld (seed %llu): %s\n", hung ? "HANG" : "CRASH",
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), current,
                         static_cast<unsigned long long>(seed),
                         qPrintable(statementAt(seed, current).left(300)));
            next = current + 1;
        } else {
            next = current + 1; // stopped at the time limit
        }
    }
    std::printf("%ld statements, %ld crashes, %ld hangs, %s, %.1f s\n", done, crashes, hangs,
                invalidSql ? "SOME TRANSLATIONS NO SQLITE" : "every translation of valid Oracle is SQLite",
                elapsed());
    return crashes || hangs || invalidSql ? 1 : 0;
}
