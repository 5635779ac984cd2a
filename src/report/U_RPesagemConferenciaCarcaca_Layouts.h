#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <vector>

namespace rw
{
class Report;
class DataSource;
} // namespace rw

// The three layouts of the carcass weighing check report, built in code on one shared page frame: A4
// landscape, the common header, the footer and the total band's frame.
namespace report
{

// Windows colour values (0x00BBGGRR) as the report's colours.
QColor windowsColor(unsigned value);
inline QColor black()
{
    return windowsColor(0);
}
inline QColor checkGreen()
{
    return windowsColor(0x00B900);
}
inline QColor red()
{
    return windowsColor(0x0000FF);
}

// Each fills an empty report with its bands; the caller binds the data source and the handlers.
void buildRelatorioSintetico(rw::Report &report);
void buildRelatorioAnalitico(rw::Report &report);
void buildRelatorioAnaliticoTodasPesagens(rw::Report &report);

// The chill-loss trend over a range of slaughter days: a chart of each chamber's loss per cent per day with
// the plant's target band, then the days by chamber with each chamber's mean, lowest, highest and days
// outside the band.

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
    bool partial =
        false; // its checked share of head is below 90 % of the chamber's median share in the range
    bool outside = false; // checked, not partial, and its loss lies outside the target
};

// Reads the trend statement's rows (one day per row, in their order) and marks partial and outside days.
std::vector<TrendDay> readTrend(rw::DataSource &rows, const TrendTarget &target);

// Fills an empty report with the trend's bands. Its data source: the trend statement's rows (ordered by
// chamber and day), which also carry the range (DATA_INICIAL, DATA_FINAL).
void buildRelatorioTendencia(rw::Report &report, const TrendTarget &target);

} // namespace report
