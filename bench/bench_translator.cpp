// Translator throughput on the report statements: statements translated per second.
#include "enterprise/oracletranslator.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"

#include <benchmark/benchmark.h>

namespace
{

void translate(benchmark::State &state, const QString &sql)
{
    const enterprise::OracleTranslator t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.translate(sql));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * sql.size());
}

void BM_Sintetico(benchmark::State &s)
{
    translate(s, report::sqlRelatorioSintetico());
}
void BM_Analitico(benchmark::State &s)
{
    translate(s, report::sqlRelatorioAnalitico() +
                     QStringLiteral(" order by x.codigo_camara, x.sequencia_abate, x.data_conferencia "));
}
void BM_TodasPesagens(benchmark::State &s)
{
    translate(
        s, report::sqlRelatorioAnaliticoTodasPesagens() +
               QStringLiteral(" order by t.codigo_camara, t.sequencia_abate, t.banda, t.data_conferencia "));
}
void BM_Linha(benchmark::State &s)
{
    translate(s, report::sqlLinha());
}

BENCHMARK(BM_Sintetico);
BENCHMARK(BM_Analitico);
BENCHMARK(BM_TodasPesagens);
BENCHMARK(BM_Linha);

} // namespace

BENCHMARK_MAIN();
