#include "hosttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#ifndef _WIN32
#include <csignal>

#include <unistd.h>
#endif

namespace
{

struct Result {
    int exitCode;
    QString out, err;
};

Result runOnce(const QString &program, const QStringList &args, const QByteArray &input,
               const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Under the sanitizers the leak checker's own tracer crashes at some processes' exit (scanning a loaded
// module's thread-local block; seen for the all-weighings PDF in pt_BR at Sao Paulo's time): that process's
// leak check could not run, and it exits 1 though the program did its work. Such a run is made again without
// the leak check, and its result stands; every other run keeps the check.
Result run(const QString &program, const QStringList &args, const QByteArray &input = {},
           const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    const Result first = runOnce(program, args, input, env);
    if (!first.err.contains(QLatin1String("LeakSanitizer has encountered a fatal error")) ||
        first.err.contains(QLatin1String("ERROR: LeakSanitizer: detected memory leaks")) ||
        first.err.contains(QLatin1String("ERROR: AddressSanitizer")))
        return first;
    QProcessEnvironment withoutLeakCheck = env;
    withoutLeakCheck.insert(QStringLiteral("ASAN_OPTIONS"),
                            env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    std::fprintf(stderr, "tools_test: the leak checker's tracer crashed; %s run again without it\n",
                 qPrintable(program));
    return runOnce(program, args, input, withoutLeakCheck);
}

class ToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert(QStringLiteral("KORVA_CONFIG_DIR"), dir_.filePath(QStringLiteral("config")));
        db_ = dir_.filePath(QStringLiteral("demo.db"));
    }
    Result host(const QStringList &args) { return run(QStringLiteral(KORVA_HOST_BIN), args, {}, env_); }
    // The test's demo database at db_: days up to 2026-12-16, head per day.
    void makeDemo(int days, int head)
    {
        const Result r = host({QStringLiteral("--create-demo-db"), db_, QStringLiteral("--days"),
                               QString::number(days), QStringLiteral("--head-per-day"), QString::number(head),
                               QStringLiteral("--end-date"), QStringLiteral("2026-12-16")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    Result sql(const QStringList &args, const QByteArray &input)
    {
        return run(QStringLiteral(KORVA_SQL_BIN), args, input, env_);
    }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QString db_;
};

TEST_F(ToolsTest, OuterJoinOverTheDemoMatchesLeftJoin)
{
    const Result created = host({QStringLiteral("--create-demo-db"), db_, QStringLiteral("--days"),
                                 QStringLiteral("2"), QStringLiteral("--head-per-day"), QStringLiteral("300"),
                                 QStringLiteral("--end-date"), QStringLiteral("2026-12-16")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    // The role password went to the owner-only secrets file, never to the output.
    QFile secrets(dir_.filePath(QStringLiteral("config/secrets")));
    ASSERT_TRUE(secrets.exists());
#ifndef _WIN32 // Windows' access lists are not mode bits (Qt shows every file readable by all there)
    EXPECT_EQ(secrets.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
#endif
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    const QString password = QString::fromUtf8(secrets.readAll()).section(QLatin1Char('='), 1).trimmed();
    EXPECT_FALSE(created.err.contains(password));

    const QByteArray oracle =
        "select r.id_registro_abate, c.codigo_camara\n"
        "  from korva_pec.registro_abate r, korva_mat.endereco_almoxarifado ea, korva_mat.camara c\n"
        " where nvl(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) = "
        "ea.id_endereco_almoxarifado (+)\n"
        "   and ea.id_camara = c.id_camara (+)\n"
        "   and r.data_abate = :d\n"
        " order by 1, 2";
    const QByteArray leftJoin = "select r.id_registro_abate, c.codigo_camara\n"
                                "  from korva_pec.registro_abate r\n"
                                "  left join korva_mat.endereco_almoxarifado ea\n"
                                "    on nvl(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) = "
                                "ea.id_endereco_almoxarifado\n"
                                "  left join korva_mat.camara c on ea.id_camara = c.id_camara\n"
                                " where r.data_abate = :d\n"
                                " order by 1, 2";
    const QStringList args{QStringLiteral("run"), db_, QStringLiteral("--param"),
                           QStringLiteral("d=2026-12-16")};
    const Result a = sql(args, oracle), b = sql(args, leftJoin);
    ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
    ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
    EXPECT_EQ(a.out, b.out);
    EXPECT_TRUE(a.out.startsWith(QStringLiteral("id_registro_abate,codigo_camara\n")));
    EXPECT_GT(a.out.count(QLatin1Char('\n')), 100);
    EXPECT_TRUE(a.out.contains(QStringLiteral(",\n"))) << "rows without a chamber are kept";

    const Result translated = sql({QStringLiteral("translate")}, oracle);
    EXPECT_TRUE(translated.out.contains(QStringLiteral("LEFT JOIN"))) << translated.out.toStdString();
    // The plan: one scan of the records, the optional tables searched by their keys.
    const Result plan = sql({QStringLiteral("plan"), db_}, oracle);
    ASSERT_EQ(plan.exitCode, 0) << plan.err.toStdString();
    EXPECT_TRUE(plan.out.startsWith(QStringLiteral("SCAN r\nSEARCH ea USING INTEGER PRIMARY KEY")))
        << plan.out.toStdString();
}

// Both programs on a machine with or without a display: the exit status, the first line on standard output
// or standard error, and nothing of Qt's own start-up notes.
TEST_F(ToolsTest, CommandLineConventions)
{
    enum Display { None, Offscreen };
    struct Case {
        bool host; // else korva-sql
        QStringList args;
        Display display;
        int exitCode;
        const char
            *firstLine; // of standard output when the status is 0 and it is given, else of standard error
    };
    const QString fresh = dir_.filePath(QStringLiteral("fresh.db"));
    const QString ok = dir_.filePath(QStringLiteral("ok.db"));
    const QString huge = QStringLiteral("4294967297");
    const Case cases[] = {
        {true, {QStringLiteral("--help")}, None, 0, "Usage: korva-host [options]"},
        {true, {QStringLiteral("-h")}, None, 0, "Usage: korva-host [options]"},
        {true, {QStringLiteral("--version")}, None, 0, "korva-host 0."},
        {true, {QStringLiteral("--bogus")}, Offscreen, 2, "korva-host: Unknown option 'bogus'."},
        {true, {QStringLiteral("--db")}, Offscreen, 2, "korva-host: Missing value after '--db'."},
        {true,
         {QStringLiteral("--create-demo-db"), QString()},
         None,
         2,
         "korva-host: --create-demo-db needs a value"},
        {true,
         {QStringLiteral("--db"), ok, QStringLiteral("--user"), QStringLiteral("--create-demo-db"), fresh},
         None,
         2,
         "korva-host: --user needs a value, not the option --create-demo-db"},
        {true,
         {QStringLiteral("--create-demo-db"), fresh, QStringLiteral("--days"), huge},
         None,
         2,
         "korva-host: --days takes a whole number from 1 to 3660, not '4294967297'"},
        {true,
         {QStringLiteral("--create-demo-db"), fresh, QStringLiteral("--head-per-day"),
          QStringLiteral("4294967298")},
         None,
         2,
         "korva-host: --head-per-day takes a whole number from 1 to 100000, not '4294967298'"},
        {true,
         {QStringLiteral("--create-demo-db"), fresh, QStringLiteral("--end-date"),
          QStringLiteral("0001-01-05"), QStringLiteral("--days"), QStringLiteral("10")},
         None,
         2,
         "korva-host: --days 10 before --end-date 0001-01-05 reaches before the year 1"},
        {true,
         {QStringLiteral("--create-demo-db"), ok, QStringLiteral("--days"), QStringLiteral("1"),
          QStringLiteral("--head-per-day"), QStringLiteral("10")},
         None,
         0,
         nullptr},
        {true,
         {QStringLiteral("--db"), ok, QStringLiteral("--report"), QStringLiteral("--date"),
          QStringLiteral("2020-01-01"), QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("x.pdf"))},
         None,
         3,
         "Não existem dados."},
#ifndef _WIN32 // Windows always has one
        {true, {QStringLiteral("--db"), ok}, None, 2, "korva-host: no display to show the report form on"},
#endif
        // A night job's mistakes: refused in one line, nothing run.
        {true,
         {QStringLiteral("--report"), QStringLiteral("--date"), QStringLiteral("2026-12-16"),
          QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("x.pdf"))},
         None,
         2,
         "korva-host: --report needs --db PATH"},
        {true,
         {QStringLiteral("--db"), ok, QStringLiteral("--report"), QStringLiteral("--date"),
          QStringLiteral("2026-12-16"), QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("r1.pdf")),
          QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("r2.pdf"))},
         None,
         2,
         "korva-host: --pdf is given more than once"},
        {true,
         {QStringLiteral("--db"), ok, QStringLiteral("--db"), fresh},
         None,
         2,
         "korva-host: --db is given more than once"},
        {true,
         {QStringLiteral("--db"), ok, QStringLiteral("--report"), QStringLiteral("--date"),
          QStringLiteral("2026-12-16"), QStringLiteral("--language"), QStringLiteral("99"),
          QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("x.pdf"))},
         None,
         2,
         "korva-host: --language aceita 1 (português), 2 (espanhol) ou 3 (inglês), não '99'"},
        {true,
         {QStringLiteral("--db"), ok, QStringLiteral("--report"), QStringLiteral("--date"),
          QStringLiteral("2026-12-16"), QStringLiteral("--company"), QStringLiteral("999"),
          QStringLiteral("--pdf"), dir_.filePath(QStringLiteral("x.pdf"))},
         None,
         2,
         "korva-host: a empresa 999 não existe"},
        {false,
         {QStringLiteral("run"), ok, QStringLiteral("--param"), QStringLiteral("a=1"),
          QStringLiteral("--param"), QStringLiteral("A:int=2")},
         None,
         2,
         "korva-sql: --param A is given more than once"},
        {false, {QStringLiteral("--help")}, None, 0, "Usage: korva-sql [options] command [DB]"},
        {false, {QStringLiteral("--version")}, None, 0, "korva-sql 0."},
        {false, {}, None, 2, "korva-sql: a command is needed: translate, run or plan"},
        {false, {QStringLiteral("run")}, None, 2, "korva-sql: cannot 'run'"},
        {false,
         {QStringLiteral("translate"), QStringLiteral("--wide")},
         None,
         2,
         "korva-sql: Unknown option 'wide'."},
        {false, {QStringLiteral("translate")}, None, 0, "select 1 from dual;"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.host ? "korva-host " : "korva-sql ") + c.args.join(QLatin1Char(' ')).toStdString());
        QProcessEnvironment env = env_;
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (c.display == None)
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const Result r = run(c.host ? QStringLiteral(KORVA_HOST_BIN) : QStringLiteral(KORVA_SQL_BIN), c.args,
                             "select 1 from dual", env);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.firstLine) {
            const QString &text = c.exitCode == 0 ? r.out : r.err;
            EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.firstLine))) << text.toStdString();
        }
        EXPECT_FALSE(r.err.contains(QLatin1String("QStandardPaths"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("Qt platform plugin"))) << r.err.toStdString();
    }
    // korva-sql reads unless told to write, and only as a user the database knows.
    const QByteArray update = "update korva_mat.camara set descricao = 'MUDADA'";
    const QByteArray count = "select count(*) n from korva_mat.camara where descricao = 'MUDADA'";
    const Result readOnly = sql({QStringLiteral("run"), ok}, update);
    EXPECT_EQ(readOnly.exitCode, 2);
    EXPECT_TRUE(
        readOnly.err.startsWith(QStringLiteral("korva-sql: the statement changes data (UPDATE): run it "
                                               "with --write")))
        << readOnly.err.toStdString();
    EXPECT_EQ(sql({QStringLiteral("run"), ok}, count).out, QStringLiteral("n\n0\n"));
    const Result stranger =
        sql({QStringLiteral("run"), ok, QStringLiteral("--user"), QStringLiteral("NINGUEM")},
            "select 1 from dual");
    EXPECT_EQ(stranger.exitCode, 2);
    EXPECT_TRUE(stranger.err.startsWith(QStringLiteral("korva-sql: NINGUEM is no user")))
        << stranger.err.toStdString();
    const Result written = sql({QStringLiteral("run"), ok, QStringLiteral("--write")}, update);
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_NE(sql({QStringLiteral("run"), ok}, count).out, QStringLiteral("n\n0\n"));

    EXPECT_FALSE(QFile::exists(fresh));
    for (const char *name : {"x.pdf", "r1.pdf", "r2.pdf"})
        EXPECT_FALSE(QFile::exists(dir_.filePath(QString::fromLatin1(name)))) << name;
}

// Creating a demo database: concurrent runs end with one complete database, a killed run leaves nothing under
// the final name, the file is the owner's only, and a symbolic link is never followed.
TEST_F(ToolsTest, DemoCreationIsSafe)
{
    const QStringList small{QStringLiteral("--days"), QStringLiteral("2"), QStringLiteral("--head-per-day"),
                            QStringLiteral("40")};
    const auto start = [&](const QStringList &args, const QProcessEnvironment &env) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(KORVA_HOST_BIN), args);
        return p;
    };
    // Two explicit creations of one path: one writes it, the other says it exists.
    const QString both = dir_.filePath(QStringLiteral("both.db"));
    auto a = start(QStringList{QStringLiteral("--create-demo-db"), both} + small, env_);
    auto b = start(QStringList{QStringLiteral("--create-demo-db"), both} + small, env_);
    ASSERT_TRUE(a->waitForFinished(120000) && b->waitForFinished(120000));
    EXPECT_EQ(QList<int>({a->exitCode(), b->exitCode()}) == QList<int>({0, 1}) ||
                  QList<int>({a->exitCode(), b->exitCode()}) == QList<int>({1, 0}),
              true)
        << a->exitCode() << " " << b->exitCode();
#ifndef _WIN32 // mode bits (Windows' access lists are not)
    EXPECT_EQ(QFileInfo(both).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
#endif
    const Result opened =
        sql({QStringLiteral("run"), both}, "select count(*) n from korva_pec.carcaca_pesagem");
    EXPECT_EQ(opened.exitCode, 0) << opened.err.toStdString();

    // Two hosts on the default first run: both open the one database (and then stop at a library that is
    // not there, before any window).
    QProcessEnvironment fresh = env_;
    fresh.insert(QStringLiteral("KORVA_DATA_DIR"), dir_.filePath(QStringLiteral("data")));
    fresh.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList form{QStringLiteral("--library"), dir_.filePath(QStringLiteral("none.so"))};
    auto c = start(form + small, fresh);
    auto d = start(form + small, fresh);
    ASSERT_TRUE(c->waitForFinished(120000) && d->waitForFinished(120000));
    for (QProcess *p : {c.get(), d.get()}) {
        const QString err = QString::fromUtf8(p->readAllStandardError());
        EXPECT_EQ(p->exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("cannot load")))
            << "it opened the database: " << err.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("data/demo.db"))));

    // Killed while writing: nothing under the final name.
    const QString killed = dir_.filePath(QStringLiteral("killed.db"));
    auto e = start({QStringLiteral("--create-demo-db"), killed, QStringLiteral("--days"),
                    QStringLiteral("400"), QStringLiteral("--head-per-day"), QStringLiteral("3000")},
                   env_);
    ASSERT_TRUE(e->waitForStarted());
    // Killed once it is writing its database under the temporary name.
    const QString partial = dir_.filePath(QStringLiteral(".killed.db.partial-%1").arg(e->processId()));
    for (int waited = 0; !QFile::exists(partial) && waited < 60000; waited += 5)
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(partial));
    e->kill();
    e->waitForFinished();
    EXPECT_FALSE(QFile::exists(killed));

#ifndef _WIN32 // Qt makes shortcuts, not symbolic links, there
    // A dangling symbolic link is refused, not followed.
    const QString link = dir_.filePath(QStringLiteral("link.db"));
    ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("nowhere/target.db")), link));
    const Result viaLink = host(QStringList{QStringLiteral("--create-demo-db"), link} + small);
    EXPECT_EQ(viaLink.exitCode, 1);
    EXPECT_TRUE(viaLink.err.contains(QStringLiteral("symbolic link"))) << viaLink.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("nowhere/target.db"))));
#endif
}

TEST_F(ToolsTest, BadInputGivesAClearMessageAndNoFile)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char *message;
    };
    const QString newDb = dir_.filePath(QStringLiteral("never.db"));
    const Case hostCases[] = {
        {{QStringLiteral("--create-demo-db"), newDb, QStringLiteral("--end-date"),
          QStringLiteral("16/12/2026")},
         2,
         "--end-date"},
        {{QStringLiteral("--create-demo-db"), newDb, QStringLiteral("--days"), QStringLiteral("zero")},
         2,
         "--days"},
        {{QStringLiteral("--db"), dir_.filePath(QStringLiteral("missing.db"))}, 1, "does not exist"},
    };
    for (const Case &c : hostCases) {
        const Result r = host(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(newDb));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("missing.db"))));

    // Role passwords that no connection could give are refused before anything is written.
    for (const char *password : {"", "com\"aspas", "com\ttab", "linha\nnova"}) {
        QProcessEnvironment withPassword = env_;
        withPassword.insert(QStringLiteral("KORVA_ROLE_PASSWORD"), QString::fromUtf8(password));
        const Result refused = run(QStringLiteral(KORVA_HOST_BIN),
                                   {QStringLiteral("--create-demo-db"), newDb}, {}, withPassword);
        EXPECT_EQ(refused.exitCode, 1) << password;
        EXPECT_TRUE(refused.err.contains(QStringLiteral("the role password"))) << refused.err.toStdString();
        EXPECT_FALSE(QFile::exists(newDb)) << password;
    }

    // A secrets "file" that is a folder is named as such (not as readable by others).
    QProcessEnvironment odd = env_;
    odd.insert(QStringLiteral("KORVA_CONFIG_DIR"), dir_.filePath(QStringLiteral("odd")));
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("odd/secrets"))));
    const Result folder =
        run(QStringLiteral(KORVA_HOST_BIN), {QStringLiteral("--create-demo-db"), newDb}, {}, odd);
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_TRUE(folder.err.contains(QStringLiteral("is not a plain file"))) << folder.err.toStdString();
    EXPECT_FALSE(QFile::exists(newDb));

    ASSERT_EQ(host({QStringLiteral("--create-demo-db"), db_, QStringLiteral("--days"), QStringLiteral("1"),
                    QStringLiteral("--head-per-day"), QStringLiteral("10")})
                  .exitCode,
              0);
    const Result again = host({QStringLiteral("--create-demo-db"), db_});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("already exists")));

    const QStringList run{QStringLiteral("run"), db_};
    const Result badParam =
        sql(run + QStringList{QStringLiteral("--param"), QStringLiteral("d:date=31/02/2026")},
            "select * from dual where sysdate > :d");
    EXPECT_EQ(badParam.exitCode, 1);
    EXPECT_TRUE(badParam.err.contains(QStringLiteral("not a valid date"))) << badParam.err.toStdString();
    // The CSV header is quoted as the rows are: a column named with a comma stays one field.
    const Result header = sql(run, "select nvl(NULL, 'B'), 1 x from dual");
    EXPECT_EQ(header.out, QStringLiteral("\"nvl(NULL, 'B')\",x\nB,1\n"));
    const Result badSql = sql(run, "select * from a, b where a.x = b.x (+) or 1 = 1");
    EXPECT_EQ(badSql.exitCode, 1);
    EXPECT_TRUE(badSql.err.contains(QStringLiteral("Cannot translate"))) << badSql.err.toStdString();
    const Result noDb =
        sql({QStringLiteral("run"), dir_.filePath(QStringLiteral("nope.db"))}, "select 1 from dual");
    EXPECT_EQ(noDb.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("nope.db"))));
}

// korva-sql's bounds: what it reads, what a statement may take, what an error echoes.
TEST_F(ToolsTest, KorvaSqlLimits)
{
    makeDemo(1, 10);
    const QStringList run{QStringLiteral("run"), db_};
    const auto param = [&](const QString &assignment) {
        return run + QStringList{QStringLiteral("--param"), assignment};
    };
    const QByteArray endless = "with r (n) as (select 1 from dual union all select n + 1 from r) ";
    const struct {
        QStringList args;
        QByteArray input;
        const char *message;
    } refused[] = {
        {{QStringLiteral("translate")}, "select 'a\xff' from dual", "the byte 0xFF at offset 9"},
        {{QStringLiteral("translate")},
         "select '\xc3\xa7\xed\xa0\x80' from dual",
         "the byte 0xED at offset 10"},
        {{QStringLiteral("translate")},
         "select 1 from dual" + QByteArray(5 << 20, ' '),
         "longer than 1000000 characters"},
        // Infinity and NaN are no numbers, as 1e400 is none.
        {param(QStringLiteral("a:float=inf")), "select :a from dual", "'inf' is not a valid float"},
        {param(QStringLiteral("a:float=nan")), "select :a from dual", "'nan' is not a valid float"},
        {param(QStringLiteral("a:float=1e400")), "select :a from dual", "'1e400' is not a valid float"},
        {param(QStringLiteral("a:int=-inf")), "select :a from dual", "'-inf' is not a valid int"},
        {run + QStringList{QStringLiteral("--time-limit"), QStringLiteral("1")},
         endless + "select count(*) from r", "ORA-01013"},
        // The rows read so far count, and so does SQLite's own heap.
        {run + QStringList{QStringLiteral("--memory-limit"), QStringLiteral("32")},
         endless + "select n from r", "ORA-04030"},
        {run + QStringList{QStringLiteral("--memory-limit"), QStringLiteral("32")},
         "with r (n, s) as (select 1, 'x' from dual union all select n + 1, s || s from r where n < 40) "
         "select length(max(s)) from r",
         "ORA-04030"},
    };
    for (const auto &c : refused) {
        const Result r = sql(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.left(300).toStdString();
    }
    // Without a type, "inf" is text as any word is.
    EXPECT_EQ(sql(param(QStringLiteral("a=inf")), "select :a v from dual").out, QStringLiteral("v\ninf\n"));
    // A huge argument comes back cut (Linux takes up to 128 KiB in one argument).
    const QString huge(100000, QLatin1Char('9'));
    const Result hugeDate = sql(param(QStringLiteral("d:date=") + huge), "select :d from dual");
    EXPECT_EQ(hugeDate.exitCode, 1);
    EXPECT_TRUE(hugeDate.err.contains(QStringLiteral("(100000 characters)")))
        << hugeDate.err.left(300).toStdString();
    EXPECT_LT(hugeDate.err.size(), 1000);
    // SET ROLE changes no data: it runs on a read-only database (and checks the password).
    const Result role = sql(run, "set role korva_nenhum identified by x");
    EXPECT_EQ(role.exitCode, 1);
    EXPECT_TRUE(role.err.contains(QStringLiteral("ORA-01919"))) << role.err.toStdString();
    // The limits are whole numbers in range.
    for (const char *bad : {"-1", "x", "99999999999"})
        EXPECT_EQ(sql(run + QStringList{QStringLiteral("--time-limit"), QString::fromLatin1(bad)},
                      "select 1 from dual")
                      .exitCode,
                  2)
            << bad;
}

} // namespace

namespace
{

// The run without windows through korva-host: its exit statuses and its files.
// korva-host opens the database, loads the library and hands its live connection over through DBSync; the
// library's statements reach the embedded database only through the translator it gives that connection.
TEST_F(ToolsTest, ReportWithoutWindowsOverTheHostsConnection)
{
    ASSERT_NO_FATAL_FAILURE(makeDemo(2, 60));
    const QString pdf = dir_.filePath(QStringLiteral("r.pdf"));
    const QString csv = dir_.filePath(QStringLiteral("r.csv"));
    const QStringList base{QStringLiteral("--db"), db_, QStringLiteral("--report"), QStringLiteral("--pdf"),
                           pdf};
    struct Case {
        QStringList args;
        int exitCode;
        const char *message; // on standard error
        bool written;
    };
    const Case cases[] = {
        {{QStringLiteral("--date"), QStringLiteral("2026-12-16"), QStringLiteral("--layout"),
          QStringLiteral("all"), QStringLiteral("--csv"), csv},
         0,
         "",
         true},
        {{QStringLiteral("--date"), QStringLiteral("2026-12-16"), QStringLiteral("--layout"),
          QStringLiteral("synthetic")},
         0,
         "",
         true},
        {{QStringLiteral("--date"), QStringLiteral("2026-12-16"), QStringLiteral("--layout"),
          QStringLiteral("last"), QStringLiteral("--order"), QStringLiteral("1")},
         0,
         "",
         true},
        {{QStringLiteral("--date"), QStringLiteral("2020-01-01")}, 3, "Não existem dados.", false},
        {{QStringLiteral("--date"), QStringLiteral("2026-12-16"), QStringLiteral("--camara"),
          QStringLiteral("999999")},
         1,
         "Câmara não localizado",
         false},
        {{QStringLiteral("--date"), QStringLiteral("2026-12-16"), QStringLiteral("--layout"),
          QStringLiteral("wide")},
         2,
         "--layout",
         false},
        {{}, 2, "--date", false},
    };
    for (const Case &c : cases) {
        QFile::remove(pdf);
        const Result r = host(base + c.args);
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(QFile::exists(pdf), c.written);
    }
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("ID_CARCACA_PESAGEM,ID_REGISTRO_ABATE,BANDA,CODIGO_CAMARA"));
    EXPECT_TRUE(QDir(dir_.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty())
        << "no half files";
}

} // namespace

namespace
{

// Changes the demo database behind the host's back (a chamber's description), as data from elsewhere would.
void setChamberDescriptions(const QString &db, const QString &description)
{
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tools-test-edit"));
        c.setDatabaseName(db);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE \"korva_mat.camara\" SET descricao = ?")));
        q.addBindValue(description);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tools-test-edit"));
}

// A scheduled run never destroys a file: what it cannot do is refused (exit 2) or fails (exit 1) before any
// target changes, and no staged file remains.
TEST_F(ToolsTest, TheRunWithoutWindowsChangesNoFileUnlessItWritesThemAll)
{
    ASSERT_NO_FATAL_FAILURE(makeDemo(2, 60));
    const QString pdf = dir_.filePath(QStringLiteral("a.pdf")),
                  xlsx = dir_.filePath(QStringLiteral("a.xlsx"));
    const QString folder = dir_.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString linkToPdf = dir_.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(pdf, linkToPdf));
    const QString linkToDb = dir_.filePath(QStringLiteral("link.db"));
    ASSERT_TRUE(QFile::link(db_, linkToDb));
    const QStringList base{
        QStringLiteral("--db"),   db_, QStringLiteral("--report"), QStringLiteral("--pdf"), pdf,
        QStringLiteral("--xlsx"), xlsx};
    const QStringList day{QStringLiteral("--date"), QStringLiteral("2026-12-16")};
    const auto reset = [&] {
        for (const QString &f : {pdf, xlsx}) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
    };
    const auto unchanged = [&] {
        for (const QString &f : {pdf, xlsx}) {
            QFile file(f);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll() == "old") << f.toStdString();
        }
        EXPECT_TRUE(QDir(dir_.path())
                        .entryList({QStringLiteral(".korva-*"), QStringLiteral("*.tmp")},
                                   QDir::AllEntries | QDir::Hidden)
                        .isEmpty());
    };
    struct Case {
        QStringList args;
        int exitCode;
        const char *message;
    };
    const Case cases[] = {
        {{QStringLiteral("--csv"), db_}, 2, "banco de dados"},
        {{QStringLiteral("--csv"), db_ + QStringLiteral("-wal")}, 2, "banco de dados"},
        {{QStringLiteral("--csv"), pdf}, 2, "duas saídas"},
        {{QStringLiteral("--csv"), folder}, 2, "é uma pasta"},
#ifndef _WIN32 // symbolic links and devices by their POSIX names
        {{QStringLiteral("--csv"), linkToPdf}, 2, "duas saídas"},
        {{QStringLiteral("--csv"), QStringLiteral("/dev/null")}, 2, "não é um arquivo comum"},
#endif
        {{QStringLiteral("--line"), QStringLiteral("-1")}, 2, "--line"},
        {{QStringLiteral("--line"), QStringLiteral("99")},
         2,
         "A linha de produção 99 não está entre as linhas"},
        {{QStringLiteral("--camara"), QStringLiteral("101.5")}, 2, "--camara"},
        {{QStringLiteral("--date"), QStringLiteral("2026-12-16 junk")}, 2, "--date"},
        {{QStringLiteral("--date"), QStringLiteral("1899-12-30")}, 2, "from 1899-12-31"},
        {{QStringLiteral("--user"), QStringLiteral("NINGUEM")}, 2, "NINGUEM is no user"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        reset();
        QStringList args = base + c.args;
        if (!c.args.contains(QStringLiteral("--date")))
            args << QStringLiteral("--date") << QStringLiteral("2026-12-16");
        const Result r = host(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        unchanged();
    }
#ifndef _WIN32 // symbolic links (Qt makes shortcuts on Windows)
    // SQLite names the live log after the file the link leads to.
    reset();
    QStringList throughLink = base + day;
    throughLink[1] = linkToDb;
    const Result viaLink =
        host(throughLink + QStringList{QStringLiteral("--csv"), db_ + QStringLiteral("-wal")});
    EXPECT_EQ(viaLink.exitCode, 2) << viaLink.err.toStdString();
    EXPECT_TRUE(viaLink.err.contains(QStringLiteral("banco de dados"))) << viaLink.err.toStdString();
    unchanged();
    EXPECT_TRUE(QFileInfo(db_).size() > 10000) << "the database is still a database";

#endif
#ifndef _WIN32 // a command line of bytes (Windows passes UTF-16 text)
    // Bytes that are no UTF-8 name no file: refused as given.
    reset();
    const Result latin1 =
        run(QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("exec \"$0\" \"$@\" --csv \"$(printf 'caf\\351.csv')\""),
                        QStringLiteral(KORVA_HOST_BIN)} +
                base + day,
            {}, env_);
    EXPECT_EQ(latin1.exitCode, 2) << latin1.err.toStdString();
    EXPECT_TRUE(latin1.err.contains(QStringLiteral("not UTF-8"))) << latin1.err.toStdString();
    unchanged();
#endif

    // A description too long for a workbook's cell fails the workbook after the PDF is made: neither is put
    // in place.
    setChamberDescriptions(db_, QString(40000, QLatin1Char('x')));
    reset();
    const Result tooLong = host(base + day);
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_TRUE(tooLong.err.contains(QStringLiteral("32767"))) << tooLong.err.toStdString();
    unchanged();

    // Texts that a spreadsheet would run as formulas reach the CSV neutralised.
    setChamberDescriptions(db_, QStringLiteral("=HYPERLINK(\"http://x\"&A1,\"x\")"));
    const QString csv = dir_.filePath(QStringLiteral("a.csv"));
    const Result written = host(base + day + QStringList{QStringLiteral("--csv"), csv});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rows = file.readAll();
    EXPECT_TRUE(rows.contains(",\"'=HYPERLINK(\"\"http://x\"\"&A1,\"\"x\"\")\","))
        << rows.left(600).toStdString();
    EXPECT_FALSE(rows.contains(",=HYPERLINK"));
}

} // namespace

namespace
{

// A database's write-ahead log belongs to it: a leftover log is never applied to a new database, and an
// outdated demo database set aside keeps its own.
TEST_F(ToolsTest, ADatabaseAndItsLogStayTogether)
{
    const QStringList small{QStringLiteral("--days"),         QStringLiteral("1"),
                            QStringLiteral("--head-per-day"), QStringLiteral("10"),
                            QStringLiteral("--end-date"),     QStringLiteral("2026-12-16")};
    // An explicit new database beside a stale log: refused, the log left alone.
    const QString fresh = dir_.filePath(QStringLiteral("new.db"));
    {
        QFile wal(fresh + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write("log of another database");
    }
    const Result refused = host(QStringList{QStringLiteral("--create-demo-db"), fresh} + small);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("new.db-wal exists beside it")))
        << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(QFileInfo(fresh + QStringLiteral("-wal")).size(), 23);

    // The default demo database of an older schema, with a log not yet written into it: both are set aside
    // together and the new database opens clean.
    QProcessEnvironment env = env_;
    const QString data = dir_.filePath(QStringLiteral("data"));
    env.insert(QStringLiteral("KORVA_DATA_DIR"), data);
    const QString demo = data + QStringLiteral("/demo.db");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(host(QStringList{QStringLiteral("--create-demo-db"), demo} + small).exitCode, 0);
    QByteArray log;
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tools-test-old"));
        c.setDatabaseName(demo);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE \"korva.schema_version\" SET version = 1")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE \"korva_mat.camara\" SET descricao = 'SÓ NO LOG'")));
        QFile wal(demo + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::ReadOnly));
        log = wal.readAll(); // as a crash would leave it
        ASSERT_FALSE(log.isEmpty());
        q.finish();
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tools-test-old"));
    {
        QFile wal(demo + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write(log);
    }
    // The form's start sets it aside and makes a new one (and then stops at a library that is not there,
    // before any window; the run without windows reads only a database it is given).
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Result started =
        run(QStringLiteral(KORVA_HOST_BIN),
            {QStringLiteral("--library"), dir_.filePath(QStringLiteral("none.so"))}, {}, env);
    EXPECT_TRUE(started.err.contains(QStringLiteral("cannot load"))) << started.err.toStdString();
    const QString said = started.err;
    EXPECT_TRUE(said.contains(QStringLiteral("kept as"))) << said.toStdString();
    EXPECT_TRUE(QFile::exists(demo + QStringLiteral(".schema-1-wal")));
    {
        QSqlDatabase c =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tools-test-kept"));
        c.setDatabaseName(demo + QStringLiteral(".schema-1"));
        ASSERT_TRUE(c.open());
        QSqlQuery q(QStringLiteral("SELECT DISTINCT descricao FROM \"korva_mat.camara\""), c);
        EXPECT_TRUE(q.next() && q.value(0).toString() == QStringLiteral("SÓ NO LOG"))
            << "the log went with it";
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tools-test-kept"));
    const Result made = sql({QStringLiteral("run"), demo},
                            "select count(*) n from korva_mat.camara where descricao = 'SÓ NO LOG'");
    EXPECT_EQ(made.out, QStringLiteral("n\n0\n")) << made.err.toStdString();
}

} // namespace

namespace
{

// The night job's trend over the kept per-day sums gives the files of the carcasses: beside each run, the
// same run over a copy of schema version 3 (no sums), which a run that only reads takes as it stands. A write
// to a past day reaches the trend before the sums are recomputed, and --refresh-trend-sums recomputes that
// day.
TEST_F(ToolsTest, TrendOverTheKeptSumsGivesTheFilesOfTheCarcasses)
{
    ASSERT_NO_FATAL_FAILURE(makeDemo(40, 120));
    const QString old = dir_.filePath(QStringLiteral("v3.db"));
    const auto write = [](const QString &path, const QStringList &statements) {
        {
            QSqlDatabase c =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tools-sums"));
            c.setDatabaseName(path);
            ASSERT_TRUE(c.open());
            for (const QString &sql : statements) {
                QSqlQuery q(c);
                ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tools-sums"));
    };
    QStringList toVersion3{QStringLiteral("DROP TABLE \"korva_pec.quebra_dia_soma\""),
                           QStringLiteral("DROP TABLE \"korva_pec.quebra_dia_atual\""),
                           QStringLiteral("UPDATE \"korva.schema_version\" SET version = 3")};
    for (const char *table : {"lote", "ordem", "carcaca", "registro", "conferencia"})
        for (const char *when : {"i", "u", "d"})
            toVersion3.prepend(QStringLiteral("DROP TRIGGER quebra_dia_%1_%2")
                                   .arg(QString::fromLatin1(table), QString::fromLatin1(when)));
    ASSERT_NO_FATAL_FAILURE(write(db_, {QStringLiteral("VACUUM INTO '%1'").arg(old)}));
    ASSERT_NO_FATAL_FAILURE(write(old, toVersion3));
    const auto files = [this](const QString &db) {
        const QString csv = dir_.filePath(QStringLiteral("t.csv")),
                      signalsCsv = dir_.filePath(QStringLiteral("s.csv"));
        const Result r =
            host({QStringLiteral("--db"), db, QStringLiteral("--report"), QStringLiteral("--layout"),
                  QStringLiteral("trend"), QStringLiteral("--from"), QStringLiteral("2026-11-17"),
                  QStringLiteral("--to"), QStringLiteral("2026-12-16"), QStringLiteral("--csv"), csv,
                  QStringLiteral("--signals"), signalsCsv});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile a(csv), b(signalsCsv);
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)
                   ? a.readAll() + "\n--\n" + b.readAll()
                   : QByteArray();
    };
    const auto scalar = [](const QString &path, const QString &sql) {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tools-sums"));
        c.setDatabaseName(path);
        int n = -1;
        if (c.open()) {
            QSqlQuery q(sql, c);
            if (q.next()) n = q.value(0).toInt();
        }
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tools-sums"));
        return n;
    };
    const auto listedDays = [&scalar](const QString &path) {
        return scalar(path, QStringLiteral("SELECT count(*) FROM \"korva_pec.quebra_dia_atual\""));
    };
    EXPECT_EQ(listedDays(db_), 40) << "the demo database is made with its sums";
    const QByteArray created = files(db_);
    EXPECT_EQ(created, files(old));
    EXPECT_EQ(scalar(old, QStringLiteral("SELECT version FROM \"korva.schema_version\"")), 3)
        << "a run that only reads never upgrades";

    // Two days ago's check weights, corrected in both files.
    const QString correction = QStringLiteral(
        "UPDATE \"korva_pec.carcaca_pesagem_conferencia\" SET peso_conferencia = peso_conferencia - 1 "
        "WHERE id_registro_abate IN (SELECT r.id_registro_abate FROM \"korva_pec.registro_abate\" r, "
        "\"korva_pec.carcaca_pesagem\" cp, \"korva_pec.lote_abate\" la WHERE cp.id_carcaca_pesagem = "
        "r.id_carcaca_pesagem AND la.id_lote_abate = cp.id_lote_abate AND la.data = '2026-12-14 00:00:00')");
    ASSERT_NO_FATAL_FAILURE(write(db_, {correction}));
    ASSERT_NO_FATAL_FAILURE(write(old, {correction}));
    EXPECT_EQ(listedDays(db_), 39);
    const QByteArray corrected = files(db_);
    EXPECT_NE(corrected, created);
    EXPECT_EQ(corrected, files(old));

    const Result refreshed = host({QStringLiteral("--refresh-trend-sums"), QStringLiteral("--db"), db_});
    EXPECT_EQ(refreshed.exitCode, 0) << refreshed.err.toStdString();
    EXPECT_TRUE(refreshed.err.contains(QStringLiteral("1 days recomputed")) ||
                refreshed.out.contains(QStringLiteral("1 days recomputed")))
        << refreshed.err.toStdString();
    EXPECT_EQ(listedDays(db_), 40);
    EXPECT_EQ(files(db_), corrected);
    EXPECT_EQ(host({QStringLiteral("--refresh-trend-sums")}).exitCode, 2) << "it needs --db";
}

// The trend without windows: its range checked before anything runs, its files written, exit 3 for a range
// without data.
TEST_F(ToolsTest, TrendWithoutWindows)
{
    ASSERT_NO_FATAL_FAILURE(makeDemo(5, 60));
    const QString pdf = dir_.filePath(QStringLiteral("t.pdf")), csv = dir_.filePath(QStringLiteral("t.csv"));
    const QStringList base{QStringLiteral("--db"),
                           db_,
                           QStringLiteral("--report"),
                           QStringLiteral("--layout"),
                           QStringLiteral("trend"),
                           QStringLiteral("--pdf"),
                           pdf,
                           QStringLiteral("--csv"),
                           csv};
    const auto range = [](const char *from, const char *to) {
        return QStringList{QStringLiteral("--from"), QString::fromLatin1(from), QStringLiteral("--to"),
                           QString::fromLatin1(to)};
    };
    struct Case {
        QStringList args;
        int exitCode;
        const char *message;
    };
    const Case refused[] = {
        {range("2026-12-16", "2026-12-12"), 2, "is after"},
        {range("2025-12-01", "2026-12-16"), 2, "at most 366"},
        {range("2026-12-12", "2026-12-16") +
             QStringList{QStringLiteral("--date"), QStringLiteral("2026-12-16")},
         2, "not --date"},
        {{QStringLiteral("--from"), QStringLiteral("2026-12-12")}, 2, "--from and --to"},
        {range("2020-01-01", "2020-01-31"), 3, "Não existem dados."},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Result r = host(base + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
    const Result other =
        host({QStringLiteral("--db"), db_, QStringLiteral("--report"), QStringLiteral("--date"),
              QStringLiteral("2026-12-16"), QStringLiteral("--from"), QStringLiteral("2026-12-12"),
              QStringLiteral("--csv"), csv});
    EXPECT_EQ(other.exitCode, 2) << "--from belongs to the trend";

    const QString signalsCsv = dir_.filePath(QStringLiteral("sinais.csv"));
    const Result notTrend = host({QStringLiteral("--db"), db_, QStringLiteral("--report"),
                                  QStringLiteral("--date"), QStringLiteral("2026-12-16"),
                                  QStringLiteral("--csv"), csv, QStringLiteral("--signals"), signalsCsv});
    EXPECT_EQ(notTrend.exitCode, 2) << "--signals belongs to the trend";
    EXPECT_FALSE(QFile::exists(signalsCsv));

    const Result written =
        host(base + range("2026-12-12", "2026-12-16") + QStringList{QStringLiteral("--signals"), signalsCsv});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    // A row per chamber with an alarm or a gain going on at the last day, or whose last day went
    // unchecked: its dates as YYYY-MM-DD, an unchecked last day as such in the trend's file.
    QFile signalsFile(signalsCsv);
    ASSERT_TRUE(signalsFile.open(QIODevice::ReadOnly));
    const QStringList signalLines =
        QString::fromUtf8(signalsFile.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(signalLines.isEmpty());
    EXPECT_EQ(
        signalLines[0],
        QStringLiteral("CODIGO_CAMARA,DESCRICAO_CAMARA,TIPO,REGRA,INICIO,DETECCAO,PERCENTUAL_ULTIMO_DIA,"
                       "LINHA_CENTRAL,LIMITE_INFERIOR,LIMITE_SUPERIOR,KG,VALOR_RS"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(
        lines.value(0),
        QStringLiteral("DATA_ABATE,CODIGO_CAMARA,DESCRICAO_CAMARA,QUANTIDADE_CB_ABATE_CAMARA,"
                       "QUANTIDADE_CONFERIDA_CAMARA,PESO_ABATE_TOTAL_CAMARA,"
                       "PESO_CONFERENCIA_TOTAL_CAMARA,QUEBRA_CAMARA,PERCENTUAL_QUEBRA_CAMARA,SITUACAO"));
    EXPECT_GT(lines.size(), 20) << "five days of line 1's chambers";
    const QRegularExpression isoDay(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    for (const QString &signal : signalLines.mid(1)) {
        const QStringList cells = signal.split(QLatin1Char(','));
        const QString chamber = cells.value(0), type = cells.value(2);
        EXPECT_TRUE(type == QStringLiteral("alta") || type == QStringLiteral("ganho de peso") ||
                    type == QStringLiteral("sem conferência"))
            << signal.toStdString();
        EXPECT_TRUE(cells.value(4).contains(isoDay) && cells.value(5).contains(isoDay))
            << signal.toStdString();
        if (type == QStringLiteral("sem conferência")) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.startsWith(QStringLiteral("2026-12-16 00:00:00,") + chamber + QLatin1Char(',')) &&
                       line.endsWith(QStringLiteral(",sem conferência"));
            })) << signal.toStdString();
        }
    }
    // The per cents rounded as printed (two decimals at most), empty (not 0) on a day without checks, as
    // its check weight and loss.
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char(','));
        if (cells.value(9) == QStringLiteral("sem conferência")) {
            EXPECT_TRUE(cells.value(6).isEmpty() && cells.value(7).isEmpty() && cells.value(8).isEmpty())
                << line.toStdString();
            continue;
        }
        EXPECT_TRUE(cells.value(8).contains(QRegularExpression(QStringLiteral("^-?\\d+(\\.\\d{1,2})?$"))))
            << line.toStdString();
    }
    const QString text =
        hosttools::output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    for (const char *expected : {"Conferência de Frio (Tendência)", "12/12/2026", "16/12/2026",
                                 "meta 0,40 a 2,50 %", "Dias fora da meta"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The first page's pictures: the logo alone; the chart is vectors.
    const QStringList images = hosttools::output(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .filter(QRegularExpression(QStringLiteral("^\\s+1\\s")));
    EXPECT_EQ(images.size(), 1) << images.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace
{

#ifndef _WIN32 // file modes, owners, mounts and another user (setpriv)
// A run that only reads opens the database in one of three ways or refuses in one line: it reads what writers
// committed (a writer's half-done transaction, in its cache or already in the file, never reaches a report),
// it reads the file as it stands only on a read-only file system, and it never leaves beside the file a -wal
// or -shm that the file's owner could not use. Each case is a real file in a real folder, read by korva-sql
// (and korva-host where noted) as another user where the test runs as root; the writers are connections of
// this process.
TEST_F(ToolsTest, TheDatabaseIsReadAsCommittedOrRefusedInOneLine)
{
    ASSERT_NO_FATAL_FAILURE(makeDemo(2, 300));
    const bool root = ::geteuid() == 0;
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::Permissions(0x7755)));
    const QString out = dir_.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(out));
    QFile::setPermissions(out, QFile::Permissions(0x7777));
    // As root the runs go as nobody; "another user" is daemon.
    constexpr uid_t runner = 65534, other = 1;
    const QByteArray figures =
        "select (select sum(peso_conferencia) from korva_pec.carcaca_pesagem_conferencia) "
        "kg, (select max(descricao) from korva_mat.camara) camara from dual";
    const Result baseline = sql({QStringLiteral("run"), db_}, figures);
    ASSERT_EQ(baseline.exitCode, 0) << baseline.err.toStdString();
    const QString committed = baseline.out;
    const QString kg = committed.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char(','), 0, 0);

    enum class Owner { Runner, NotRunner, OtherUser };
    enum class Log { Wal, Rollback };
    enum class Outcome { Committed, Refused };
    struct Case {
        const char *name;
        Log log;
        Owner owner;
        int fileMode, folderMode;
        // What writers of this process do before the run (the file's path); empty: nothing.
        std::function<void(const QString &)> before;
        Outcome outcome;
        const char *says;
        QString shows; // the run's output when it reads
        bool readOnlyFileSystem = false;
        bool host = false; // korva-host --report reads it too
    };
    // A writer of this process; a spilled transaction has written its pages into the file (its journal
    // holds the old ones) and holds the file's exclusive lock until it ends.
    std::unique_ptr<QSqlDatabase> writer;
    const auto endWriter = [&] {
        writer.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("tools-writer"));
    };
    const auto write = [&](const QString &file, const QStringList &statements) {
        endWriter();
        writer = std::make_unique<QSqlDatabase>(
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tools-writer")));
        writer->setDatabaseName(file);
        ASSERT_TRUE(writer->open());
        for (const QString &s : statements) {
            QSqlQuery q(*writer);
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        }
    };
    const QString spill = QStringLiteral("PRAGMA cache_size = 10");
    const QString halfDone =
        QStringLiteral("UPDATE \"korva_pec.carcaca_pesagem_conferencia\" SET peso_conferencia = "
                       "peso_conferencia + 1000");
    const auto inTheFile = [&](const QString &file) {
        write(file, {spill, QStringLiteral("BEGIN"), halfDone});
    };
    const auto inTheCache = [&](const QString &file) {
        write(file, {QStringLiteral("BEGIN"),
                     QStringLiteral("UPDATE \"korva_mat.camara\" SET descricao = 'NÃO GRAVADO'")});
    };
    // A writer killed in the middle of a spilled transaction: its file and journal as it left them.
    const auto hotJournal = [&](const QString &file) {
        const QString live = file + QStringLiteral(".live.db");
        ASSERT_TRUE(QFile::copy(file, live));
        inTheFile(live);
        const Result copied =
            run(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && cp \"$0-journal\" \"$1-journal\""),
                 live, file});
        ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    };
    // A log of committed changes copied without its index (or left when the index was removed).
    const auto logWithoutIndex = [&](const QString &file) {
        const QString live = file + QStringLiteral(".live.db");
        ASSERT_TRUE(QFile::copy(file, live));
        write(live, {QStringLiteral("PRAGMA wal_autocheckpoint = 0"),
                     QStringLiteral("UPDATE \"korva_mat.camara\" SET descricao = 'GRAVADO NO LOG'")});
        const Result copied =
            run(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && cp \"$0-wal\" \"$1-wal\""), live,
                 file});
        ASSERT_EQ(copied.exitCode, 0) << copied.err.toStdString();
    };
    const auto loggedAndHalfDone = [&](const QString &file) {
        write(file, {QStringLiteral("PRAGMA wal_autocheckpoint = 0"),
                     QStringLiteral("UPDATE \"korva_mat.camara\" SET descricao = 'GRAVADO NO LOG'"),
                     QStringLiteral("BEGIN"), halfDone});
    };
    const QString header = QStringLiteral("kg,camara\n");
    const Case cases[] = {
        {"rollback journal: a writer's transaction in its cache", Log::Rollback, Owner::NotRunner, 0644, 0755,
         inTheCache, Outcome::Committed, "", committed},
        {"rollback journal: a writer's transaction already in the file",
         Log::Rollback,
         Owner::NotRunner,
         0644,
         0755,
         inTheFile,
         Outcome::Refused,
         "está bloqueado por outro programa (um gravador o mantém para a sua "
         "transação); esta execução esperou 5,",
         {},
         false,
         true},
        {"rollback journal: a hot journal left by a writer that stopped",
         Log::Rollback,
         Owner::NotRunner,
         0644,
         0755,
         hotJournal,
         Outcome::Refused,
         "tem uma transação que um gravador deixou inacabada",
         {},
         false,
         true},
        {"write-ahead log: committed changes in the log, a writer's transaction open", Log::Wal,
         Owner::NotRunner, 0644, 0755, loggedAndHalfDone, Outcome::Committed, "",
         header + kg + QStringLiteral(",GRAVADO NO LOG\n")},
        {"write-ahead log: no companions, a folder the run cannot write",
         Log::Wal,
         Owner::NotRunner,
         0644,
         0755,
         {},
         Outcome::Refused,
         "não permite gravação a esta execução",
         {}},
        {"write-ahead log: no companions, a read-only file system",
         Log::Wal,
         Owner::NotRunner,
         0644,
         0755,
         {},
         Outcome::Committed,
         "",
         committed,
         true},
        {"write-ahead log: a log without its index on a read-only file system",
         Log::Wal,
         Owner::NotRunner,
         0644,
         0755,
         logWithoutIndex,
         Outcome::Refused,
         "não pode ser criado num sistema de arquivos somente leitura",
         {},
         true},
        {"rollback journal: a hot journal on a read-only file system",
         Log::Rollback,
         Owner::NotRunner,
         0644,
         0755,
         hotJournal,
         Outcome::Refused,
         "deixou inacabada",
         {},
         true},
        {"write-ahead log: another user's file in a 0777 folder",
         Log::Wal,
         Owner::OtherUser,
         0644,
         0777,
         {},
         Outcome::Refused,
         "que o dono, daemon, não poderia usar",
         {},
         false,
         true},
        {"write-ahead log: another user's file in a 1777 folder",
         Log::Wal,
         Owner::OtherUser,
         0644,
         01777,
         {},
         Outcome::Refused,
         "que o dono, daemon, não poderia usar",
         {}},
        {"rollback journal: another user's file in a 1777 folder",
         Log::Rollback,
         Owner::OtherUser,
         0644,
         01777,
         {},
         Outcome::Committed,
         "",
         committed},
        {"write-ahead log: the run's own file in its own folder",
         Log::Wal,
         Owner::Runner,
         0644,
         0755,
         {},
         Outcome::Committed,
         "",
         committed},
        {"write-ahead log: the run's own read-only file in its own folder",
         Log::Wal,
         Owner::Runner,
         0444,
         0755,
         {},
         Outcome::Refused,
         "com o modo do arquivo, 0444, que nenhum gravador posterior poderia abrir",
         {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.owner == Owner::OtherUser || c.readOnlyFileSystem) && !root) {
            std::fprintf(stderr, "skipped '%s': needs root (another user's file, or a mount)\n", c.name);
            continue;
        }
        const QString folder = dir_.filePath(QStringLiteral("case-%1").arg(++n));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString db = folder + QStringLiteral("/d.db");
        ASSERT_TRUE(QFile::copy(db_, db));
        // The companions a writer makes take the file's mode.
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), c.fileMode), 0);
        if (c.log == Log::Rollback) write(db, {QStringLiteral("PRAGMA journal_mode = DELETE")});
        endWriter();
        if (c.before) {
            ASSERT_NO_FATAL_FAILURE(c.before(db));
        }
        // Not root: the run owns everything, and a folder it cannot write has no write bits.
        const uid_t owner = !root                         ? ::geteuid()
                            : c.owner == Owner::Runner    ? runner
                            : c.owner == Owner::OtherUser ? other
                                                          : 0;
        const QStringList companions = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString &f : companions)
            ASSERT_EQ(::chown(QFile::encodeName(folder + QLatin1Char('/') + f).constData(), owner, owner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner, owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(),
                          !root && c.owner == Owner::NotRunner ? c.folderMode & ~0222 : c.folderMode),
                  0);
        QStringList prefix;
        if (c.readOnlyFileSystem)
            prefix << QStringLiteral("unshare") << QStringLiteral("-m") << QStringLiteral("/bin/sh")
                   << QStringLiteral("-c")
                   << QStringLiteral(
                          "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"")
                   << folder;
        if (root)
            prefix << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534")
                   << QStringLiteral("--regid=65534") << QStringLiteral("--clear-groups");
        const auto as = [&](const QString &program, const QStringList &args, const QByteArray &input = {}) {
            if (prefix.isEmpty()) return run(program, args, input, env_);
            return run(prefix.first(), prefix.mid(1) + QStringList{program} + args, input, env_);
        };
        const Result read = as(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("run"), db}, figures);
        Result report{0, {}, {}};
        const QString csv = out + QStringLiteral("/case-%1.csv").arg(n);
        if (c.host)
            report = as(QStringLiteral(KORVA_HOST_BIN),
                        {QStringLiteral("--report"), QStringLiteral("--db"), db, QStringLiteral("--date"),
                         QStringLiteral("2026-12-16"), QStringLiteral("--csv"), csv});
        if (c.outcome == Outcome::Committed) {
            EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
            EXPECT_EQ(read.out, c.shows) << read.err.toStdString();
            if (c.host) {
                EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();
            }
        } else {
            EXPECT_EQ(read.exitCode, 1);
            EXPECT_TRUE(read.out.isEmpty()) << read.out.toStdString();
            EXPECT_TRUE(read.err.contains(QString::fromUtf8(c.says))) << read.err.toStdString();
            EXPECT_EQ(read.err.count(QLatin1Char('\n')), 1) << "one line: " << read.err.toStdString();
            EXPECT_FALSE(read.err.contains(QStringLiteral("--create-demo-db"))) << read.err.toStdString();
            if (c.host) {
                EXPECT_EQ(report.exitCode, 1);
                EXPECT_TRUE(report.err.contains(QString::fromUtf8(c.says))) << report.err.toStdString();
                EXPECT_FALSE(QFile::exists(csv));
            }
        }
        // Whatever the run made beside the file belongs to the file's owner, who can use it.
        for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            if (companions.contains(f)) continue;
            const QFileInfo made(folder + QLatin1Char('/') + f);
            EXPECT_EQ(made.ownerId(), owner) << f.toStdString();
            EXPECT_TRUE(made.permissions() & QFile::WriteOwner) << f.toStdString();
        }
        if (c.owner == Owner::OtherUser) {
            // The owner writes on.
            const Result written = run(QStringLiteral("setpriv"),
                                       {QStringLiteral("--reuid=1"), QStringLiteral("--regid=1"),
                                        QStringLiteral("--clear-groups"), QStringLiteral(KORVA_SQL_BIN),
                                        QStringLiteral("run"), QStringLiteral("--write"), db},
                                       "update korva_mat.camara set descricao = descricao", env_);
            EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
        }
        endWriter();
        ::chmod(QFile::encodeName(folder).constData(), 0755); // the temporary folder goes when the test ends
        if (c.says == std::string("tem uma transação que um gravador deixou inacabada")) {
            // What the message says to run undoes the writer's transaction once.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            const Result undone =
                sql({QStringLiteral("run"), QStringLiteral("--write"), db}, "select 1 from dual");
            EXPECT_EQ(undone.exitCode, 0) << undone.err.toStdString();
            EXPECT_EQ(as(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("run"), db}, figures).out, committed);
        }
    }
}
#endif

} // namespace

namespace
{

#ifndef _WIN32
// Signals reach a run without windows as korva-host leaves them: SIGTERM at its default removes what is
// staged and ends the run; a SIGINT the caller ignores (a script's background job) stays ignored and the
// run writes its files.
TEST_F(ToolsTest, SignalsDuringARunWithoutWindows)
{
    const Result made = host({QStringLiteral("--create-demo-db"), db_, QStringLiteral("--days"),
                              QStringLiteral("1"), QStringLiteral("--head-per-day"), QStringLiteral("3000"),
                              QStringLiteral("--end-date"), QStringLiteral("2026-12-16")});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString out = dir_.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(out));
    const QStringList report{
        QStringLiteral("--report"), QStringLiteral("--db"),        db_,
        QStringLiteral("--date"),   QStringLiteral("2026-12-16"),  QStringLiteral("--layout"),
        QStringLiteral("all"),      QStringLiteral("--pdf"),       out + QStringLiteral("/a.pdf"),
        QStringLiteral("--csv"),    out + QStringLiteral("/a.csv")};
    const auto staged = [&] {
        return QDir(out).entryList({QStringLiteral(".korva-*")}, QDir::Dirs | QDir::Hidden);
    };
    struct Case {
        const char *name;
        bool ignoreInt;
        int signal;
        bool written;
    };
    const Case cases[] = {{"SIGTERM", false, SIGTERM, false}, {"SIGINT ignored", true, SIGINT, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.setProcessEnvironment(env_);
        // The shell's trap "" sets the signal to ignored, and exec keeps it so.
        p.start(QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"),
                            (c.ignoreInt ? QStringLiteral("trap '' INT; ") : QString()) +
                                QStringLiteral("exec \"$0\" \"$@\""),
                            QStringLiteral(KORVA_HOST_BIN)} +
                    report);
        ASSERT_TRUE(p.waitForStarted());
        for (int waited = 0; staged().isEmpty() && p.state() == QProcess::Running && waited < 60000;
             waited += 2)
            QThread::msleep(2);
        ASSERT_FALSE(staged().isEmpty()) << "the run staged its files";
        ::kill(static_cast<pid_t>(p.processId()), c.signal);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, c.written)
            << p.readAllStandardError().toStdString();
        EXPECT_EQ(QFile::exists(out + QStringLiteral("/a.pdf")), c.written);
        EXPECT_EQ(QFile::exists(out + QStringLiteral("/a.csv")), c.written);
        EXPECT_TRUE(staged().isEmpty()) << staged().join(' ').toStdString();
    }

    // Under a file-size limit (ulimit -f) the write fails with its reason and the target's name; the run
    // ends as a failure, not silently by SIGXFSZ, and leaves nothing staged.
    QProcess limited;
    limited.setProcessEnvironment(env_);
    limited.start(QStringLiteral("/bin/sh"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -f 512; exec \"$0\" \"$@\""),
                              QStringLiteral(KORVA_HOST_BIN)} +
                      report.mid(0, report.size() - 4) +
                      QStringList{QStringLiteral("--csv"), out + QStringLiteral("/big.csv")});
    ASSERT_TRUE(limited.waitForFinished(120000));
    const QString said = QString::fromUtf8(limited.readAllStandardError());
    EXPECT_EQ(limited.exitStatus(), QProcess::NormalExit) << "ended by a signal";
    EXPECT_EQ(limited.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(
        said.contains(out + QStringLiteral("/big.csv")) &&
        (said.contains(QStringLiteral("File too large")) || said.contains(QStringLiteral("muito grande"))))
        << said.toStdString();
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/big.csv")));
    EXPECT_TRUE(staged().isEmpty()) << staged().join(' ').toStdString();
}
#endif

} // namespace

namespace
{

#ifndef _WIN32 // a file name with a colon
// A database's name is a file's name: "file:x.db" is the file of that name, never SQLite's URI of x.db, in
// both programs; the live log protected from the outputs is that file's.
TEST_F(ToolsTest, ADatabaseNameIsNeverTakenForAUri)
{
    ASSERT_NO_FATAL_FAILURE(makeDemo(1, 20));
    const QString named = dir_.filePath(QStringLiteral("file:x.db"));
    ASSERT_TRUE(QFile::copy(db_, named));
    ASSERT_TRUE(QFile::rename(db_, dir_.filePath(QStringLiteral("x.db"))));
    setChamberDescriptions(named, QStringLiteral("DO ARQUIVO NOMEADO"));
    const auto inDir = [&](const QString &program, const QStringList &args, const QByteArray &input = {}) {
        return run(QStringLiteral("/bin/sh"),
                   QStringList{QStringLiteral("-c"), QStringLiteral("cd \"$0\" && exec \"$@\""), dir_.path(),
                               program} +
                       args,
                   input, env_);
    };
    const Result read =
        inDir(QStringLiteral(KORVA_SQL_BIN), {QStringLiteral("run"), QStringLiteral("file:x.db")},
              "select distinct descricao from korva_mat.camara");
    EXPECT_EQ(read.out, QStringLiteral("descricao\nDO ARQUIVO NOMEADO\n")) << read.err.toStdString();
    const QStringList report{QStringLiteral("--report"), QStringLiteral("--db"), QStringLiteral("file:x.db"),
                             QStringLiteral("--date"), QStringLiteral("2026-12-16")};
    const Result written = inDir(QStringLiteral(KORVA_HOST_BIN),
                                 report + QStringList{QStringLiteral("--csv"), QStringLiteral("a.csv")});
    EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
    QFile csv(dir_.filePath(QStringLiteral("a.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains("DO ARQUIVO NOMEADO"));
    const Result log = inDir(QStringLiteral(KORVA_HOST_BIN),
                             report + QStringList{QStringLiteral("--csv"), QStringLiteral("file:x.db-wal")});
    EXPECT_EQ(log.exitCode, 2) << log.err.toStdString();
    EXPECT_TRUE(log.err.contains(QStringLiteral("banco de dados"))) << log.err.toStdString();
}
#endif

} // namespace
