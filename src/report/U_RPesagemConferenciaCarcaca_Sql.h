#pragma once

#include <QString>

// The Oracle statements of the carcass weighing check report: the three layouts, the line list and the
// chamber search. The report statements share their building blocks, written out again in each.
namespace report
{

QString sqlRelatorioSintetico();
// Without the order line; the form adds one per run.
QString sqlRelatorioAnalitico();
QString sqlRelatorioAnaliticoTodasPesagens();
QString sqlLinha();
QString sqlPesquisaCamara();

} // namespace report
