#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <vector>

#include "report/trendmodel.h"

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
// outside the band. Fills an empty report with the trend's bands, which draw the model (filled when the
// trend's statement opens, before each print); its data source: the trend statement's rows (ordered by
// chamber and day, as the model's days). The range prints from the report's variables DATA_INICIAL and
// DATA_FINAL.
void buildRelatorioTendencia(rw::Report &report, const TrendModel &model);

} // namespace report
