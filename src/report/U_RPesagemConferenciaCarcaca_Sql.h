#pragma once

#include <QString>
#include <QStringList>

// The Oracle statements of the carcass weighing check report: the three layouts, the line list and the
// chamber search. The report statements share their building blocks, written out again in each.
namespace report
{

QString sqlRelatorioSintetico();
// Without the order line; the form adds one per run.
QString sqlRelatorioAnalitico();
QString sqlRelatorioAnaliticoTodasPesagens();
// The chill-loss trend: one row per chamber and slaughter day of :data_inicial to :data_final (in that
// order), with the day's synthetic head counts and the last-weighing layout's chamber subtotal.
QString sqlTendencia();
// The trend's columns in its files (spreadsheet, CSV): the day and chamber and their figures.
QStringList trendFileColumns();
QString sqlLinha();
QString sqlPesquisaCamara();

} // namespace report
