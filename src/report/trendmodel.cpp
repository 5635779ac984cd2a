#include "report/trendmodel.h"

#include "reportwriter/datasource.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace report
{

namespace
{

QDate dateOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median moving range to a limit's distance (Wheeler's constant for individuals charts).
constexpr double kMedianRangeToLimit = 3.145;
constexpr int kLeastDaysForLimits = 5;

} // namespace

QString TrendDay::status() const
{
    if (!checked) return QStringLiteral("sem conferência");
    QStringList s;
    if (partial) s << QStringLiteral("parcial");
    if (gain)
        s << QStringLiteral("ganho de peso");
    else if (outside)
        s << QStringLiteral("fora da meta");
    if (signal || beyondLimits) s << QStringLiteral("sinal");
    return s.join(QStringLiteral(", "));
}

std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target)
{
    std::vector<TrendDay> days;
    const int current = rows.current();
    for (int r = 0; r < rows.count(); ++r) {
        rows.moveTo(r);
        TrendDay d;
        d.day = dateOf(rows.value(QStringLiteral("DATA_ABATE")));
        d.chamber = rows.value(QStringLiteral("CODIGO_CAMARA")).toString();
        d.description = rows.value(QStringLiteral("DESCRICAO_CAMARA")).toString();
        d.head = rows.value(QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA")).toDouble();
        d.checkedHead = rows.value(QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA")).toDouble();
        d.hot = rows.value(QStringLiteral("PESO_ABATE_TOTAL_CAMARA")).toDouble();
        d.check = rows.value(QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA")).toDouble();
        d.loss = rows.value(QStringLiteral("QUEBRA_CAMARA")).toDouble();
        d.percent = rows.value(QStringLiteral("PERCENTUAL_QUEBRA_CAMARA")).toDouble();
        d.checked = d.check != 0;
        days.push_back(d);
    }
    if (rows.count() > 0) rows.moveTo(std::max(0, current));
    // The chamber's usual checked share: the median over its days.
    std::map<QString, std::vector<double>> shares;
    for (const TrendDay &d : days)
        if (d.head > 0) shares[d.chamber].push_back(d.checkedHead / d.head);
    for (auto &[chamber, v] : shares)
        std::sort(v.begin(), v.end());
    for (TrendDay &d : days) {
        const std::vector<double> &v = shares[d.chamber];
        const double usual = v.empty() ? 0 : v[v.size() / 2];
        d.partial = d.head > 0 && d.checkedHead / d.head < 0.9 * usual;
        d.outside = d.checked && (d.percent < target.minPercent || d.percent > target.maxPercent);
        d.gain = d.checked && d.loss < 0;
    }
    return days;
}

namespace
{

TrendLimits limitsOf(const std::vector<double> &x)
{
    TrendLimits l;
    if (static_cast<int>(x.size()) < kLeastDaysForLimits) return l;
    std::vector<double> ranges;
    for (size_t i = 1; i < x.size(); ++i)
        ranges.push_back(std::fabs(x[i] - x[i - 1]));
    l.valid = true;
    l.centre = median(x);
    const double spread = kMedianRangeToLimit * median(ranges);
    l.lower = l.centre - spread;
    l.upper = l.centre + spread;
    return l;
}

// Each day's signals on the high side (more loss) and on the low side: the rule that marked it first on that
// side (empty: none).
struct Signals {
    std::vector<QString> high, low;
    bool any(int i) const { return !high[i].isEmpty() || !low[i].isEmpty(); }
};

Signals signalsOf(const std::vector<double> &x, const TrendLimits &l, const TrendRules &rules)
{
    const int n = static_cast<int>(x.size());
    Signals s{std::vector<QString>(n), std::vector<QString>(n)};
    const auto mark = [&](int side, int from, int to, const QString &why) {
        std::vector<QString> &rule = side > 0 ? s.high : s.low;
        for (int i = from; i <= to; ++i)
            if (rule[i].isEmpty()) rule[i] = why;
    };
    const auto sideOf = [](double v, double centre) { return v > centre ? 1 : v < centre ? -1 : 0; };
    int sideStart = 0, riseStart = 0;
    for (int i = 0; i < n; ++i) {
        if (x[i] > l.upper) mark(1, i, i, QStringLiteral("acima do limite de controle"));
        if (x[i] < l.lower) mark(-1, i, i, QStringLiteral("abaixo do limite de controle"));
        const int side = sideOf(x[i], l.centre);
        if (side == 0 || i == 0 || side != sideOf(x[i - 1], l.centre)) sideStart = i;
        if (side != 0 && i - sideStart + 1 >= rules.sideRun)
            mark(side, sideStart, i,
                 QStringLiteral("%1 dias seguidos %2 da linha central")
                     .arg(rules.sideRun)
                     .arg(side > 0 ? QStringLiteral("acima") : QStringLiteral("abaixo")));
        // Days each higher (or lower) than the one before, counted from the first that rose (or fell).
        const int step = i == 0 ? 0 : sideOf(x[i], x[i - 1]);
        const int stepBefore = i < 2 ? 0 : sideOf(x[i - 1], x[i - 2]);
        if (step == 0 || step != stepBefore) riseStart = i;
        if (step != 0 && i - riseStart + 1 >= rules.trendRun)
            mark(step, riseStart, i,
                 QStringLiteral("%1 dias seguidos em %2")
                     .arg(rules.trendRun)
                     .arg(step > 0 ? QStringLiteral("alta") : QStringLiteral("queda")));
    }
    return s;
}

// The latest signal: the first and last of the days in a row that signal on the side of the newest
// signalling day (the high side where it signals on both); {-1, -1} for none.
std::pair<int, int> latestSignal(const Signals &s)
{
    int end = static_cast<int>(s.high.size()) - 1;
    while (end >= 0 && !s.any(end))
        --end;
    if (end < 0) return {-1, -1};
    const std::vector<QString> &rule = s.high[end].isEmpty() ? s.low : s.high;
    int start = end;
    while (start > 0 && !rule[start - 1].isEmpty())
        --start;
    return {start, end};
}

} // namespace

void applyControlRules(std::vector<TrendDay *> &days, const TrendRules &rules, const QDate &last,
                       TrendSummary &summary)
{
    std::vector<TrendDay *> complete;
    std::vector<double> x;
    for (TrendDay *d : days)
        if (d->complete()) complete.push_back(d), x.push_back(d->percent);
    TrendLimits l = limitsOf(x);
    if (!l.valid) return;
    Signals s = signalsOf(x, l, rules);
    auto [start, end] = latestSignal(s);
    // Limits taken over days that went wrong are wide and centred on the fault: where the latest signal has
    // enough days before it, those days alone give the chamber's limits, and the rules are read again.
    if (start >= kLeastDaysForLimits) {
        l = limitsOf(std::vector<double>(x.begin(), x.begin() + start));
        s = signalsOf(x, l, rules);
        std::tie(start, end) = latestSignal(s);
    }
    summary.limits = l;
    for (TrendDay *d : days)
        d->beyondLimits = d->checked && d->hot > 0 && (d->percent > l.upper || d->percent < l.lower);
    for (size_t i = 0; i < complete.size(); ++i)
        complete[i]->signal = s.any(static_cast<int>(i));
    if (start < 0) return;
    summary.signalSince = complete[start]->day;
    summary.signalRule = s.high[end].isEmpty() ? s.low[start] : s.high[start];
    for (size_t i = start; i < complete.size(); ++i)
        summary.signalKg += complete[i]->loss - complete[i]->hot * l.centre / 100;
    const TrendDay *newest = days.empty() ? nullptr : days.back();
    summary.signalsOnLastDay =
        newest && newest->day == last &&
        ((newest->complete() && end == static_cast<int>(complete.size()) - 1 && complete[end] == newest) ||
         newest->beyondLimits);
}

void TrendModel::load(rw::DataSource &rows, const QDate &first, const QDate &last)
{
    from = first;
    to = last;
    days = readTrend(rows, target);
    chambers.clear();
    summaries_.clear();
    plant_ = TrendSummary{};
    std::map<QString, size_t> at;
    std::vector<std::vector<TrendDay *>> ofChamber;
    for (TrendDay &d : days) {
        if (at.emplace(d.chamber, chambers.size()).second) {
            chambers.push_back(d.chamber);
            TrendSummary s;
            s.chamber = d.chamber;
            s.description = d.description;
            summaries_.push_back(s);
            ofChamber.emplace_back();
        }
        const size_t k = at[d.chamber];
        ofChamber[k].push_back(&d);
        for (TrendSummary *s : {&summaries_[k], &plant_}) {
            if (!d.checked) {
                ++s->unchecked;
                continue;
            }
            s->gains += d.gain ? 1 : 0;
            if (d.partial) {
                ++s->partial;
                continue;
            }
            if (!d.complete()) continue;
            ++s->days;
            s->hot += d.hot, s->loss += d.loss;
            if (!s->lowest || d.percent < s->lowest->percent) s->lowest = &d;
            if (!s->highest || d.percent > s->highest->percent) s->highest = &d;
            s->above += d.percent > target.maxPercent ? 1 : 0;
            s->below += d.percent < target.minPercent ? 1 : 0;
        }
    }
    for (size_t k = 0; k < summaries_.size(); ++k) {
        std::sort(ofChamber[k].begin(), ofChamber[k].end(),
                  [](const TrendDay *a, const TrendDay *b) { return a->day < b->day; });
        applyControlRules(ofChamber[k], rules, to, summaries_[k]);
    }
    for (TrendSummary *s : {&plant_}) {
        s->outside = s->above + s->below;
        s->meanPercent = s->hot > 0 ? s->loss / s->hot * 100 : 0;
    }
    for (TrendSummary &s : summaries_) {
        s.outside = s.above + s.below;
        s.meanPercent = s.hot > 0 ? s.loss / s.hot * 100 : 0;
    }
}

const TrendSummary &TrendModel::summary(const QString &chamber) const
{
    static const TrendSummary none;
    for (const TrendSummary &s : summaries_)
        if (s.chamber == chamber) return s;
    return none;
}

std::vector<const TrendSummary *> TrendModel::overview() const
{
    std::vector<const TrendSummary *> out;
    for (const TrendSummary &s : summaries_)
        out.push_back(&s);
    const auto key = [](const TrendSummary *s) {
        const double cost = s->hasSignal() && s->signalKg > 0 ? s->signalKg : 0;
        return std::make_tuple(-cost, -(s->outside + s->unchecked + s->gains), -s->meanPercent);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const TrendSummary *a, const TrendSummary *b) { return key(a) < key(b); });
    return out;
}

} // namespace report
