// The trend's model without drawing: each day's flags and each chamber's summary from the statement's rows.

#include "plantmonth.h"
#include "report/trendmodel.h"
#include "reportwriter/datasource.h"

#include <gtest/gtest.h>

#include <cmath>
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

// One chamber worked out by hand. Loss per cent 1.0 1.1 1.0 1.1 1.0, then 1.2 1.3 1.4 1.5 1.6 1.7 (rising
// from the 6th), hot weight 10,000 kg a day. All eleven days: median 1.2, moving ranges 0.1 (and one 0.2),
// median 0.1, limits 1.2 +- 0.3145; the 10th and 11th lie above 1.5145, and the 6th to the 11th are six days
// each higher than the one before: the signal starts on the 6th, with "6 dias seguidos em alta". The five
// days before it give the chamber's own limits: median 1.0, moving ranges all 0.1, limits 1.0 +- 0.3145
// (0.6855 to 1.3145), read again: the 6th and the 7th lie inside, but the 8th to the 11th above, and the
// rising run still starts on the 6th. Lost above the centre line since then: (120 - 100) + (130 - 100) + ...
// + (170 - 100) = 270 kg.
TEST(TrendModel, ControlLimitsAndTheSignalWorkedOutByHand)
{
    const double percents[] = {1.0, 1.1, 1.0, 1.1, 1.0, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7};
    std::vector<QVariantMap> rows;
    for (int i = 0; i < 11; ++i)
        rows.push_back(day("103", i + 1, 100, 100, 10000, 10000 - percents[i] * 100));
    rw::RowsDataSource source(rows);
    report::TrendModel model;
    model.load(source, QDate(2026, 12, 1), QDate(2026, 12, 11));
    const report::TrendSummary &s = model.summary(QStringLiteral("103"));
    ASSERT_TRUE(s.limits.valid);
    EXPECT_NEAR(s.limits.centre, 1.0, 1e-9);
    EXPECT_NEAR(s.limits.lower, 0.6855, 1e-9);
    EXPECT_NEAR(s.limits.upper, 1.3145, 1e-9);
    EXPECT_EQ(s.signalSince, QDate(2026, 12, 6));
    EXPECT_EQ(s.signalRule, QStringLiteral("6 dias seguidos em alta"));
    EXPECT_NEAR(s.signalKg, 270, 1e-6);
    EXPECT_TRUE(s.signalsOnLastDay);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(model.days[i].signal, i >= 5) << i;
        EXPECT_EQ(model.days[i].beyondLimits, i >= 7) << i;
    }
    EXPECT_EQ(model.days[5].status(), QStringLiteral("sinal"));
    EXPECT_EQ(model.days[0].status(), QString());

    // Fewer than five complete days: no limits, no signal.
    rw::RowsDataSource four(std::vector<QVariantMap>(rows.begin() + 7, rows.end()));
    model.load(four, QDate(2026, 12, 8), QDate(2026, 12, 11));
    EXPECT_FALSE(model.summary(QStringLiteral("103")).limits.valid);
    EXPECT_FALSE(model.summary(QStringLiteral("103")).hasSignal());
}

// The run lengths come from the caller (the settings): eight days on one side of the centre line.
TEST(TrendModel, ADayRunOnOneSideOfTheCentreLine)
{
    // 1.2 1.0 alternating for ten days (centre 1.1, limits 1.1 +- 0.629), then eight days at 1.25: on one
    // side, none beyond.
    std::vector<QVariantMap> rows;
    for (int i = 0; i < 18; ++i)
        rows.push_back(day("101", i + 1, 100, 100, 10000, 10000 - (i < 10 ? (i % 2 ? 100 : 120) : 125)));
    rw::RowsDataSource source(rows);
    report::TrendModel model;
    model.load(source, QDate(2026, 12, 1), QDate(2026, 12, 18));
    EXPECT_EQ(model.summary(QStringLiteral("101")).signalSince, QDate(2026, 12, 11));
    EXPECT_EQ(model.summary(QStringLiteral("101")).signalRule,
              QStringLiteral("8 dias seguidos acima da linha central"));
    model.rules.sideRun = 9;
    model.load(source, QDate(2026, 12, 1), QDate(2026, 12, 18));
    EXPECT_FALSE(model.summary(QStringLiteral("101")).hasSignal());
}

// The plant's month: what each chamber's days and summary say, and the overview's order.
TEST(TrendModel, ThePlantMonth)
{
    rw::RowsDataSource source(PlantMonth::rows());
    report::TrendModel model;
    model.load(source, PlantMonth::first(), PlantMonth::last());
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
    EXPECT_FALSE(s107.hasSignal()) << s107.signalRule.toStdString();

    // 105: the weight gain is its own status, and a signal below the limits.
    EXPECT_EQ(statusOf("105", 12, 1), QStringLiteral("ganho de peso, sinal"));
    const report::TrendSummary &s105 = model.summary(QStringLiteral("105"));
    EXPECT_EQ(s105.gains, 1);
    EXPECT_EQ(s105.below, 1);
    EXPECT_EQ(s105.signalSince, QDate(2026, 12, 1));
    EXPECT_EQ(s105.signalRule, QStringLiteral("abaixo do limite de controle"));
    EXPECT_LT(s105.signalKg, 0);

    // 106: three partial days, the last outside the target and beyond the limits: flagged.
    const report::TrendSummary &s106 = model.summary(QStringLiteral("106"));
    EXPECT_EQ(s106.partial, 3);
    EXPECT_EQ(statusOf("106", 12, 2), QStringLiteral("parcial"));
    EXPECT_EQ(statusOf("106", 12, 4), QStringLiteral("parcial, fora da meta, sinal"));
    EXPECT_EQ(s106.outside, 0) << "partial days stay out of the summary's figures";

    // 103: rising from 21/11; its limits from the five days before (1.21 +- 0.0629); the cost since then, by
    // the rows.
    const report::TrendSummary &s103 = model.summary(QStringLiteral("103"));
    EXPECT_EQ(s103.signalSince, QDate(2026, 11, 21));
    EXPECT_EQ(s103.signalRule, QStringLiteral("acima do limite de controle")) << "1.32 % above 1.273 %";
    EXPECT_NEAR(s103.limits.centre, 1.21, 1e-9);
    EXPECT_TRUE(s103.signalsOnLastDay);
    double cost = 0;
    for (int d = 5; d < 30; ++d)
        cost += 31000 * (PlantMonth::percent(103, d) - 1.21) / 100;
    EXPECT_NEAR(s103.signalKg, cost, 1e-6);
    EXPECT_GT(cost, 9000);
    EXPECT_EQ(statusOf("103", 11, 20), QString());
    EXPECT_EQ(statusOf("103", 12, 10), QStringLiteral("fora da meta, sinal"));

    // 108: one day at 3.5 %.
    const report::TrendSummary &s108 = model.summary(QStringLiteral("108"));
    EXPECT_EQ(s108.signalSince, QDate(2026, 12, 8));
    EXPECT_EQ(s108.above, 1);
    EXPECT_FALSE(s108.signalsOnLastDay);

    for (const char *quiet : {"101", "102", "104"})
        EXPECT_FALSE(model.summary(QString::fromLatin1(quiet)).hasSignal()) << quiet;

    // Worst first: the costly signals, then the most days outside, unchecked or gaining.
    QStringList order;
    for (const report::TrendSummary *s : model.overview())
        order << s->chamber;
    EXPECT_EQ(order.mid(0, 4), (QStringList{QStringLiteral("103"), QStringLiteral("108"),
                                            QStringLiteral("107"), QStringLiteral("105")}));
    const report::TrendSummary &plant = model.plant();
    EXPECT_EQ(plant.unchecked, 4);
    EXPECT_EQ(plant.partial, 3);
    EXPECT_EQ(plant.gains, 1);
    EXPECT_EQ(plant.days, 240 - 4 - 3);
}

} // namespace
