#pragma once

#include <QColor>

namespace rw
{
class Report;
}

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

} // namespace report
