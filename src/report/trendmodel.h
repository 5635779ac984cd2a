#pragma once

// The chill-loss trend as figures: each chamber's days with their flags, its control limits and signals, and
// its summary over its complete checked days. Computed once when the trend's statement opens; the layout
// draws it, the files write its days' status.

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace rw
{
class DataSource;
}

namespace report
{

// The plant's target for the chill loss, in per cent of the hot weight.
struct TrendTarget {
    double minPercent = 0.4;
    double maxPercent = 2.5;
};

// The run rules read on each chamber's complete days, beside a day beyond the control limits: so many days in
// a row on one side of the centre line, or so many days each higher (lower) than the day before. Unchecked
// and partial days neither count nor break a run.
struct TrendRules {
    int sideRun = 8;
    int trendRun = 6;
};

// Where each chamber's limits come from: by default its last `days` complete days before the range (found in
// the database however far back they lie within the history read); a period quality chose
// (`from`..`to`, both valid) instead.
struct TrendBaseline {
    int days = 30; // 15 to 120
    QDate from, to;
    bool chosen() const { return from.isValid() && to.isValid() && from <= to; }
};
// Fewer complete baseline days than this, and the range's own first complete days complete the baseline: its
// limits are provisional.
constexpr int kLeastBaselineDays = 15;

// What a control signal says: more loss (an alarm), a weight gain (water sold as meat), or less loss (shown,
// never an alarm).
enum class TrendDirection { None, High, Gain, Low };
// "alta", "ganho de peso", "queda".
QString directionText(TrendDirection d);

// One slaughter day of one chamber as the trend statement gives it, and what the trend makes of it.
struct TrendDay {
    QDate day;
    QString chamber; // code
    QString description;
    double head = 0, checkedHead = 0, hot = 0, check = 0, loss = 0, percent = 0;
    double uncheckedHot = 0; // the hot weight of its halves without a check weight
    bool checked = false;    // some half has a check weight
    // Its checked share of head is below 90 % of the chamber's median share in the range.
    bool partial = false;
    bool outside = false;      // checked, and its loss lies outside the target (a partial day included)
    bool gain = false;         // checked, and the carcasses weigh more cold than hot
    bool beyondLimits = false; // complete, and its loss lies beyond the chamber's control limits
    // The signal the day is part of: High (an alarm), Gain, Low, or None.
    TrendDirection signal = TrendDirection::None;

    bool complete() const { return checked && !partial && hot > 0; }
    // "sem conferência", or what applies of "parcial", "ganho de peso" or "fora da meta", "alta" or "queda";
    // empty for a complete day inside the target and without a signal.
    QString status() const;
};

// A chamber's control limits (an individuals chart, XmR) over its baseline's complete days: the centre line
// is their mean loss per cent, the limits lie limitFactor(days) mean moving ranges from it. Days beyond those
// limits are dropped from the baseline once and the limits computed again once.
struct TrendLimits {
    bool valid = false;
    bool provisional = false; // the range's own first days completed a baseline under 15 days
    double centre = 0, lower = 0, upper = 0;
    QDate first, last; // the baseline's first and last day
    int days = 0;      // complete days the limits come from (after the drop)
    int dropped = 0;   // baseline days dropped as beyond the first limits
};

// How many mean moving ranges the limits lie from the centre line when they come from n days: 2.66 (3 sigma)
// for many days, wider for few, as prediction limits for a new day (Student's t at the probability of 3
// sigma, the moving ranges' degrees of freedom 0.62 (n - 1)); 0 under 2 days.
double limitFactor(int n);
// The limits of these per cents (in date order): none under two values.
TrendLimits xmrLimits(const std::vector<double> &percents);

// A chamber's signal from its first day to its last: one direction, the rule that raised it first.
struct TrendEpisode {
    TrendDirection direction = TrendDirection::None;
    QString rule;
    QDate onset;       // the run's first day, or the day beyond the limit
    QDate detection;   // the day the rule fired
    QDate end;         // its last day
    bool open = false; // "em curso": it goes on at the chamber's last day in the range
    int days = 0;
    // Over the episode's own days: the loss above the centre line (High), the weight gained (Gain), the
    // loss below the centre line (Low); in kg, positive.
    double kg = 0;
};

// A chamber over the range: its complete checked days' figures and what went wrong.
struct TrendSummary {
    QString chamber;
    QString description;
    int days = 0; // complete checked days
    double hot = 0, loss = 0;
    double meanPercent = 0; // the loss over the hot weight of those days
    const TrendDay *lowest = nullptr, *highest = nullptr;
    int outside = 0; // complete days outside the target: above + below
    int above = 0, below = 0, gains = 0, unchecked = 0, partial = 0;
    double uncheckedHot = 0; // the hot weight of the days without checks: "kg sem conferência"
    TrendLimits limits;
    // Every signal in the range, in date order (an episode may start before the range: its onset stays
    // where its run started).
    std::vector<TrendEpisode> episodes;
    double alarmKg = 0, gainKg = 0; // over the alarms' and the gains' episodes
    int alarms = 0, gainEpisodes = 0;
    // The last day of the range: its day (when it has a row) and whether it was checked.
    const TrendDay *lastDay = nullptr;

    // The episode of that direction open at the range's last day, or null.
    const TrendEpisode *openEpisode(TrendDirection d) const;
};

// Reads the trend statement's rows (one day per row, in their order) and marks partial, outside and gain
// days.
std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target);

// The chamber's limits from its baseline days, and its signals over its days (the history before the range,
// then the range: `days`, in date order); marks the range's days and fills the summary's limits and
// episodes. `baselineDays`: the complete days the limits come from (the range's first complete days complete
// them under kLeastBaselineDays).
void applyControlRules(const std::vector<TrendDay *> &days, const std::vector<const TrendDay *> &baselineDays,
                       const TrendRules &rules, const TrendBaseline &baseline, const QDate &first,
                       const QDate &last, TrendSummary &summary);

class TrendModel
{
public:
    TrendTarget target;
    TrendRules rules;
    TrendBaseline baseline;
    double pricePerKg = 0;         // R$ per kg; 0: not set
    QDate from, to;                // the range asked for
    std::vector<TrendDay> days;    // one per row of the statement, in its order
    std::vector<QString> chambers; // in the order they first appear

    std::vector<TrendDay> history; // the statement's rows before the range (baseline and runs), by chamber

    // The days the history before the range is read over: the period of the range's length before it (the
    // comparison), at least 3 baselines' length (the default baseline's complete days, however the plant
    // worked), and the chosen baseline.
    std::pair<QDate, QDate> historyRange(const QDate &first, const QDate &last) const;
    // The days and summaries of the statement's rows for the range; `history`, the statement's rows over
    // historyRange(first) (none: the range alone gives the limits, provisional).
    void load(rw::DataSource &rows, const QDate &first, const QDate &last, rw::DataSource *history = nullptr);
    // The chamber's summary; an empty one for a chamber without rows.
    const TrendSummary &summary(const QString &chamber) const;
    // Every chamber's summary, worst first: the most kg of alarms, then of gains, then most days outside the
    // target, unchecked or gaining weight, then the highest mean.
    std::vector<const TrendSummary *> overview() const;
    // The plant over the range: every chamber's days together (no limits; the chambers' alarm and gain kg
    // added up).
    const TrendSummary &plant() const { return plant_; }

private:
    std::vector<TrendSummary> summaries_; // as `chambers`
    TrendSummary plant_;
};

// A row of the signals file: a chamber with an alarm or a weight gain going on at the range's last day (an
// alarm first), else whose last day went unchecked ("sem conferência": since the first of the unchecked days
// that end the range, their hot weight as its kg).
struct TrendSignalRow {
    const TrendSummary *chamber = nullptr;
    QString type; // "alta", "ganho de peso", "sem conferência"
    QString rule;
    QDate onset, detection;
    double kg = 0;
    bool lastDayChecked = false;
    double lastDayPercent = 0;
};
// The rows, the chambers in the overview's order.
std::vector<TrendSignalRow> signalRows(const TrendModel &m);

// The plant over the period of the same length just before the range: mean loss per cent and loss kg over
// its complete days (from the history read), and whether it had any.
struct TrendPrevious {
    bool valid = false;
    QDate from, to;
    double hot = 0, loss = 0, meanPercent = 0;
    int days = 0;
};
TrendPrevious previousPeriod(const TrendModel &m);

} // namespace report
