#pragma once

// The chill-loss trend as figures: each chamber's days with their flags, its control limits and signals, and
// its summary over its complete checked days. Computed once when the trend's statement opens; the layout
// draws it, the files write its days' status.

#include <QDate>
#include <QString>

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

// One slaughter day of one chamber as the trend statement gives it, and what the trend makes of it.
struct TrendDay {
    QDate day;
    QString chamber; // code
    QString description;
    double head = 0, checkedHead = 0, hot = 0, check = 0, loss = 0, percent = 0;
    bool checked = false; // some half has a check weight
    // Its checked share of head is below 90 % of the chamber's median share in the range.
    bool partial = false;
    bool outside = false;      // checked, and its loss lies outside the target (a partial day included)
    bool gain = false;         // checked, and the carcasses weigh more cold than hot
    bool beyondLimits = false; // checked, and its loss lies beyond the chamber's control limits
    bool signal = false;       // a complete day within one of the chamber's control signals

    bool complete() const { return checked && !partial && hot > 0; }
    // "sem conferência", or what applies of "parcial", "ganho de peso" or "fora da meta", "sinal"; empty for
    // a complete day inside the target and without a signal.
    QString status() const;
};

// A chamber's control limits (an individuals chart): the centre line is the median of its complete days'
// loss per cent, the limits lie 3.145 median moving ranges from it (as 2.66 mean moving ranges, but less
// moved by the days that go wrong). Where the latest signal has five complete days or more before it, those
// days alone give the limits (the chamber's own normal), and the rules are read again. None under five days.
struct TrendLimits {
    bool valid = false;
    double centre = 0, lower = 0, upper = 0;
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
    TrendLimits limits;
    // The chamber's latest control signal: its first day, the rule that raised it, and the weight lost above
    // the centre line on its complete days since then (negative: below it).
    QDate signalSince;
    QString signalRule;
    double signalKg = 0;
    bool signalsOnLastDay = false; // the signal reaches the range's last day

    bool hasSignal() const { return signalSince.isValid(); }
};

// Reads the trend statement's rows (one day per row, in their order) and marks partial, outside and gain
// days.
std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target);

// The chamber's limits over its complete days, and its signals (marks the days, fills the summary's
// signal). `days` are one chamber's, in date order.
void applyControlRules(std::vector<TrendDay *> &days, const TrendRules &rules, const QDate &last,
                       TrendSummary &summary);

class TrendModel
{
public:
    TrendTarget target;
    TrendRules rules;
    QDate from, to;                // the range asked for
    std::vector<TrendDay> days;    // one per row of the statement, in its order
    std::vector<QString> chambers; // in the order they first appear

    // The days and summaries of the statement's rows for the range.
    void load(rw::DataSource &rows, const QDate &first, const QDate &last);
    // The chamber's summary; an empty one for a chamber without rows.
    const TrendSummary &summary(const QString &chamber) const;
    // Every chamber's summary, worst first: a signal costing most weight, then most days outside the target,
    // unchecked or gaining weight, then the highest mean.
    std::vector<const TrendSummary *> overview() const;
    // The plant over the range: every chamber's days together (no limits, no signal).
    const TrendSummary &plant() const { return plant_; }

private:
    std::vector<TrendSummary> summaries_; // as `chambers`
    TrendSummary plant_;
};

} // namespace report
