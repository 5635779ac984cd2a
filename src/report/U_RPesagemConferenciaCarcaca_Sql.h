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
// order), with the day's synthetic head counts and the last-weighing layout's chamber subtotal. With keptSums
// the days whose per-day sums are current are read from them (the tables of schema version 4), the figures
// being the same.
QString sqlTendencia(bool keptSums = false);
// The trend's per-day sums of :data_abate's carcasses, per line and pair of half addresses, as
// korva_pec.quebra_dia_soma keeps them (its columns in order).
QString sqlTendenciaSomasDia();
// The trend's columns in its files (spreadsheet, CSV): the day and chamber and their figures.
QStringList trendFileColumns();
QString sqlLinha();
QString sqlPesquisaCamara();

} // namespace report
