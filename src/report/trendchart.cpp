/*
 * Turns a loaded trend model into chart positions and point lists. chartGeometry fixes the plot's
 * box, its days and its per-cent scale, with the grid step from niceStep. chamberLines splits one
 * chamber's days into runs of points, by day or by week, and appends to the caller's lists of
 * partial and unchecked days. Nothing is kept between calls.
 */
#include "report/trendchart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace report
{

double ChartGeometry::y(double percent) const
{
    return bottom - (std::clamp(percent, lo, hi) - lo) / (hi - lo) * (bottom - top);
}

// The span must be above zero, since its logarithm is taken. A span of 3.2 over 10 intervals gives
// raw 0.32 and power 0.1; 0.25 is too small, so the step is 0.5.
double niceStep(double span, int intervals)
{
    const double raw = span / intervals;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

ChartGeometry chartGeometry(const TrendModel &s, double top0, double height, const QString &only)
{
    ChartGeometry g;
    g.top = top0 + 9;
    g.bottom = top0 + height - 12;
    g.from = s.from;
    g.days = static_cast<int>(std::max<qint64>(1, s.from.daysTo(s.to) + 1));
    g.weekly = g.days > kDailyChartDays;
    double lo = std::min(0.0, s.target.minPercent), hi = s.target.maxPercent;
    const TrendLimits &own = only.isEmpty() ? TrendLimits{} : s.summary(only).limits;
    if (own.valid) {
        // A chamber's own chart: its limits with room around them.
        const double room = std::max(0.05, (own.upper - own.lower) * 0.6);
        lo = own.lower - room;
        hi = own.upper + room;
    } else {
        for (const TrendDay &d : s.days)
            if (d.checked && d.hot > 0) lo = std::min(lo, d.percent), hi = std::max(hi, d.percent);
        for (const QString &chamber : s.chambers)
            if (const TrendLimits &l = s.summary(chamber).limits; l.valid)
                lo = std::min(lo, l.lower), hi = std::max(hi, l.upper);
    }
    g.step = niceStep(hi - lo, std::max(2, std::min(10, static_cast<int>((g.bottom - g.top) / 5))));
    g.lo = std::floor(lo / g.step) * g.step;
    // Rounding outwards puts both ends on grid lines, and at least one step between them keeps y()
    // from dividing by zero.
    g.hi = std::max(g.lo + g.step, std::ceil(hi / g.step) * g.step);
    return g;
}

std::vector<std::vector<ChartPoint>> chamberLines(const TrendModel &m, const QString &chamber, bool weekly,
                                                  std::vector<ChartPoint> &partials,
                                                  std::vector<QDate> &unchecked)
{
    std::vector<std::vector<ChartPoint>> lines(1);
    std::map<QDate, std::pair<double, double>> weeks; // Monday: hot, loss
    for (const TrendDay &d : m.days) {
        if (d.chamber != chamber) continue;
        if (!d.checked) {
            unchecked.push_back(d.day);
            // Unchecked days in a row open one new list only; when they end the range, that last
            // list stays empty.
            if (!weekly && !lines.back().empty()) lines.emplace_back();
            continue;
        }
        ChartPoint p{d.day,     d.percent, d.partial,
                     d.outside, d.gain,    d.outside || d.signal == TrendDirection::High,
                     d.signal};
        if (d.partial) {
            if (!weekly) partials.push_back(p);
            continue;
        }
        if (!d.complete()) continue;
        if (weekly) {
            // Qt counts Monday as 1, so a Wednesday (3) goes back two days.
            const QDate monday = d.day.addDays(1 - d.day.dayOfWeek());
            weeks[monday].first += d.hot;
            weeks[monday].second += d.loss;
        } else {
            lines.back().push_back(p);
        }
    }
    if (weekly)
        for (const auto &[monday, sums] : weeks) {
            // Weights are summed before dividing: 100 kg losing 2 and 300 kg losing 3 give 1.25 %,
            // not the days' plain mean of 1.5 %.
            const double percent = sums.first > 0 ? sums.second / sums.first * 100 : 0;
            ChartPoint p{std::clamp(monday.addDays(3), m.from, m.to),
                         percent,
                         false,
                         percent < m.target.minPercent || percent > m.target.maxPercent,
                         sums.second < 0,
                         false,
                         TrendDirection::None};
            lines.back().push_back(p);
        }
    return lines;
}

} // namespace report
