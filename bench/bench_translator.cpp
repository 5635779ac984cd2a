// Translator throughput on the report statements: statements translated per second.
#include "enterprise/oracletranslator.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"

#include <benchmark/benchmark.h>

namespace
{

// Times one statement. The translator and the SQL text are made before the loop, so neither
// counts, and the same translator serves every iteration.
void translate(benchmark::State &state, const QString &sql)
{
    const enterprise::OracleTranslator t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.translate(sql));
    state.SetItemsProcessed(state.iterations());
    // QString::size() counts UTF-16 units, so for these statements the byte rate reads as
    // characters per second.
    state.SetBytesProcessed(state.iterations() * sql.size());
}

void BM_Sintetico(benchmark::State &s)
{
    translate(s, report::sqlRelatorioSintetico());
}
void BM_Analitico(benchmark::State &s)
{
    // The order by is joined on while the argument is built, before the timed loop starts.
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

// Long generated statements: the time must grow in proportion to the length (n items).
QString repeated(const QString &head, const QString &item, const QString &separator, int n,
                 const QString &tail)
{
    QStringList items;
    items.reserve(n);
    // An item with %1 takes its index and any other is repeated as it stands, because QString::arg
    // warns when there is no place marker. For n = 3, "c%1" with ", " gives "c0, c1, c2".
    for (int i = 0; i < n; ++i)
        items << (item.contains(QLatin1String("%1")) ? item.arg(i) : item);
    return head + items.join(separator) + tail;
}
void BM_OrderByNames(benchmark::State &s)
{
    translate(s, repeated(QStringLiteral("select a from t order by "), QStringLiteral("c%1"),
                          QStringLiteral(", "), static_cast<int>(s.range(0)), QString()));
}
// Each item is a separate short expression: "select a0 / b, a1 / b, ... from t". This grows the
// number of operators but not the length of a chain.
void BM_Divisions(benchmark::State &s)
{
    translate(s, repeated(QStringLiteral("select "), QStringLiteral("a%1 / b"), QStringLiteral(", "),
                          static_cast<int>(s.range(0)), QStringLiteral(" from t")));
}
void BM_Concatenations(benchmark::State &s)
{
    translate(s, repeated(QStringLiteral("select "), QStringLiteral("a%1 || b"), QStringLiteral(", "),
                          static_cast<int>(s.range(0)), QStringLiteral(" from t")));
}
// Here the separator is the operator, so n items form one expression, a0 + a1 + a2 and so on, with
// n - 1 operators in a single chain.
void BM_Sums(benchmark::State &s)
{
    translate(s, repeated(QStringLiteral("select "), QStringLiteral("a%1"), QStringLiteral(" + "),
                          static_cast<int>(s.range(0)), QStringLiteral(" from t")));
}
// The item has no %1, so the same word is repeated n times and each occurrence is one for the
// translator to deal with.
void BM_SysdateItems(benchmark::State &s)
{
    translate(s, repeated(QStringLiteral("select "), QStringLiteral("sysdate"), QStringLiteral(", "),
                          static_cast<int>(s.range(0)), QStringLiteral(" from dual")));
}
void BM_UserItems(benchmark::State &s)
{
    translate(s, repeated(QStringLiteral("select "), QStringLiteral("user"), QStringLiteral(", "),
                          static_cast<int>(s.range(0)), QStringLiteral(" from dual")));
}
// + - * / and || in one chain: Oracle ranks || with + and -, so the whole is one left-to-right chain.
void BM_MixedChain(benchmark::State &s)
{
    // Within each item 2*3 and 4/5 bind tighter, which leaves three operands for the chain. Two
    // items, "1+2*3-4/5||1+2*3-4/5", therefore make one chain of six operands.
    translate(s, repeated(QStringLiteral("select "), QStringLiteral("1+2*3-4/5"), QStringLiteral("||"),
                          static_cast<int>(s.range(0)), QStringLiteral(" from dual")));
}
// Every table is joined to t0. For n = 3 the text is "select 1 from t0, t1, t2 where t1.x (+) =
// t0.x and t2.x (+) = t0.x". n must be at least 2, or nothing would follow the where.
void BM_OuterJoins(benchmark::State &s)
{
    const int n = static_cast<int>(s.range(0));
    QStringList from{QStringLiteral("t0")}, where;
    for (int i = 1; i < n; ++i) {
        from << QStringLiteral("t%1").arg(i);
        where << QStringLiteral("t%1.x (+) = t0.x").arg(i);
    }
    translate(s, QStringLiteral("select 1 from ") + from.join(QStringLiteral(", ")) +
                     QStringLiteral(" where ") + where.join(QStringLiteral(" and ")));
}
// Runs at 1024, 4096, 16384 and 65536 items. Each step is four times longer, so proportional
// growth shows as about four times the time, and quadratic growth as about sixteen times.
BENCHMARK(BM_OrderByNames)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Divisions)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Concatenations)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sums)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SysdateItems)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserItems)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedChain)->RangeMultiplier(4)->Range(1024, 65536)->Unit(benchmark::kMillisecond);
// Smaller sizes than above: 16, 64, 256 and 1024 tables, still four times more at each step.
BENCHMARK(BM_OuterJoins)->RangeMultiplier(4)->Range(16, 1024)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Sintetico);
BENCHMARK(BM_Analitico);
BENCHMARK(BM_TodasPesagens);
BENCHMARK(BM_Linha);

} // namespace

BENCHMARK_MAIN();
