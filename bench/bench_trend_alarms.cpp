// The trend's false-alarm rate: on a database where nothing was planted (the demo's chill loss is the same
// random spread every day), every alarm is a false one. Runs the trend of DAYS days up to END as the run
// without windows does (its statement over the range and the history before it, the model) and prints the
// alarm episodes per chamber-year, beside the days in an alarm, the "queda" episodes and the gains.
//
//   bench_trend_alarms DB END [DAYS=365] [LINE=1]
//
// A demo database for it: korva-host --create-demo-db y2.db --days 730 --head-per-day 900 --end-date END (a
// year before the range gives the baselines and the period before).

#include "db/database.h"
#include "db/query.h"
#include "enterprise/embeddeddatabase.h"
#include "report/parameters.h"
#include "report/reports.h"
#include "report/trendmodel.h"

#include <QApplication>

#include <cstdio>
#include <ctime>
#include <map>

namespace
{

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_trend_alarms DB END [DAYS] [LINE]\n");
        return 2;
    }
    const QDate end = QDate::fromString(args[1], Qt::ISODate);
    const int days = args.size() > 2 ? args[2].toInt() : 365;
    enterprise::openDatabase(args[0], db::Database::connectionNameForHandle(1), QStringLiteral("KORVA"));
    db::Database database(QStringLiteral("Data_Base"));
    database.attach(1);
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("begin korva.pkg_korva.set_empresa(1); end;"));
        q.execSql();
    }
    report::Reports reports;
    report::Parameters p;
    p.layout = report::kTrendLayout;
    p.line = args.size() > 3 ? args[3].toDouble() : 1;
    p.from = end.addDays(1 - days);
    p.to = end;
    const double cpu0 = cpuSeconds();
    if (!reports.open(p)) {
        std::fprintf(stderr, "no rows\n");
        return 3;
    }
    const double cpu = cpuSeconds() - cpu0;
    const report::TrendModel &m = reports.trend();
    int alarms = 0, lows = 0, gains = 0, alarmDays = 0, provisional = 0;
    std::map<QString, int> byRule;
    for (const QString &chamber : m.chambers) {
        const report::TrendSummary &s = m.summary(chamber);
        provisional += s.limits.provisional ? 1 : 0;
        for (const report::TrendEpisode &e : s.episodes) {
            alarms += e.direction == report::TrendDirection::High ? 1 : 0;
            if (e.direction == report::TrendDirection::High) ++byRule[e.rule];
            lows += e.direction == report::TrendDirection::Low ? 1 : 0;
            gains += e.direction == report::TrendDirection::Gain ? 1 : 0;
        }
        std::printf("chamber %s: limits %.3f / %.3f / %.3f%s, alarms %d, %.0f kg\n", qPrintable(chamber),
                    s.limits.lower, s.limits.centre, s.limits.upper,
                    s.limits.provisional ? " (provisional)" : "", s.alarms, s.alarmKg);
    }
    for (const report::TrendDay &d : m.days)
        alarmDays += d.signal == report::TrendDirection::High ? 1 : 0;
    const double chamberYears = m.chambers.size() * days / 365.0;
    std::printf(
        "trend %d days up to %s: %zu chambers (%d with provisional limits), %zu rows, %zu history rows, "
        "statement and model cpu=%.3f s\n",
        days, qPrintable(end.toString(Qt::ISODate)), m.chambers.size(), provisional, m.days.size(),
        m.history.size(), cpu);
    std::printf("alarm episodes: %d = %.2f per chamber-year (days in an alarm: %d); queda episodes: %d; "
                "gain episodes: %d\n",
                alarms, chamberYears > 0 ? alarms / chamberYears : 0.0, alarmDays, lows, gains);
    for (const auto &[rule, n] : byRule)
        std::printf("  %d by \"%s\"\n", n, qPrintable(rule));
    return 0;
}
