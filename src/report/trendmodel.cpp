/*
 * Turns the statement's rows, one per chamber and day, into days with flags, control limits,
 * signals and summaries. TrendModel::load drives it: readTrend builds the days of the range and of
 * the history, load tallies them by chamber and for the plant, and applyControlRules takes each
 * chamber's limits from its baseline and joins its signalling days into episodes. Target, rules
 * and baseline must be set before load, which uses all three. Summaries point into the model's own
 * day list, so that list must not be resized or reordered afterwards. signalRows and
 * previousPeriod only read a loaded model.
 */
#include "report/trendmodel.h"

#include "reportwriter/datasource.h"

#include <QStringList>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace report
{

namespace
{

// Drops the time of day, so that rows of one day compare equal whether the column comes as a date
// or as a date with time. A null value gives an invalid date.
QDate dateOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
}

// d2 for ranges of two: the mean moving range over sigma.
constexpr double kD2 = 1.128;
// Fewer complete days than this give no limits at all, provisional or not.
constexpr int kLeastDaysForLimits = 5;

const QString kGainRule = QStringLiteral("peso frio acima do quente");

} // namespace

QString directionText(TrendDirection d)
{
    switch (d) {
    case TrendDirection::High:
        return QStringLiteral("alta");
    case TrendDirection::Gain:
        return QStringLiteral("ganho de peso");
    case TrendDirection::Low:
        return QStringLiteral("queda");
    case TrendDirection::None:
        break;
    }
    return {};
}

// Joins what applies, as in "parcial, fora da meta, alta". A gain takes the place of "fora da
// meta", and its signal is not added again because the gain flag has already named it. High and
// low appear only once applyControlRules has set the signal.
QString TrendDay::status() const
{
    if (!checked) return QStringLiteral("sem conferência");
    QStringList s;
    if (partial) s << QStringLiteral("parcial");
    if (gain)
        s << QStringLiteral("ganho de peso");
    else if (outside)
        s << QStringLiteral("fora da meta");
    if (signal == TrendDirection::High || signal == TrendDirection::Low) s << directionText(signal);
    return s.join(QStringLiteral(", "));
}

// Works in two passes, because whether a day is partial depends on the chamber's median share over
// all the rows read. The range and the history are read by separate calls, so each has medians of
// its own.
std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target)
{
    std::vector<TrendDay> days;
    const int current = rows.current();
    days.reserve(rows.count());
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
        d.uncheckedHot = rows.value(QStringLiteral("PESO_QUENTE_SEM_CONFERENCIA")).toDouble();
        d.checked = d.check != 0;
        days.push_back(d);
    }
    // The source's cursor goes back to where it was, as other readers may share it; a position
    // below zero becomes the first row.
    if (rows.count() > 0) rows.moveTo(std::max(0, current));
    // The chamber's usual checked share: the median over its days.
    std::map<QString, std::vector<double>> shares;
    for (const TrendDay &d : days)
        if (d.head > 0) shares[d.chamber].push_back(d.checkedHead / d.head);
    for (auto &[chamber, v] : shares)
        std::sort(v.begin(), v.end());
    for (TrendDay &d : days) {
        const std::vector<double> &v = shares[d.chamber];
        // With an even number of days this is the upper of the two middle shares. Days without a
        // check count too, with whatever share they have.
        const double usual = v.empty() ? 0 : v[v.size() / 2];
        // With a usual share of 0.80 a day is partial below 0.72. An unchecked day can be flagged
        // as well, so readers test `checked` before `partial`.
        d.partial = d.head > 0 && d.checkedHead / d.head < 0.9 * usual;
        d.outside = d.checked && (d.percent < target.minPercent || d.percent > target.maxPercent);
        d.gain = d.checked && d.loss < 0;
    }
    return days;
}

namespace
{

} // namespace

// The factor that turns a mean moving range into the distance from centre to limit. It is larger
// for short baselines and falls towards 2.66 as n grows.
double limitFactor(int n)
{
    if (n < 2) return 0;
    // A new day against limits taken from n days is a prediction: the baseline's mean and its sigma
    // (from n - 1 moving ranges, about 0.62 (n - 1) degrees of freedom) are estimates, so the limits lie
    // t * sqrt(1 + 1/n) sigma out, t at the one-sided probability of 3 sigma of a normal (0.135 %). With
    // many days this is 3 / d2 = 2.66 mean moving ranges; with 30 days it is 3.13, which keeps a healthy
    // chamber's days beyond the limits as rare as the 3-sigma rule means them to be.
    static const double p = boost::math::cdf(boost::math::normal(), 3.0);
    // With n = 30 there are about 18 degrees of freedom. One day would give none, which the
    // distribution does not accept, hence the early return for n below 2.
    const double t = boost::math::quantile(boost::math::students_t(0.62 * (n - 1)), p);
    return t * std::sqrt(1 + 1.0 / n) / kD2;
}

namespace
{

// The order of x matters, since each range lies between neighbours: 1.0, 1.2, 1.1 have the centre
// 1.1 and the ranges 0.2 and 0.1, a mean of 0.15 over n - 1 = 2. If all values are equal the
// spread is zero, and any different per cent later lies beyond the limits.
TrendLimits limitsOnce(const std::vector<double> &x)
{
    TrendLimits l;
    if (x.size() < 2) return l;
    double sum = 0, ranges = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sum += x[i];
        if (i > 0) ranges += std::fabs(x[i] - x[i - 1]);
    }
    l.valid = true;
    l.days = static_cast<int>(x.size());
    l.centre = sum / x.size();
    const double spread = limitFactor(static_cast<int>(x.size())) * ranges / (x.size() - 1);
    l.lower = l.centre - spread;
    l.upper = l.centre + spread;
    return l;
}

} // namespace

TrendLimits xmrLimits(const std::vector<double> &x)
{
    const TrendLimits first = limitsOnce(x);
    if (!first.valid) return first;
    // The days beyond the first limits went wrong: they are dropped once, and the limits taken again from
    // the rest (their moving ranges between the days that stay, in order).
    std::vector<double> kept;
    for (double v : x)
        if (v >= first.lower && v <= first.upper) kept.push_back(v);
    // The first limits stand when nothing was dropped or when fewer than two days would remain,
    // too few for a moving range.
    if (kept.size() == x.size() || kept.size() < 2) return first;
    TrendLimits l = limitsOnce(kept);
    l.dropped = static_cast<int>(x.size() - kept.size());
    return l;
}

namespace
{

// A rule that fired: its side, the run's first day (or the day beyond the limit) and the day it fired, as
// indexes of the complete days.
struct Firing {
    int side; // 1 high, -1 low
    int onset, detection;
    QString rule;
};

// Each complete day's side of signal (1 high, -1 low, 0 none; the high side where both), and the rules that
// fired.
void signalsOf(const std::vector<double> &x, const TrendLimits &l, const TrendRules &rules,
               std::vector<int> &high, std::vector<int> &low, std::vector<Firing> &firings)
{
    const int n = static_cast<int>(x.size());
    high.assign(n, 0);
    low.assign(n, 0);
    const auto mark = [&](int side, int from, int to) {
        std::vector<int> &m = side > 0 ? high : low;
        for (int i = from; i <= to; ++i)
            m[i] = 1;
    };
    // Serves both run rules: a value against the centre line, and a value against the day before.
    // Equal values give 0, which ends either run.
    const auto sideOf = [](double v, double centre) { return v > centre ? 1 : v < centre ? -1 : 0; };
    int sideStart = 0, riseStart = 0;
    for (int i = 0; i < n; ++i) {
        if (x[i] > l.upper) {
            mark(1, i, i);
            firings.push_back({1, i, i, QStringLiteral("acima do limite de controle")});
        }
        if (x[i] < l.lower) {
            mark(-1, i, i);
            firings.push_back({-1, i, i, QStringLiteral("abaixo do limite de controle")});
        }
        const int side = sideOf(x[i], l.centre);
        if (side == 0 || i == 0 || side != sideOf(x[i - 1], l.centre)) sideStart = i;
        const int sideLength = i - sideStart + 1;
        // The rule fires once, when the run reaches its length, and marks the run back to its
        // first day. Each later day of the same run is marked too but adds no further firing.
        if (side != 0 && sideLength >= rules.sideRun) {
            mark(side, sideStart, i);
            if (sideLength == rules.sideRun)
                firings.push_back({side, sideStart, i,
                                   QStringLiteral("%1 dias seguidos %2 da linha central")
                                       .arg(rules.sideRun)
                                       .arg(side > 0 ? QStringLiteral("acima") : QStringLiteral("abaixo"))});
        }
        // Days each higher (or lower) than the one before, counted from the first that rose (or fell).
        const int step = i == 0 ? 0 : sideOf(x[i], x[i - 1]);
        // The run starts at the first day that rose, not at the low point before it: in 1.0, 1.2,
        // 1.3, 1.4 the start is 1.2 and the length at 1.4 is 3. A run of trendRun days therefore
        // needs trendRun + 1 values.
        const int stepBefore = i < 2 ? 0 : sideOf(x[i - 1], x[i - 2]);
        if (step == 0 || step != stepBefore) riseStart = i;
        const int riseLength = i - riseStart + 1;
        if (step != 0 && riseLength >= rules.trendRun) {
            mark(step, riseStart, i);
            if (riseLength == rules.trendRun)
                firings.push_back({step, riseStart, i,
                                   QStringLiteral("%1 dias seguidos em %2")
                                       .arg(rules.trendRun)
                                       .arg(step > 0 ? QStringLiteral("alta") : QStringLiteral("queda"))});
        }
    }
}

} // namespace

// Points into the summary's own episodes, so it holds only while they are left alone. Null when no
// episode of that direction is still going on.
const TrendEpisode *TrendSummary::openEpisode(TrendDirection d) const
{
    for (const TrendEpisode &e : episodes)
        if (e.direction == d && e.open) return &e;
    return nullptr;
}

// Expects `days` in date order with the history ahead of the range, so that a run begun before
// `first` is seen whole. The summary must come in fresh: its episodes are replaced, but the
// kilograms and episode counts are added to what it already holds.
void applyControlRules(const std::vector<TrendDay *> &days, const std::vector<const TrendDay *> &baselineDays,
                       const TrendRules &rules, const TrendBaseline &baseline, const QDate &first,
                       const QDate &last, TrendSummary &summary)
{
    // The limits: the baseline's complete days, completed by the range's first ones when too few.
    std::vector<double> base;
    QDate baseFirst, baseLast;
    for (const TrendDay *d : baselineDays) {
        base.push_back(d->percent);
        if (!baseFirst.isValid() || d->day < baseFirst) baseFirst = d->day;
        if (!baseLast.isValid() || d->day > baseLast) baseLast = d->day;
    }
    bool provisional = false;
    if (static_cast<int>(base.size()) < kLeastBaselineDays) {
        provisional = true;
        for (const TrendDay *d : days) {
            // Filling goes on past the least number, up to the baseline's own length when that is
            // greater. Only complete days from `first` on are taken.
            if (static_cast<int>(base.size()) >= std::max(kLeastBaselineDays, baseline.days)) break;
            if (d->day < first || !d->complete()) continue;
            base.push_back(d->percent);
            if (!baseFirst.isValid() || d->day < baseFirst) baseFirst = d->day;
            if (!baseLast.isValid() || d->day > baseLast) baseLast = d->day;
        }
    }
    TrendLimits l;
    // With fewer than five days the limits stay invalid: no high or low signal is looked for,
    // while gains are still found below.
    if (static_cast<int>(base.size()) >= kLeastDaysForLimits) l = xmrLimits(base);
    l.provisional = l.valid && provisional;
    l.first = baseFirst;
    l.last = baseLast;
    summary.limits = l;

    std::vector<TrendDay *> complete;
    std::vector<double> x;
    for (TrendDay *d : days) {
        d->signal = TrendDirection::None;
        d->beyondLimits = false;
        // complete[i] and x[i] are the same day; the indexes in the firings count on the two lists
        // staying in step.
        if (d->complete()) complete.push_back(d), x.push_back(d->percent);
    }
    std::vector<TrendEpisode> episodes;
    // Kilograms against the centre line: 10000 kg hot with a centre of 2 % should lose 200, so a
    // loss of 220 counts 20 on the high side. A day in a rising run may still lie below the centre
    // and then counts as negative. A gain counts its whole negative loss, without any centre.
    const auto kgOf = [&](const TrendDay *d, TrendDirection dir) {
        switch (dir) {
        case TrendDirection::High:
            return d->loss - d->hot * l.centre / 100;
        case TrendDirection::Low:
            return d->hot * l.centre / 100 - d->loss;
        default:
            return -d->loss;
        }
    };
    if (l.valid) {
        std::vector<int> high, low;
        std::vector<Firing> firings;
        signalsOf(x, l, rules, high, low, firings);
        const int n = static_cast<int>(x.size());
        for (int i = 0; i < n; ++i) {
            complete[i]->beyondLimits = x[i] > l.upper || x[i] < l.lower;
            // A gain is its own signal, never "less loss".
            if (complete[i]->gain) low[i] = 0;
        }
        for (int side : {1, -1}) {
            const std::vector<int> &m = side > 0 ? high : low;
            const TrendDirection dir = side > 0 ? TrendDirection::High : TrendDirection::Low;
            for (int i = 0; i < n;) {
                if (!m[i]) {
                    ++i;
                    continue;
                }
                int j = i;
                while (j + 1 < n && m[j + 1])
                    ++j;
                TrendEpisode e;
                e.direction = dir;
                e.onset = complete[i]->day;
                e.end = complete[j]->day;
                // Open means the run reaches the chamber's last complete day; later days that are
                // not complete do not close it.
                e.open = j == n - 1;
                e.days = j - i + 1;
                // The rule that fired first within it.
                const Firing *earliest = nullptr;
                // Firings come in date order and the comparison is strict, so when two rules fire
                // on one day the limit rule, pushed first, is kept.
                for (const Firing &f : firings)
                    if (f.side == side && f.onset >= i && f.detection <= j &&
                        (!earliest || f.detection < earliest->detection))
                        earliest = &f;
                // No firing may lie wholly inside the episode: if a gain clears the third day of a
                // low run, the part after it starts later than the firing's onset. Such an episode
                // has no rule text and is detected on its first day.
                e.detection = earliest ? complete[earliest->detection]->day : e.onset;
                e.rule = earliest ? earliest->rule : QString();
                for (int k = i; k <= j; ++k) {
                    complete[k]->signal = dir;
                    e.kg += kgOf(complete[k], dir);
                }
                episodes.push_back(e);
                i = j + 1;
            }
        }
    }
    // Gains: every checked day whose carcasses weigh more cold than hot, limits or not; days in a row of
    // those (among the checked days) are one episode.
    std::vector<TrendDay *> checked;
    // Partial days take part here, unlike in the limits and runs above. Unchecked days are left
    // out, so they neither break a row of gains nor close it.
    for (TrendDay *d : days)
        if (d->checked) checked.push_back(d);
    for (size_t i = 0; i < checked.size();) {
        if (!checked[i]->gain) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < checked.size() && checked[j + 1]->gain)
            ++j;
        TrendEpisode e;
        e.direction = TrendDirection::Gain;
        e.rule = kGainRule;
        e.onset = e.detection = checked[i]->day;
        e.end = checked[j]->day;
        e.open = j == checked.size() - 1;
        e.days = static_cast<int>(j - i + 1);
        for (size_t k = i; k <= j; ++k) {
            // Gains are written last, so a gain day carries this signal even if it was marked high
            // before.
            checked[k]->signal = TrendDirection::Gain;
            e.kg += kgOf(checked[k], TrendDirection::Gain);
        }
        episodes.push_back(e);
        i = j + 1;
    }
    // The range's: every episode that reaches into it, in date order.
    std::stable_sort(episodes.begin(), episodes.end(),
                     [](const TrendEpisode &a, const TrendEpisode &b) { return a.onset < b.onset; });
    summary.episodes.clear();
    for (const TrendEpisode &e : episodes) {
        // An episode that began before the range stays whole: its onset and its kilograms include
        // the earlier days. Low episodes are listed but go into no total.
        if (e.end < first || e.onset > last) continue;
        summary.episodes.push_back(e);
        if (e.direction == TrendDirection::High) summary.alarmKg += e.kg, ++summary.alarms;
        if (e.direction == TrendDirection::Gain) summary.gainKg += e.kg, ++summary.gainEpisodes;
    }
}

// A range of 31 days with a baseline of 20 reaches back max(31, 60) = 60 days. The range's length
// is the minimum because previousPeriod reads that many days of history; three times the baseline
// lets it fill even if only one day in three is complete. A chosen baseline that starts earlier
// moves the start back further.
std::pair<QDate, QDate> TrendModel::historyRange(const QDate &first, const QDate &last) const
{
    const qint64 length = first.daysTo(last) + 1;
    QDate start = first.addDays(-std::max<qint64>(length, 3 * baseline.days));
    if (baseline.chosen() && baseline.from < start) start = baseline.from;
    return {start, first.addDays(-1)};
}

void TrendModel::load(rw::DataSource &rows, const QDate &first, const QDate &last,
                      rw::DataSource *historyRows)
{
    from = first;
    to = last;
    days = readTrend(rows, target);
    history.clear();
    if (historyRows) history = readTrend(*historyRows, target);
    chambers.clear();
    summaries_.clear();
    plant_ = TrendSummary{};
    // Chamber code to index, in order of first appearance; chambers, summaries_, ofChamber and
    // `before` all share that index.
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
        // Set only by a row dated on the range's last day, so signalRows tests it for null.
        if (d.day == to) summaries_[k].lastDay = &d;
        // Each day is counted twice, for its chamber and for the plant. The gain is counted ahead
        // of the partial test, so gains on partial days are included, while weights, extremes and
        // target counts take complete days only.
        for (TrendSummary *s : {&summaries_[k], &plant_}) {
            if (!d.checked) {
                ++s->unchecked;
                s->uncheckedHot += d.uncheckedHot;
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
    // The history before the range, by chamber (only the chambers in the range).
    std::vector<std::vector<TrendDay *>> before(chambers.size());
    for (TrendDay &d : history) {
        const auto it = at.find(d.chamber);
        // Days on or after `first` are skipped, so a history that overlaps the range does not
        // count a day twice.
        if (it != at.end() && d.day < first) before[it->second].push_back(&d);
    }
    const auto byDay = [](const TrendDay *a, const TrendDay *b) { return a->day < b->day; };
    for (size_t k = 0; k < summaries_.size(); ++k) {
        std::sort(ofChamber[k].begin(), ofChamber[k].end(), byDay);
        std::sort(before[k].begin(), before[k].end(), byDay);
        std::vector<TrendDay *> all = before[k];
        all.insert(all.end(), ofChamber[k].begin(), ofChamber[k].end());
        // The baseline: the chosen period's complete days, or the last complete days before the range.
        std::vector<const TrendDay *> base;
        if (baseline.chosen()) {
            // A chosen period may lie before the range, inside it or across its start, so both
            // sets of days are searched.
            for (const TrendDay *d : all)
                if (d->complete() && d->day >= baseline.from && d->day <= baseline.to) base.push_back(d);
        } else {
            for (auto it = before[k].rbegin(); it != before[k].rend(); ++it)
                if ((*it)->complete() && static_cast<int>(base.size()) < baseline.days) base.push_back(*it);
            // Collected from the latest day backwards, then put in date order, so that range days
            // added by applyControlRules follow the latest history day and the moving range
            // between them is a real one.
            std::reverse(base.begin(), base.end());
        }
        applyControlRules(all, base, rules, baseline, from, to, summaries_[k]);
        // The plant has no limits or episodes of its own; its alarms and gains are the sums over
        // the chambers.
        plant_.alarmKg += summaries_[k].alarmKg;
        plant_.gainKg += summaries_[k].gainKg;
        plant_.alarms += summaries_[k].alarms;
        plant_.gainEpisodes += summaries_[k].gainEpisodes;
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

// An unknown chamber gets a shared empty summary whose limits are not valid, so callers need no
// null test. Other references point into the model and end with the next load.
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
    // Negated figures put the largest first, compared in turn: alarm kilograms, gain kilograms,
    // number of troubled days, mean loss. A negative alarm total counts as zero, so it ranks with
    // the chambers without alarms and the gains decide.
    const auto key = [](const TrendSummary *s) {
        return std::make_tuple(-std::max(0.0, s->alarmKg), -s->gainKg,
                               -(s->outside + s->unchecked + s->gains), -s->meanPercent);
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const TrendSummary *a, const TrendSummary *b) { return key(a) < key(b); });
    return out;
}

// At most one row per chamber, in the overview's order: an open high episode goes before an open
// gain, and either goes before missing checks. An open low episode alone gives no row.
std::vector<TrendSignalRow> signalRows(const TrendModel &m)
{
    std::vector<TrendSignalRow> rows;
    for (const TrendSummary *s : m.overview()) {
        const TrendEpisode *e = s->openEpisode(TrendDirection::High);
        if (!e) e = s->openEpisode(TrendDirection::Gain);
        const TrendDay *last = s->lastDay;
        // Without an open episode a chamber is listed only if it has a row on the last day and
        // that day is unchecked.
        if (!e && !(last && !last->checked)) continue;
        TrendSignalRow r;
        r.chamber = s;
        r.lastDayChecked = last && last->checked;
        r.lastDayPercent = r.lastDayChecked ? last->percent : 0;
        if (e) {
            r.type = directionText(e->direction);
            r.rule = e->rule;
            r.onset = e->onset;
            r.detection = e->detection;
            r.kg = e->kg;
        } else {
            // The unchecked days that end the range, back to the last checked one.
            std::vector<const TrendDay *> own;
            for (const TrendDay &d : m.days)
                if (d.chamber == s->chamber && d.day <= last->day) own.push_back(&d);
            std::sort(own.begin(), own.end(),
                      [](const TrendDay *a, const TrendDay *b) { return a->day < b->day; });
            r.type = QStringLiteral("sem conferência");
            r.detection = last->day;
            // The kilograms here are unchecked hot weight, not loss. With a check on the 10th and
            // 500 and 700 kg unchecked on the 11th and 12th, the onset is the 11th, the detection
            // the 12th and the weight 1200.
            for (auto it = own.rbegin(); it != own.rend() && !(*it)->checked; ++it) {
                r.onset = (*it)->day;
                r.kg += (*it)->uncheckedHot;
            }
        }
        rows.push_back(r);
    }
    return rows;
}

// The same number of days just before the range: for 11 to 20 May that is 1 to 10 May. It reads
// the history of every chamber, even those absent from the range, and `days` counts chamber days.
// Without history rows it is not valid and the mean is 0.
TrendPrevious previousPeriod(const TrendModel &m)
{
    TrendPrevious p;
    const qint64 length = m.from.daysTo(m.to) + 1;
    p.from = m.from.addDays(-length);
    p.to = m.from.addDays(-1);
    for (const TrendDay &d : m.history) {
        if (d.day < p.from || d.day > p.to || !d.complete()) continue;
        ++p.days;
        p.hot += d.hot;
        p.loss += d.loss;
    }
    p.valid = p.days > 0;
    p.meanPercent = p.hot > 0 ? p.loss / p.hot * 100 : 0;
    return p;
}

} // namespace report
