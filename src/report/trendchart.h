#pragma once

// The trend chart's geometry: where its days and per cents land on the page (mm), and each chamber's points.
// The layout draws on it; nothing here draws.

#include "report/trendmodel.h"

#include <QDate>
#include <QString>

#include <vector>

namespace report
{

// Past this many days the chart shows weeks (the table stays daily).
constexpr int kDailyChartDays = 60;

// The plot's box, its days and its per-cent scale.
struct ChartGeometry {
    double left = 16, right = 232, top = 0, bottom = 0;
    QDate from;
    int days = 1;
    bool weekly = false;
    double lo = 0, hi = 1, step = 1; // the scale's ends and its grid step, per cent

    // The middle of the day's column.
    double x(const QDate &day) const { return left + (from.daysTo(day) + 0.5) * (right - left) / days; }
    // The per cent's height, held to the scale (a day beyond it is drawn at the edge).
    double y(double percent) const;
    bool beyondScale(double percent) const { return percent < lo || percent > hi; }
};

// A step of 1, 2, 2.5 or 5 times a power of ten that splits the span into at most about `intervals`.
double niceStep(double span, int intervals = 10);

// The chart at `top0`, `height` mm high: the scale takes the target band, every chamber's checked days and
// limits; `only` (a chamber's own chart) its limits with room around them when it has them.
ChartGeometry chartGeometry(const TrendModel &s, double top0, double height, const QString &only = {});

// A point of a chamber's line: a day, or a week of days weighted by their hot weight.
struct ChartPoint {
    QDate day; // the day, or its week's middle (within the range)
    double percent = 0;
    bool partial = false, outside = false, gain = false, flagged = false;
    TrendDirection signal = TrendDirection::None;
};

// The chamber's points: complete days, and partial ones apart; a gap (an empty point list between) where
// days without checks lie between two points.
std::vector<std::vector<ChartPoint>> chamberLines(const TrendModel &m, const QString &chamber, bool weekly,
                                                  std::vector<ChartPoint> &partials,
                                                  std::vector<QDate> &unchecked);

} // namespace report
