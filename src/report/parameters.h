#pragma once

// What a report is asked for, and the limits of every way in (the form, korva-host, the C exports): one
// place for the layouts' numbers, the dates a report accepts, the trend's longest range and what a code is.

#include <QDate>
#include <QString>

#include <optional>

namespace report
{

// The layouts: 0 synthetic, 1 last weighing, 2 all weighings (one slaughter day), 3 the chill-loss trend (a
// range of days).
constexpr int kSynthetic = 0, kLastWeighing = 1, kAllWeighings = 2, kTrendLayout = 3;
// The longest trend: a year, leap day included (the C header names it too).
constexpr int kMaxTrendDays = 366;
// The dates the form's date edit holds: day 1 after its empty date (30/12/1899) to the last of its mask.
inline const QDate kFirstDate{1899, 12, 31};
inline const QDate kLastDate{9999, 12, 31};

struct Parameters {
    double line = 0;   // production line code; 0: none chosen
    double camara = 0; // chamber code; 0: all chambers
    QDate date;        // the day layouts' slaughter day
    QDate from, to;    // the trend's range of slaughter days
    int layout = kSynthetic;
    int order = 0; // 0 sequence and check time, 1 check time (the analytic layouts)
    bool isTrend() const { return layout == kTrendLayout; }
};

// A record's code: a whole number, 0 or more.
bool isCode(double value);
// A number as a person reads it in a message: whole numbers whole (2147483648, not 2.14748e+09), others in
// their shortest exact decimal.
QString numberText(double value);

// The trend's range as its dialog checks it: the message when it does not hold.
std::optional<QString> trendRangeProblem(const QDate &from, const QDate &to);

// A request from outside the form (korva-host, the C exports) checked whole: the message when it does not
// hold. The form checks its own fields with its own messages.
std::optional<QString> requestProblem(const Parameters &p);

} // namespace report
