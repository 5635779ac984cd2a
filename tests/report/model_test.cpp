// The trend's model without drawing: each day's flags and each chamber's summary from the statement's rows.

#include "plantmonth.h"
#include "report/trendmodel.h"
#include "reportwriter/datasource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace
{

// A row of the trend statement for a day of December 2026.
QVariantMap day(const char *chamber, int dayOfMonth, double head, double checked, double hot, double check)
{
    return trendRow(QString::fromLatin1(chamber), QDate(2026, 12, dayOfMonth), head, checked, hot, check);
}

TEST(TrendModel, FlagsEachDayAndSummarisesTheCompleteOnes)
{
    // Chamber 103: four complete days (1.0 %, 3.0 % above the band, 0.2 % below it, 1.5 %), one half-checked
    // day (2.0 %, partial: below 90 % of the usual share) and one without checks. Chamber 105: never
    // complete.
    rw::RowsDataSource rows({day("103", 1, 100, 100, 10000, 9900), day("103", 2, 100, 100, 10000, 9700),
                             day("103", 3, 100, 40, 10000, 9800), day("103", 4, 100, 0, 10000, 0),
                             day("103", 5, 100, 100, 10000, 9980), day("103", 6, 100, 100, 10000, 9850),
                             day("105", 1, 50, 0, 5000, 0)});
    rows.moveTo(2);
    report::TrendModel model;
    model.target = {0.4, 2.5};
    model.load(rows, QDate(2026, 12, 1), QDate(2026, 12, 6));
    EXPECT_EQ(rows.current(), 2) << "the rows' position is kept";
    ASSERT_EQ(model.days.size(), 7u);
    EXPECT_EQ(model.from, QDate(2026, 12, 1));
    EXPECT_EQ(model.chambers, (std::vector<QString>{QStringLiteral("103"), QStringLiteral("105")}));
    const struct {
        int row;
        bool checked, partial, outside;
    } flags[] = {{0, true, false, false}, {1, true, false, true}, {2, true, true, false},
                 {3, false, true, false}, {4, true, false, true}, {5, true, false, false},
                 {6, false, false, false}};
    for (const auto &f : flags) {
        const report::TrendDay &d = model.days[f.row];
        EXPECT_EQ(d.checked, f.checked) << f.row;
        EXPECT_EQ(d.partial, f.partial) << f.row;
        EXPECT_EQ(d.outside, f.outside) << f.row;
    }
    const report::TrendSummary &s = model.summary(QStringLiteral("103"));
    EXPECT_EQ(s.days, 4);
    EXPECT_DOUBLE_EQ(s.hot, 40000);
    EXPECT_DOUBLE_EQ(s.loss, 100 + 300 + 20 + 150);
    EXPECT_DOUBLE_EQ(s.meanPercent, 570.0 / 40000 * 100);
    ASSERT_TRUE(s.lowest && s.highest);
    EXPECT_EQ(s.lowest->day, QDate(2026, 12, 5));
    EXPECT_EQ(s.highest->day, QDate(2026, 12, 2));
    EXPECT_EQ(s.outside, 2);
    EXPECT_EQ(model.summary(QStringLiteral("105")).days, 0);
    EXPECT_EQ(model.summary(QStringLiteral("999")).days, 0);
}

// A chamber's days from a first day on, as the statement gives them: 100 head, 10,000 kg hot a day, the loss
// per cent given; a partial day has 40 head checked (4,000 kg), an unchecked one none.
struct Planted {
    enum Kind { Complete, Partial, Unchecked };
    double percent;
    Kind kind = Complete;
};

std::vector<QVariantMap> chamberDays(const QDate &first, const std::vector<Planted> &days,
                                     const QString &chamber = QStringLiteral("103"))
{
    std::vector<QVariantMap> rows;
    for (size_t i = 0; i < days.size(); ++i) {
        const Planted &d = days[i];
        const double hot = d.kind == Planted::Partial ? 4000 : 10000;
        const double checked = d.kind == Planted::Partial ? 40 : d.kind == Planted::Unchecked ? 0 : 100;
        rows.push_back(trendRow(chamber, first.addDays(static_cast<qint64>(i)), 100, checked, hot,
                                d.kind == Planted::Unchecked ? 0 : hot * (1 - d.percent / 100)));
    }
    return rows;
}

// n days alternating 1.0 and 1.2 %: mean 1.1 %, every moving range 0.2, so 30 of them put the limits
// 3.1325 * 0.2 = 0.6265 from the centre: 0.4735 to 1.7265 %.
std::vector<Planted> steady(int n)
{
    std::vector<Planted> v;
    for (int i = 0; i < n; ++i)
        v.push_back({i % 2 ? 1.2 : 1.0});
    return v;
}

const QDate kBaseFirst(2026, 10, 1);              // 30 steady days: 01/10 to 30/10
const QDate kRangeFirst = kBaseFirst.addDays(30); // 31/10

// Loads 30 steady days before the range as its history, and the range's planted days.
report::TrendModel loadPlanted(const std::vector<Planted> &range)
{
    rw::RowsDataSource history(chamberDays(kBaseFirst, steady(30)));
    rw::RowsDataSource rows(chamberDays(kRangeFirst, range));
    report::TrendModel model;
    model.load(rows, kRangeFirst, kRangeFirst.addDays(static_cast<qint64>(range.size()) - 1), &history);
    return model;
}

std::vector<Planted> operator+(std::vector<Planted> a, const std::vector<Planted> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Planted> repeat(int n, Planted p)
{
    return std::vector<Planted>(n, p);
}

// The limits' distance in mean moving ranges from n baseline days, against Student's t quantiles worked out
// apart (the Cornish-Fisher series of Abramowitz and Stegun 26.7.5 at 3 sigma, 0.62 (n - 1) degrees of
// freedom, times sqrt(1 + 1/n) / 1.128): wide for a short baseline, 2.66 for a long one.
TEST(TrendModel, LimitFactorWidensForAShortBaseline)
{
    const struct {
        int days;
        double factor, tolerance;
    } cases[] = {{15, 3.796, 0.02},
                 {30, 3.1325, 0.003},
                 {60, 2.877, 0.002},
                 {120, 2.764, 0.002},
                 {100000, 2.6597, 0.001}};
    for (const auto &c : cases)
        EXPECT_NEAR(report::limitFactor(c.days), c.factor, c.tolerance) << c.days;
    EXPECT_EQ(report::limitFactor(1), 0);
}

// Each kind of event planted after a steady baseline, its episodes worked out by hand. The day numbers count
// from the range's first day (0 = 31/10/2026).
TEST(TrendModel, PlantedEventsGiveTheirEpisodes)
{
    using Dir = report::TrendDirection;
    std::vector<Planted> drift;
    for (int k = 1; k <= 14; ++k) // 1.05, 1.10, ... 1.70, rising a day after the steady 1.0 of day 9
        drift.push_back({1.0 + 0.05 * k});
    struct Expected {
        Dir direction;
        int onset, detection, end; // -1 end: going on at the range's last day
        const char *rule;
        double kg;
    };
    const struct Case {
        const char *name;
        std::vector<Planted> days;
        std::vector<Expected> episodes;
        int uncheckedDays;
    } cases[] = {
        // 3.5 % on day 10, beyond 1.7265: (3.5 - 1.1) % of 10,000 kg.
        {"one-day spike",
         steady(10) + std::vector<Planted>{{3.5}} + steady(9),
         {{Dir::High, 10, 10, 10, "acima do limite de controle", 240}},
         0},
        // Rising from day 9 (1.05, above the steady 1.0 of day 8); the sixth rise (1.30, day 14) fires
        // (1.70 at the end stays inside the limits). Above the centre line: (-0.05 + 0 + 0.05 + ... + 0.60) %
        // of
        // 10,000 kg = 77 * 5 kg.
        {"drift", steady(9) + drift, {{Dir::High, 9, 14, -1, "6 dias seguidos em alta", 385}}, 0},
        // 1.4 % from day 9 on (after a steady 1.0), inside the limits: the eighth day above the centre
        // line (day 16) fires. 10 days * 0.3 % of 10,000 kg.
        {"level shift",
         steady(9) + repeat(10, {1.4}),
         {{Dir::High, 9, 16, -1, "8 dias seguidos acima da linha central", 300}},
         0},
        // The same with three unchecked days in the middle (days 13 to 15): they neither count nor break
        // the run, which fires on its eighth complete day (day 19).
        {"level shift over unchecked days",
         steady(9) + repeat(4, {1.4}) + repeat(3, {0, Planted::Unchecked}) + repeat(6, {1.4}),
         {{Dir::High, 9, 19, -1, "8 dias seguidos acima da linha central", 300}},
         3},
        // Cold heavier than hot on day 5 (-0.5 %: 50 kg gained), far below the lower limit: a gain, not
        // "queda".
        {"gain",
         steady(5) + std::vector<Planted>{{-0.5}} + steady(6),
         {{Dir::Gain, 5, 5, 5, "peso frio acima do quente", 50}},
         0},
        // A partial day (40 head of 100) at 3.5 % is no signal; a partial gain (-0.5 % of 4,000 kg) is.
        {"partial days",
         steady(4) + std::vector<Planted>{{3.5, Planted::Partial}} + steady(4) +
             std::vector<Planted>{{-0.5, Planted::Partial}},
         {{Dir::Gain, 9, 9, -1, "peso frio acima do quente", 20}},
         0},
        // Less loss: eight days at 0.9 % from day 4: "queda", 0.2 % of 10,000 kg a day below the centre.
        {"low side",
         steady(4) + repeat(8, {0.9}) + std::vector<Planted>{{1.2}, {1.0}, {1.2}},
         {{Dir::Low, 4, 11, 11, "8 dias seguidos abaixo da linha central", 160}},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const report::TrendModel model = loadPlanted(c.days);
        const report::TrendSummary &s = model.summary(QStringLiteral("103"));
        ASSERT_TRUE(s.limits.valid);
        EXPECT_NEAR(s.limits.centre, 1.1, 1e-9);
        EXPECT_NEAR(s.limits.upper, 1.1 + 0.2 * report::limitFactor(30), 1e-9);
        EXPECT_NEAR(s.limits.lower, 1.1 - 0.2 * report::limitFactor(30), 1e-9);
        EXPECT_FALSE(s.limits.provisional);
        EXPECT_EQ(s.limits.first, kBaseFirst);
        EXPECT_EQ(s.limits.last, kRangeFirst.addDays(-1));
        EXPECT_EQ(s.unchecked, c.uncheckedDays);
        EXPECT_NEAR(s.uncheckedHot, c.uncheckedDays * 10000, 1e-6);
        ASSERT_EQ(s.episodes.size(), c.episodes.size());
        double alarmKg = 0;
        for (size_t k = 0; k < c.episodes.size(); ++k) {
            const report::TrendEpisode &e = s.episodes[k];
            const Expected &x = c.episodes[k];
            EXPECT_EQ(e.direction, x.direction);
            EXPECT_EQ(e.onset, kRangeFirst.addDays(x.onset));
            EXPECT_EQ(e.detection, kRangeFirst.addDays(x.detection));
            EXPECT_EQ(e.open, x.end < 0);
            if (x.end >= 0) {
                EXPECT_EQ(e.end, kRangeFirst.addDays(x.end));
            }
            EXPECT_EQ(e.rule, QString::fromUtf8(x.rule));
            EXPECT_NEAR(e.kg, x.kg, 1e-6);
            if (x.direction == Dir::High) alarmKg += x.kg;
        }
        EXPECT_NEAR(s.alarmKg, alarmKg, 1e-6) << "only more loss is an alarm";
        EXPECT_NEAR(model.plant().alarmKg, alarmKg, 1e-6);
        // The days' statuses say the same.
        for (const report::TrendDay &d : model.days) {
            const int i = static_cast<int>(kRangeFirst.daysTo(d.day));
            Dir expected = Dir::None;
            for (const Expected &x : c.episodes)
                if (i >= x.onset && (x.end < 0 || i <= x.end)) expected = x.direction;
            if (d.complete() || d.gain) {
                EXPECT_EQ(d.signal, expected) << i;
            }
        }
    }
}

// The baseline: the last 30 complete days before the range (partial and unchecked ones skipped), its days
// beyond the limits dropped once; a chosen period instead; the range's own first days under 15.
TEST(TrendModel, LimitsComeFromAStatedBaseline)
{
    // 29 steady days and a last one at 3.5 %. First limits: mean (31.8 + 3.5) / 30, moving ranges 28 * 0.2
    // + 2.5 = 8.1 over 29: 1.1767 + 3.1325 * 0.2793 = 2.05; 3.5 lies beyond and is dropped. Again over the 29
    // steady days (15 at 1.0, 14 at 1.2): mean 31.8 / 29, moving ranges 0.2.
    std::vector<Planted> base = steady(29) + std::vector<Planted>{{3.5}};
    // Before them, 5 days at 2 % that are not among the 30 last complete ones, then a partial and an
    // unchecked day.
    std::vector<Planted> older = repeat(5, {2.0}) + std::vector<Planted>{{1.1, Planted::Partial}} +
                                 std::vector<Planted>{{0, Planted::Unchecked}};
    const QDate olderFirst = kBaseFirst.addDays(-7);
    std::vector<QVariantMap> history = chamberDays(olderFirst, older + base);
    rw::RowsDataSource source(history);
    rw::RowsDataSource range(chamberDays(kRangeFirst, steady(20)));
    report::TrendModel model;
    model.load(range, kRangeFirst, kRangeFirst.addDays(19), &source);
    const report::TrendLimits &l = model.summary(QStringLiteral("103")).limits;
    ASSERT_TRUE(l.valid);
    EXPECT_EQ(l.first, kBaseFirst);
    EXPECT_EQ(l.last, kRangeFirst.addDays(-1));
    EXPECT_EQ(l.dropped, 1);
    EXPECT_EQ(l.days, 29);
    EXPECT_NEAR(l.centre, 31.8 / 29, 1e-9);
    EXPECT_NEAR(l.upper - l.centre, 0.2 * report::limitFactor(29), 1e-9);
    EXPECT_EQ(model.summary(QStringLiteral("103")).alarms, 0);

    // A chosen period, the baseline's last 16 days (8 at 1.0, 7 at 1.2 and the 3.5 dropped): mean 16.4 / 15,
    // whichever the range.
    model.baseline.from = kBaseFirst.addDays(14);
    model.baseline.to = kBaseFirst.addDays(29);
    model.load(range, kRangeFirst, kRangeFirst.addDays(19), &source);
    EXPECT_NEAR(model.summary(QStringLiteral("103")).limits.centre, 16.4 / 15, 1e-9);
    EXPECT_EQ(model.summary(QStringLiteral("103")).limits.dropped, 1);
    rw::RowsDataSource later(chamberDays(kRangeFirst.addDays(5), steady(15)));
    model.load(later, kRangeFirst.addDays(5), kRangeFirst.addDays(19), &source);
    EXPECT_NEAR(model.summary(QStringLiteral("103")).limits.centre, 16.4 / 15, 1e-9);
    EXPECT_FALSE(model.summary(QStringLiteral("103")).limits.provisional);
    // The history read reaches back to a period chosen long before.
    model.baseline.from = QDate(2025, 1, 1);
    EXPECT_EQ(model.historyRange(kRangeFirst, kRangeFirst.addDays(19)).first, QDate(2025, 1, 1));
    EXPECT_EQ(model.historyRange(kRangeFirst, kRangeFirst.addDays(19)).second, kRangeFirst.addDays(-1));

    // No history: the range's first 30 complete days give provisional limits; under 5, none at all.
    model.baseline = {};
    rw::RowsDataSource alone(chamberDays(kRangeFirst, steady(40)));
    model.load(alone, kRangeFirst, kRangeFirst.addDays(39));
    const report::TrendLimits &p = model.summary(QStringLiteral("103")).limits;
    ASSERT_TRUE(p.valid);
    EXPECT_TRUE(p.provisional);
    EXPECT_EQ(p.first, kRangeFirst);
    EXPECT_EQ(p.last, kRangeFirst.addDays(29));
    EXPECT_NEAR(p.centre, 1.1, 1e-9);
    rw::RowsDataSource four(chamberDays(kRangeFirst, steady(4)));
    model.load(four, kRangeFirst, kRangeFirst.addDays(3));
    EXPECT_FALSE(model.summary(QStringLiteral("103")).limits.valid);
    EXPECT_TRUE(model.summary(QStringLiteral("103")).episodes.empty());
}

// The signals file's rows: what goes on at the range's last day, each chamber once; a partial last day after
// an alarm that ended brings no row (nor that older alarm).
TEST(TrendModel, TheSignalsFileTellsWhatGoesOnAtTheLastDay)
{
    const std::vector<Planted> spikeThenPartial =
        steady(10) + std::vector<Planted>{{3.5}} + steady(8) + std::vector<Planted>{{3.5, Planted::Partial}};
    const struct {
        const char *chamber;
        std::vector<Planted> days; // 20 days from the range's first
    } chambers[] = {
        {"101", steady(9) + repeat(11, {1.4})},
        {"102", spikeThenPartial},
        {"103", steady(19) + std::vector<Planted>{{-0.5}}},
        {"104", steady(18) + repeat(2, {0, Planted::Unchecked})},
        {"105", steady(20)},
    };
    std::vector<QVariantMap> history, range;
    for (const auto &c : chambers) {
        const QString code = QString::fromLatin1(c.chamber);
        for (const QVariantMap &r : chamberDays(kBaseFirst, steady(30), code))
            history.push_back(r);
        for (const QVariantMap &r : chamberDays(kRangeFirst, c.days, code))
            range.push_back(r);
    }
    rw::RowsDataSource historyRows(history), rangeRows(range);
    report::TrendModel model;
    model.load(rangeRows, kRangeFirst, kRangeFirst.addDays(19), &historyRows);
    const std::vector<report::TrendSignalRow> rows = report::signalRows(model);
    const struct {
        const char *chamber, *type, *rule;
        int onset, detection;
        double kg;
        bool checked;
        double percent;
    } expected[] = {
        // 1.4 % from day 9: eight days above the centre line by day 16; 11 days * 30 kg above it.
        {"101", "alta", "8 dias seguidos acima da linha central", 9, 16, 330, true, 1.4},
        // 50 kg gained on the last day.
        {"103", "ganho de peso", "peso frio acima do quente", 19, 19, 50, true, -0.5},
        // The last two days unchecked: 2 * 10,000 kg hot.
        {"104", "sem conferência", "", 18, 19, 20000, false, 0},
    };
    ASSERT_EQ(rows.size(), std::size(expected));
    for (const auto &x : expected) {
        SCOPED_TRACE(x.chamber);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const report::TrendSignalRow &r) {
            return r.chamber->chamber == QString::fromLatin1(x.chamber);
        });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->type, QString::fromUtf8(x.type));
        EXPECT_EQ(row->rule, QString::fromUtf8(x.rule));
        EXPECT_EQ(row->onset, kRangeFirst.addDays(x.onset));
        EXPECT_EQ(row->detection, kRangeFirst.addDays(x.detection));
        EXPECT_NEAR(row->kg, x.kg, 1e-6);
        EXPECT_EQ(row->lastDayChecked, x.checked);
        EXPECT_NEAR(row->lastDayPercent, x.percent, 1e-9);
    }
    EXPECT_EQ(rows.front().chamber->chamber, QStringLiteral("101")) << "the overview's order: alarms first";
    // 102's spike is in its episodes, over.
    const report::TrendSummary &s102 = model.summary(QStringLiteral("102"));
    ASSERT_EQ(s102.episodes.size(), 1u);
    EXPECT_FALSE(s102.episodes[0].open);
}

// A night job runs the last 30 days every night: an episode going on keeps its first day, also once the
// range starts after it (the runs are read over the history before the range too).
TEST(TrendModel, AnOpenEpisodeKeepsItsOnsetNightToNight)
{
    // 61 steady days (the last at 1.0), then 1.4 % from day 61 on.
    const QDate first(2026, 10, 2);
    const std::vector<QVariantMap> all = chamberDays(first, steady(61) + repeat(30, {1.4}));
    for (int night = 70; night <= 75; ++night) {
        SCOPED_TRACE(night);
        const QDate to = first.addDays(night), from = to.addDays(-29);
        std::vector<QVariantMap> before, range;
        for (const QVariantMap &r : all) {
            const QDate d = r.value(QStringLiteral("DATA_ABATE")).toDateTime().date();
            if (d <= to) (d < from ? before : range).push_back(r);
        }
        rw::RowsDataSource history(before), rows(range);
        report::TrendModel model;
        model.load(rows, from, to, &history);
        const report::TrendEpisode *e =
            model.summary(QStringLiteral("103")).openEpisode(report::TrendDirection::High);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->onset, first.addDays(61));
        EXPECT_EQ(e->detection, first.addDays(68));
    }
}

// The plant's month: what each chamber's days and summary say, and the overview's order.
TEST(TrendModel, ThePlantMonth)
{
    rw::RowsDataSource source(PlantMonth::rows()), history(PlantMonth::history());
    report::TrendModel model;
    model.load(source, PlantMonth::first(), PlantMonth::last(), &history);
    ASSERT_EQ(model.chambers.size(), 8u);
    std::map<QString, std::map<QDate, const report::TrendDay *>> at;
    for (const report::TrendDay &d : model.days)
        at[d.chamber][d.day] = &d;
    const auto statusOf = [&](const char *chamber, int month, int dayOfMonth) {
        return at[QString::fromLatin1(chamber)][QDate(2026, month, dayOfMonth)]->status();
    };

    // 107: four days without checks, counted, never a figure of 0 %.
    const report::TrendSummary &s107 = model.summary(QStringLiteral("107"));
    EXPECT_EQ(s107.unchecked, 4);
    EXPECT_EQ(s107.days, 26);
    for (int d = 24; d <= 27; ++d)
        EXPECT_EQ(statusOf("107", 11, d), QStringLiteral("sem conferência")) << d;
    EXPECT_EQ(s107.alarms, 0);
    EXPECT_NEAR(s107.uncheckedHot, 4 * 33000, 1e-6) << "the hot weight that went unchecked";
    EXPECT_TRUE(s107.lastDay && s107.lastDay->checked);

    // 105: the weight gain is its own signal, not "less loss".
    EXPECT_EQ(statusOf("105", 12, 1), QStringLiteral("ganho de peso"));
    const report::TrendSummary &s105 = model.summary(QStringLiteral("105"));
    EXPECT_EQ(s105.gains, 1);
    EXPECT_EQ(s105.below, 1);
    ASSERT_EQ(s105.episodes.size(), 1u);
    EXPECT_EQ(s105.episodes[0].direction, report::TrendDirection::Gain);
    EXPECT_EQ(s105.episodes[0].onset, QDate(2026, 12, 1));
    EXPECT_NEAR(s105.episodes[0].kg, 32000 * 0.005, 1e-6);
    EXPECT_EQ(s105.alarms, 0);

    // 106: three partial days, the last outside the target: never a signal.
    const report::TrendSummary &s106 = model.summary(QStringLiteral("106"));
    EXPECT_EQ(s106.partial, 3);
    EXPECT_EQ(statusOf("106", 12, 2), QStringLiteral("parcial"));
    EXPECT_EQ(statusOf("106", 12, 4), QStringLiteral("parcial, fora da meta"));
    EXPECT_EQ(s106.outside, 0) << "partial days stay out of the summary's figures";

    // 103: rising from 21/11 (1.32 %, above its upper limit from the history's 1.22 1.20 1.23 1.21 1.19 six
    // times over: mean 1.21, moving ranges 0.02 0.03 0.02 0.02 and 0.03 between cycles, 0.69 over 29, so
    // 1.21 + 3.1325 * 0.69 / 29 = 1.2845 %): one alarm going on, its kg over its days by the rows.
    const report::TrendSummary &s103 = model.summary(QStringLiteral("103"));
    EXPECT_FALSE(s103.limits.provisional);
    EXPECT_NEAR(s103.limits.centre, 1.21, 1e-9);
    EXPECT_NEAR(s103.limits.upper, 1.21 + report::limitFactor(30) * 0.69 / 29, 1e-9);
    EXPECT_EQ(s103.limits.first, PlantMonth::first().addDays(-30));
    ASSERT_EQ(s103.episodes.size(), 1u);
    const report::TrendEpisode &rise = s103.episodes[0];
    EXPECT_EQ(rise.direction, report::TrendDirection::High);
    EXPECT_EQ(rise.onset, QDate(2026, 11, 21));
    EXPECT_EQ(rise.detection, QDate(2026, 11, 21));
    EXPECT_EQ(rise.rule, QStringLiteral("acima do limite de controle"));
    EXPECT_TRUE(rise.open);
    double cost = 0;
    for (int d = 5; d < 30; ++d)
        cost += 31000 * (PlantMonth::percent(103, d) - 1.21) / 100;
    EXPECT_NEAR(rise.kg, cost, 1e-6);
    EXPECT_NEAR(s103.alarmKg, cost, 1e-6);
    EXPECT_EQ(statusOf("103", 11, 20), QString());
    EXPECT_EQ(statusOf("103", 12, 10), QStringLiteral("fora da meta, alta"));

    // 108: one day at 3.5 %, an alarm over; its kg above the centre line.
    const report::TrendSummary &s108 = model.summary(QStringLiteral("108"));
    EXPECT_EQ(s108.above, 1);
    const report::TrendEpisode *spike = nullptr;
    for (const report::TrendEpisode &e : s108.episodes)
        if (e.onset == QDate(2026, 12, 8)) spike = &e;
    ASSERT_TRUE(spike);
    EXPECT_EQ(spike->direction, report::TrendDirection::High);
    EXPECT_FALSE(spike->open);
    EXPECT_NEAR(spike->kg, 33500 * (3.5 - s108.limits.centre) / 100, 1e-6);

    // The quiet chambers stay quiet: no episode at all.
    for (const char *quiet : {"101", "102", "104", "106", "107"})
        EXPECT_TRUE(model.summary(QString::fromLatin1(quiet)).episodes.empty()) << quiet;

    // Worst first: the most kg of alarms, then of gains; the plant's kg the chambers'.
    QStringList order;
    for (const report::TrendSummary *s : model.overview())
        order << s->chamber;
    EXPECT_EQ(order.mid(0, 3),
              (QStringList{QStringLiteral("103"), QStringLiteral("108"), QStringLiteral("105")}));
    EXPECT_NEAR(model.plant().alarmKg, s103.alarmKg + s108.alarmKg, 1e-6);
    EXPECT_NEAR(model.plant().gainKg, s105.gainKg, 1e-6);
    EXPECT_NEAR(model.plant().uncheckedHot, 4 * 33000, 1e-6);
    const report::TrendSummary &plant = model.plant();
    EXPECT_EQ(plant.unchecked, 4);
    EXPECT_EQ(plant.partial, 3);
    EXPECT_EQ(plant.gains, 1);
    EXPECT_EQ(plant.days, 240 - 4 - 3);
}

} // namespace
