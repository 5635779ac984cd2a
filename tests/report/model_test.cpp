// The trend's model without drawing: each day's flags and each chamber's summary from the statement's rows.

#include "report/trendmodel.h"
#include "reportwriter/datasource.h"

#include <gtest/gtest.h>

namespace
{

QVariantMap day(const char *chamber, int dayOfMonth, double head, double checked, double hot, double check)
{
    const double loss = check == 0 ? 0 : hot - check;
    return {{QStringLiteral("DATA_ABATE"), QDateTime(QDate(2026, 12, dayOfMonth), QTime(0, 0))},
            {QStringLiteral("CODIGO_CAMARA"), QString::fromLatin1(chamber)},
            {QStringLiteral("DESCRICAO_CAMARA"), QStringLiteral("Câmara ") + QString::fromLatin1(chamber)},
            {QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA"), head},
            {QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA"), checked},
            {QStringLiteral("PESO_ABATE_TOTAL_CAMARA"), hot},
            {QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA"), check},
            {QStringLiteral("QUEBRA_CAMARA"), loss},
            {QStringLiteral("PERCENTUAL_QUEBRA_CAMARA"), hot == 0 || check == 0 ? 0 : loss / hot * 100}};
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

} // namespace
