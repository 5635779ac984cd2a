#pragma once

// The chill-loss trend as figures: each chamber's days with their flags, and each chamber's summary over its
// complete checked days. Computed once when the trend's statement opens; the layout draws it.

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

// One slaughter day of one chamber as the trend statement gives it, and what the trend makes of it.
struct TrendDay {
    QDate day;
    QString chamber; // code
    QString description;
    double head = 0, checkedHead = 0, hot = 0, check = 0, loss = 0, percent = 0;
    bool checked = false; // some half has a check weight
    // Its checked share of head is below 90 % of the chamber's median share in the range.
    bool partial = false;
    bool outside = false; // checked, not partial, and its loss lies outside the target
};

// A chamber over its complete checked days (none: `days` is 0).
struct TrendSummary {
    QString chamber;
    int days = 0;
    double hot = 0, loss = 0;
    double meanPercent = 0; // the loss over the hot weight of those days
    const TrendDay *lowest = nullptr, *highest = nullptr;
    int outside = 0;
};

// Reads the trend statement's rows (one day per row, in their order) and marks partial and outside days.
std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target);

class TrendModel
{
public:
    TrendTarget target;
    QDate from, to;                // the range asked for
    std::vector<TrendDay> days;    // one per row of the statement, in its order
    std::vector<QString> chambers; // in the order they first appear

    // The days and summaries of the statement's rows for the range.
    void load(rw::DataSource &rows, const QDate &first, const QDate &last);
    // The chamber's summary; an empty one for a chamber without rows.
    const TrendSummary &summary(const QString &chamber) const;

private:
    std::vector<TrendSummary> summaries_; // as `chambers`
};

} // namespace report
