/*
 * Builds the SQL text for the carcass check weighing report, its trend by day and chamber, and the
 * lists of production lines and chambers; nothing is run here, so the caller binds the named
 * parameters. The synthetic and analytic statements wrap the same carcass rows, folded from rows
 * per half. The statement of all weighings stays per half and reuses the hot side's joins and
 * filters. The trend sums by day and address pair before it looks up chambers. Since the text is
 * joined from fragments, aliases, column order and each fragment's leading "and" have to agree.
 */
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"

#include <QStringList>

#include <optional>

namespace report
{

namespace
{

// The values are those of the banda column. The builders test for One and write 1 or 2 into the
// SQL themselves, so a further value would be treated as half 2 there.
enum class Half { One = 1, Two = 2 };

// Storage-address condition of a half: half 2 lies at its own address when it has one. Without a half (the
// check weighings of both halves), each weighing's own half decides.
QString addressCondition(std::optional<Half> half)
{
    // This form reads cpc.banda, so the statement around it needs
    // korva_pec.carcaca_pesagem_conferencia in its from list under the alias cpc. Band 1 takes the
    // first address; any other band takes the second, or the first when the second is null.
    if (!half)
        return QStringLiteral(
            "   and decode(cpc.banda, 1, r.id_endereco_almoxarifado,\n"
            "              nvl(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado)) = "
            "ea.id_endereco_almoxarifado (+)\n");
    // The nvl sends half 2 to the first address when it has none of its own: with addresses 10 and
    // null both halves lie at 10, with 10 and 22 half 2 lies at 22. The (+) keeps a half whose
    // address has no row in ea, at this step.
    return half == Half::One
               ? QStringLiteral("   and r.id_endereco_almoxarifado = ea.id_endereco_almoxarifado (+)\n")
               : QStringLiteral("   and nvl(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) = "
                                "ea.id_endereco_almoxarifado (+)\n");
}

// The hot side's tables and joins (block 1) with the report filters (block 2).
const char *kHotTables = "       korva_pec.carcaca_pesagem cp,\n"
                         "       korva_pec.registro_abate r,\n"
                         "       korva_pec.lote_abate la,\n"
                         "       korva_pec.ordem_compra_gado oc,\n"
                         "       korva_pcp.linha_producao lp,\n"
                         "       korva_mat.endereco_almoxarifado ea,\n"
                         "       korva_mat.camara c";

// Joins weighing, slaughter record, lot, order and line, then goes from the half's address to its
// chamber. The text begins with "and", so a where clause has to stand before it, and it relies on
// the aliases of kHotTables.
QString hotJoins(std::optional<Half> half, bool checkBranch)
{
    // checkBranch only swaps the two sides of this equality; the rows joined are the same either
    // way.
    return (checkBranch ? QStringLiteral("   and cp.id_carcaca_pesagem = r.id_carcaca_pesagem\n")
                        : QStringLiteral("   and r.id_carcaca_pesagem = cp.id_carcaca_pesagem\n")) +
           QStringLiteral("   and cp.id_lote_abate = la.id_lote_abate\n"
                          "   and la.id_ordem_compra_gado = oc.id_ordem_compra_gado\n"
                          "   and oc.id_linha_producao = lp.id_linha_producao\n") +
           addressCondition(half) + QStringLiteral("   and ea.id_camara = c.id_camara (+)\n");
}

// Chamber 0 stands for no choice: decode then compares codigo_camara with itself, while 7 gives
// codigo_camara = 7. A null code equals nothing, not even itself, so halves that the outer joins
// kept without a chamber drop out here in both cases.
const char *kFilters = "   and la.data = :data_abate\n"
                       "   and oc.id_linha_producao = :id_linha_producao\n"
                       "   and c.codigo_camara = decode(:codigo_camara,0,c.codigo_camara, :codigo_camara)\n";

// Block 3: the last check weighing of each slaughter record and half of the date and line.
const char *kUltimaConferencia =
    "       (select max(cpc1.id_carcaca_pesagem_conferencia) id_pesagem, cpc1.id_registro_abate, cpc1.banda\n"
    "          from korva_pec.carcaca_pesagem_conferencia cpc1,\n"
    "               korva_pec.registro_abate r1,\n"
    "               korva_pec.lote_abate la1,\n"
    "               korva_pec.ordem_compra_gado oc1\n"
    "         where cpc1.id_registro_abate = r1.id_registro_abate\n"
    "           and r1.id_lote_abate = la1.id_lote_abate\n"
    "           and la1.id_ordem_compra_gado = oc1.id_ordem_compra_gado\n"
    "           and la1.data = :data_abate\n"
    "           and oc1.id_linha_producao = :id_linha_producao\n"
    "         group by cpc1.id_registro_abate, cpc1.banda) ultima_conferencia";

// Block 4: the half-carcass rows, four branches.
QString halfRows(bool synthetic)
{
    // head and tail hold the columns common to the four branches. Union all matches columns by
    // position, so a column added to one branch has to be added at the same place in the others.
    const QString head =
        QStringLiteral("c.codigo_camara, c.descricao, la.sequencia lote, r.sequencia_abate, ");
    // Each half brings 0.5 head, so a carcass with both halves in one chamber sums to 1, and one
    // split over two chambers counts 0.5 in each. Only the synthetic carcass rows read this
    // column, so the flag has to be the same in both helpers.
    const QString tail =
        QStringLiteral("oc.codigo_empresa, lp.id_linha_producao, lp.descricao descricao_linha") +
        (synthetic ? QStringLiteral(", 0.5 quantidade_cabeca\n") : QStringLiteral("\n"));
    QStringList branches;
    // The checked halves: one row for each half's last check weighing. A row fills only its own
    // half's weight columns and puts 0 in the other's, which lets carcassRows merge the two halves
    // with plain sums. For hot weights 120 and 118 with half 1 checked at 117, this loop gives
    // 120, 0, 117, 0 (hot 1, hot 2, check 1, check 2).
    for (Half half : {Half::One, Half::Two}) {
        const bool one = half == Half::One;
        branches
            << QStringLiteral("select cpc.id_carcaca_pesagem, cpc.id_registro_abate, ") + head +
                   (one ? QStringLiteral("cp.peso1, 0 peso2, ") : QStringLiteral("0 peso1, cp.peso2, ")) +
                   QStringLiteral("cp.data, ") +
                   (one ? QStringLiteral(
                              "cpc.peso_conferencia peso_conferencia_banda1, 0 peso_conferencia_banda2, ")
                        : QStringLiteral(
                              "0 peso_conferencia_banda1, cpc.peso_conferencia peso_conferencia_banda2, ")) +
                   QStringLiteral("cpc.data_conferencia, ") + tail +
                   QStringLiteral("  from korva_pec.carcaca_pesagem_conferencia cpc,\n") +
                   QString::fromLatin1(kHotTables) + QStringLiteral(",\n") +
                   QString::fromLatin1(kUltimaConferencia) +
                   QStringLiteral(
                       "\n where cpc.id_carcaca_pesagem = cp.id_carcaca_pesagem\n"
                       "   and cpc.id_carcaca_pesagem_conferencia = ultima_conferencia.id_pesagem\n"
                       "   and cpc.banda = ultima_conferencia.banda\n"
                       "   and cpc.banda = %1\n")
                       .arg(one ? 1 : 2) +
                   hotJoins(half, true) + QString::fromLatin1(kFilters);
    }
    // The halves with no check weighing, taken only from carcasses weighed hot in both halves. In
    // the example above, half 2 comes from here as 0, 118, 0, 0, and the carcass then sums to 120,
    // 118, 117, 0. The not exists looks at the same weighing and band as the checked branches, so
    // a half listed there is not listed again here.
    for (Half half : {Half::One, Half::Two}) {
        const bool one = half == Half::One;
        // The "where 1 = 1" is there because hotJoins begins with "and". The check columns are 0
        // for the weights, so sums work without nvl, and null for the date, which max and min pass
        // over.
        branches << QStringLiteral("select cp.id_carcaca_pesagem, r.id_registro_abate, ") + head +
                        (one ? QStringLiteral("cp.peso1, 0 peso2, ")
                             : QStringLiteral("0 peso1, cp.peso2, ")) +
                        QStringLiteral("cp.data, 0 peso_conferencia_banda1, 0 peso_conferencia_banda2, "
                                       "null data_conferencia, ") +
                        tail + QStringLiteral("  from\n") + QString::fromLatin1(kHotTables) +
                        QStringLiteral("\n where 1 = 1\n") + hotJoins(half, false) +
                        QString::fromLatin1(kFilters) +
                        QStringLiteral(
                            "   and cp.peso1 > 0\n"
                            "   and cp.peso2 > 0\n"
                            "   and not exists (select 1 from korva_pec.carcaca_pesagem_conferencia cpc\n"
                            "                    where cpc.id_carcaca_pesagem = cp.id_carcaca_pesagem\n"
                            "                      and cpc.banda = %1)\n")
                            .arg(one ? 1 : 2);
    }
    // Union all keeps every row as it is; a plain union would compare and merge equal rows, which
    // the later sums do not want.
    return branches.join(QStringLiteral(" union all\n"));
}

// Block 5: the carcass rows, one per carcass and chamber.
QString carcassRows(bool synthetic)
{
    // The chamber is part of the group, so a carcass whose halves hang in different chambers gives
    // two rows, each with the weights of the half that lies there. max(t.data_conferencia) takes
    // the later of the two halves' check dates and ignores the null of an unchecked half.
    QString s = QStringLiteral(
        "select t.id_carcaca_pesagem, t.id_registro_abate, t.codigo_camara, t.descricao descricao_camara, "
        "t.lote,\n"
        "       t.sequencia_abate, sum(t.peso1) peso1, sum(t.peso2) peso2, t.data, t.codigo_empresa,\n"
        "       t.id_linha_producao, t.descricao_linha, max(t.data_conferencia) data_conferencia,\n"
        "       sum(t.peso_conferencia_banda1) peso_conferencia_banda1,\n"
        "       sum(t.peso_conferencia_banda2) peso_conferencia_banda2,\n"
        "       sum(t.peso1 + nvl(t.peso2,0)) peso_abate_total,\n"
        "       sum(t.peso_conferencia_banda1) + sum(t.peso_conferencia_banda2) peso_conferencia_total,\n");
    // The synthetic rows carry head counts: conferida is 0, 0.5 or 1 for no, one or two checked
    // halves in the row. The analytic rows carry the loss per half instead, and count a half's hot
    // weight only when that half has a check weight. With 120 and 118 hot and half 1 checked at
    // 117, peso_abate_perc_quebra1 is 120, peso_abate_perc_quebra2 is 0, quebra_banda1 is 3 and
    // quebra_banda2 is 0.
    if (synthetic)
        s += QStringLiteral(
            "       case when sum(t.peso_conferencia_banda1) = 0 and sum(t.peso_conferencia_banda2) = 0 then "
            "0\n"
            "            when sum(t.peso_conferencia_banda1) > 0 and sum(t.peso_conferencia_banda2) > 0 then "
            "1\n"
            "            when (sum(t.peso_conferencia_banda1) > 0 and sum(t.peso_conferencia_banda2) = 0)\n"
            "              or (sum(t.peso_conferencia_banda1) = 0 and sum(t.peso_conferencia_banda2) > 0) "
            "then 0.5\n"
            "       end conferida,\n"
            "       sum(t.quantidade_cabeca) quantidade_cabeca\n");
    else
        s += QStringLiteral(
            "       case when sum(t.peso_conferencia_banda1) > 0 then sum(t.peso1) else 0 end "
            "peso_abate_perc_quebra1,\n"
            "       case when sum(t.peso_conferencia_banda2) > 0 then sum(t.peso2) else 0 end "
            "peso_abate_perc_quebra2,\n"
            "       case when sum(t.peso_conferencia_banda1) = 0 then 0\n"
            "            else sum(t.peso1) - sum(t.peso_conferencia_banda1) end quebra_banda1,\n"
            "       case when sum(t.peso_conferencia_banda2) = 0 then 0\n"
            "            else sum(t.peso2) - sum(t.peso_conferencia_banda2) end quebra_banda2\n");
    // The group by has to name each column that the select above takes without a sum or max; a new
    // plain column belongs in both places.
    s += QStringLiteral("  from (\n") + halfRows(synthetic) +
         QStringLiteral(
             ") t\n group by t.id_carcaca_pesagem, t.id_registro_abate, t.codigo_camara, t.descricao, "
             "t.lote, t.sequencia_abate,\n          t.data, t.codigo_empresa, t.id_linha_producao, "
             "t.descricao_linha\n");
    return s;
}

// Text for the chosen chamber filter: '<Todas>' for 0, otherwise code and description joined by a
// dash. %1 is the alias of the surrounding query and %2 its description column. The fragment ends
// without a comma, so it closes a select list or the next piece has to begin with one.
const char *kFiltroCamara =
    "       decode(:codigo_camara, 0, '<Todas>', %1.codigo_camara || '-' || %1.%2) descricao_filtro_camara\n";

} // namespace

// Works in three levels: carcass rows (z), one row per chamber and line with its sums (x), and the
// losses and percentages on top. The upper level exists because the aliases of x cannot be used in
// the select list that defines them.
QString sqlRelatorioSintetico()
{
    // Carcass rows without a check weight add 0 to the hot weight used for the loss. With one
    // carcass of 240 hot and 234 checked and another of 250 unchecked, the loss is 240 - 234 = 6,
    // or 2.5 per cent, and the 250 shows only in peso_abate_total.
    const QString hotWithCheck =
        QStringLiteral("case when z.peso_conferencia_total <> 0 then z.peso_abate_total else 0 end");
    // sum(sum(...)) over () adds the chamber sums over the whole result, so each chamber row also
    // carries the grand totals: chambers with 40 and 60 head both show 100. A total without check
    // weights gives a loss of 0, and nullif turns a hot total of zero into a null percentage where
    // the division would otherwise raise an error.
    return QStringLiteral(
               "select x.*,\n"
               "       round(x.quantidade_conferida_camara / x.quantidade_cb_abate_camara * 100, 2) "
               "percentual_conferida_camara,\n"
               "       round(x.quantidade_conferida_geral / x.quantidade_cb_abate_geral * 100, 2) "
               "percentual_conferida_geral,\n"
               "       case when x.peso_conferencia_total_camara = 0 then 0\n"
               "            else x.peso_quente_total_camara - x.peso_conferencia_total_camara end "
               "quebra_camara,\n"
               "       case when x.peso_conferencia_total_camara = 0 then 0\n"
               "            else round((x.peso_quente_total_camara - x.peso_conferencia_total_camara) /\n"
               "                       nullif(x.peso_quente_total_camara, 0) * 100, 2) end "
               "percentual_quebra_camara,\n"
               "       case when x.peso_conferencia_total_geral = 0 then 0\n"
               "            else x.peso_quente_total_geral - x.peso_conferencia_total_geral end "
               "quebra_geral,\n"
               "       case when x.peso_conferencia_total_geral = 0 then 0\n"
               "            else round((x.peso_quente_total_geral - x.peso_conferencia_total_geral) /\n"
               "                       nullif(x.peso_quente_total_geral, 0) * 100, 2) end "
               "percentual_quebra_geral,\n"
               "       trim(user) usuario_emissao,\n") +
           QString::fromLatin1(kFiltroCamara).arg(QStringLiteral("x"), QStringLiteral("descricao_camara")) +
           QStringLiteral(
               "  from (\n"
               "select z.codigo_camara, z.descricao_camara,\n"
               "       min(z.data) data_hora_abate_menor_camara, max(z.data) data_hora_abate_maior_camara,\n"
               "       sum(z.quantidade_cabeca) quantidade_cb_abate_camara,\n"
               "       sum(sum(z.quantidade_cabeca)) over () quantidade_cb_abate_geral,\n"
               "       sum(z.peso_abate_total) peso_abate_total_camara,\n"
               "       sum(sum(z.peso_abate_total)) over () peso_abate_total_geral,\n"
               "       min(z.data_conferencia) data_conferencia_menor_camara,\n"
               "       max(z.data_conferencia) data_conferencia_maior_camara,\n"
               "       sum(z.conferida) quantidade_conferida_camara,\n"
               "       sum(sum(z.conferida)) over () quantidade_conferida_geral,\n"
               "       sum(%1) peso_quente_total_camara,\n"
               "       sum(sum(%1)) over () peso_quente_total_geral,\n"
               "       sum(z.peso_conferencia_total) peso_conferencia_total_camara,\n"
               "       sum(sum(z.peso_conferencia_total)) over () peso_conferencia_total_geral,\n"
               "       :data_abate data_abate,\n"
               "       z.id_linha_producao, z.descricao_linha\n"
               "  from (\n")
               .arg(hotWithCheck) +
           carcassRows(true) +
           QStringLiteral(
               ") z\n"
               " group by z.codigo_camara, z.descricao_camara, z.id_linha_producao, z.descricao_linha\n"
               " order by z.codigo_camara\n"
               ") x\n"
               "order by x.codigo_camara");
}

// Keeps one row per carcass and chamber and attaches the chamber and grand totals with window
// sums, so a total can be read from whichever row is current. The percentages are left unrounded,
// unlike those of the synthetic statement.
QString sqlRelatorioAnalitico()
{
    // The hot weight of the checked halves alone: a half without a check weight was already set to
    // 0 in carcassRows. The loss of a row and of the totals is measured against this value.
    const QString h = QStringLiteral("(z.peso_abate_perc_quebra1 + z.peso_abate_perc_quebra2)");
    // A template filled twice below, with the row's full hot weight and with h. For 120 and 118
    // hot with only half 1 checked at 117, the first gives 238 for the _tela totals and the second
    // 120 for the totals behind the loss, which is then 3, or 2.5 per cent.
    const QString hWhenChecked = QStringLiteral("case when z.peso_conferencia_total <> 0 then %1 else 0 end");
    const QString chamber = QStringLiteral("over (partition by z.codigo_camara)");
    // The hot weight appears in several versions here: the _exibicao and _exibic columns hold it
    // for checked and unchecked carcasses alike, the _tela totals for rows with a check weight,
    // and peso_abate_total_camara and peso_abate_total_geral for checked halves alone. Only the
    // last kind enters quebra_camara and quebra_geral, so they must not be exchanged.
    return QStringLiteral(
               "select x.*,\n"
               "       case when x.peso_conferencia_total_camara = 0 then 0\n"
               "            else x.peso_abate_total_camara - x.peso_conferencia_total_camara end "
               "quebra_camara,\n"
               "       case when x.peso_conferencia_total_camara = 0 then 0\n"
               "            else (x.peso_abate_total_camara - x.peso_conferencia_total_camara) /\n"
               "                 nullif(x.peso_abate_total_camara, 0) * 100 end percentual_quebra_camara,\n"
               "       case when x.peso_conferencia_total_geral = 0 then 0\n"
               "            else x.peso_abate_total_geral - x.peso_conferencia_total_geral end "
               "quebra_geral,\n"
               "       case when x.peso_conferencia_total_geral = 0 then 0\n"
               "            else (x.peso_abate_total_geral - x.peso_conferencia_total_geral) /\n"
               "                 nullif(x.peso_abate_total_geral, 0) * 100 end percentual_quebra_geral,\n"
               "       trim(user) usuario_emissao,\n") +
           QString::fromLatin1(kFiltroCamara).arg(QStringLiteral("x"), QStringLiteral("descricao_camara")) +
           QStringLiteral(
               "  from (\n"
               "select z.id_carcaca_pesagem, z.id_registro_abate, z.codigo_camara, z.descricao_camara, "
               "z.lote, z.sequencia_abate,\n"
               "       z.peso1, z.peso2, z.data, z.codigo_empresa, z.data_conferencia, "
               "z.peso_conferencia_banda1,\n"
               "       z.peso_conferencia_banda2, z.peso_conferencia_total,\n"
               "       case when z.peso_conferencia_total = 0 then 0 else z.peso_abate_total end "
               "peso_abate_total,\n"
               "       z.peso_abate_total peso_abate_total_exibicao,\n"
               "       sum(z.peso_abate_total) %1 peso_abt_total_camara_exibicao,\n"
               "       sum(%2) %1 peso_abate_total_camara_tela,\n"
               "       sum(%3) %1 peso_abate_total_camara,\n"
               "       sum(z.peso_conferencia_total) %1 peso_conferencia_total_camara,\n"
               "       sum(%3) over () peso_abate_total_geral,\n"
               "       sum(%2) over () peso_abate_total_geral_tela,\n"
               "       sum(z.peso_abate_total) over () peso_abate_total_geral_exibic,\n"
               "       sum(z.peso_conferencia_total) over () peso_conferencia_total_geral,\n"
               "       case when z.peso_conferencia_total = 0 then 0 else %4 - z.peso_conferencia_total "
               "end quebra,\n"
               "       case when z.peso_conferencia_total = 0 then 0\n"
               "            else (%4 - z.peso_conferencia_total) / nullif(%4, 0) * 100 end "
               "percentual_quebra,\n"
               "       :data_abate data_abate,\n"
               "       z.id_linha_producao, z.descricao_linha, z.quebra_banda1, z.quebra_banda2\n"
               "  from (\n")
               .arg(chamber, hWhenChecked.arg(QStringLiteral("z.peso_abate_total")), hWhenChecked.arg(h), h) +
           carcassRows(false) +
           QStringLiteral(") z\n"
                          " order by z.codigo_camara, z.data_conferencia, z.data\n"
                          ") x\n");
}

// Lists each half with every check weighing it has had. The hot halves are outer joined to the
// check weighings, so a half weighed three times gives three rows and an unchecked half one row
// with null check columns. The hot weight repeats on those rows, which is why the totals are built
// from the case expressions below and not from plain sums.
QString sqlRelatorioAnaliticoTodasPesagens()
{
    // One row per half with a hot weight above zero. That condition also keeps the divisor of the
    // row's loss percentage from being zero.
    QStringList abate;
    for (Half half : {Half::One, Half::Two}) {
        const bool one = half == Half::One;
        abate << QStringLiteral(
                     "select cp.id_carcaca_pesagem, r.id_registro_abate, %1 banda, c.codigo_camara, "
                     "c.descricao, r.data_abate,\n"
                     "       la.sequencia lote, r.sequencia_abate, %2 peso_quente, cp.data, "
                     "oc.codigo_empresa, lp.id_linha_producao,\n"
                     "       lp.descricao descricao_linha\n"
                     "  from\n")
                         .arg(one ? 1 : 2)
                         .arg(one ? QStringLiteral("cp.peso1") : QStringLiteral("cp.peso2")) +
                     QString::fromLatin1(kHotTables) + QStringLiteral("\n where 1 = 1\n") +
                     hotJoins(half, false) + QString::fromLatin1(kFilters) +
                     QStringLiteral("   and %1 > 0\n")
                         .arg(one ? QStringLiteral("cp.peso1") : QStringLiteral("cp.peso2"));
    }
    // The outer join to ultima_conferencia is what keeps the earlier weighings: ultima_pesagem is
    // filled on a half's last weighing and null on those before it. Both halves come from one
    // select here, so the address is chosen by each weighing's own band.
    const QString conferencia =
        QStringLiteral(
            "select cpc.data_conferencia, cpc.peso_conferencia, cpc.banda, cpc.id_registro_abate,\n"
            "       ultima_conferencia.id_pesagem ultima_pesagem\n"
            "  from korva_pec.carcaca_pesagem_conferencia cpc,\n") +
        QString::fromLatin1(kHotTables) + QStringLiteral(",\n") + QString::fromLatin1(kUltimaConferencia) +
        QStringLiteral("\n where cpc.id_carcaca_pesagem = cp.id_carcaca_pesagem\n") +
        hotJoins(std::nullopt, true) +
        QStringLiteral("   and cpc.id_carcaca_pesagem_conferencia = ultima_conferencia.id_pesagem(+)\n") +
        QString::fromLatin1(kFilters);
    // P: the check weight, Q: the hot weight, L: the line is the half's last check weighing.
    const QString p = QStringLiteral("conferencia.peso_conferencia");
    const QString q = QStringLiteral("abate.peso_quente");
    const QString l = QStringLiteral("conferencia.ultima_pesagem is not null");
    // Counts a half's hot weight once, on the row of its last check weighing when that weight is
    // above zero, or on the single row of an unchecked half. For 120 hot checked at 118 and then
    // at 117, the rows give 0 and 120; an unchecked half of 110 gives 110, so the total is 230.
    const QString oneEach =
        QStringLiteral("case when (nvl(%1,0) > 0 and %3) or %1 is null then %2 else 0 end").arg(p, q, l);
    // As above but without the unchecked halves, so that hot and check totals cover the same
    // halves: the example gives 120, and the 110 is left out.
    const QString withLoss = QStringLiteral("case when nvl(%1,0) > 0 and %3 then %2 else 0 end").arg(p, q, l);
    // Only the last weighing enters the check total: 117 in the example, not 118 + 117. The loss
    // in the totals is then 120 - 117 = 3, or 2.5 per cent.
    const QString lastCheck = QStringLiteral("case when %2 then %1 else 0 end").arg(p, l);
    const QString chamber = QStringLiteral("over(partition by (abate.codigo_camara))");
    // The row's own loss is worked out for each weighing above zero, also the earlier ones: 120
    // against 118 gives 2 on the first row and 3 on the last. A case without else leaves null
    // where there is no check weight. The total percentages need no nullif, since a check total
    // above zero comes from at least one row whose hot weight, above zero, is in the divisor.
    return QStringLiteral(
               "select t.*,\n"
               "       case when t.peso_conferencia_total > 0 then t.peso_quente_total_quebra - "
               "t.peso_conferencia_total end peso_quebra_geral,\n"
               "       case when t.peso_conferencia_total > 0 then (t.peso_quente_total_quebra - "
               "t.peso_conferencia_total) / t.peso_quente_total_quebra * 100 end percentual_quebra_geral,\n"
               "       case when t.peso_conferencia_camara > 0 then t.peso_quente_camara_quebra - "
               "t.peso_conferencia_camara end peso_quebra_camara,\n"
               "       case when t.peso_conferencia_camara > 0 then (t.peso_quente_camara_quebra - "
               "t.peso_conferencia_camara) / t.peso_quente_camara_quebra * 100 end percentual_quebra_camara\n"
               "  from (\n"
               "select abate.*,\n"
               "       conferencia.data_conferencia, %1 peso_conferencia,\n"
               "       case when nvl(%1,0) > 0 then %2 - %1 end peso_quebra,\n"
               "       case when nvl(%1,0) > 0 then (%2 - %1) / %2 * 100 end percentual_quebra,\n"
               "       sum(%3) over() peso_quente_total,\n"
               "       sum(%3) %6 peso_quente_camara,\n"
               "       sum(%4) over() peso_quente_total_quebra,\n"
               "       sum(%4) %6 peso_quente_camara_quebra,\n"
               "       sum(%5) over() peso_conferencia_total,\n"
               "       sum(%5) %6 peso_conferencia_camara,\n")
               .arg(p, q, oneEach, withLoss, lastCheck, chamber) +
           QString::fromLatin1(kFiltroCamara).arg(QStringLiteral("abate"), QStringLiteral("descricao")) +
           QStringLiteral("       , trim(user) usuario_emissao\n"
                          "  from (\n") +
           abate.join(QStringLiteral(" union all\n")) + QStringLiteral(") abate,\n       (\n") + conferencia +
           QStringLiteral(") conferencia\n"
                          " where conferencia.id_registro_abate(+) = abate.id_registro_abate\n"
                          "   and conferencia.banda(+) = abate.banda\n"
                          " order by abate.codigo_camara\n"
                          ") t  ");
}

namespace
{

// The trend's sums of the carcasses per slaughter day and pair of half addresses (with byLine, per line as
// well), of the lots that `where` picks (la: lots, oc: orders, r: slaughter records). The halves are the day
// statements' (checked halves, and unchecked halves of carcasses weighed hot in both), read in one pass, a
// carcass at a time: the last check weight of each half comes from the index in one search (KEEP). A half
// counts half a head, and half a checked head when its check weight is above zero, as the day statements
// count each carcass's halves.
QString trendDaySums(const QString &where, bool byLine)
{
    // The five sums of one half, with the band number closing each column name. quente and
    // sem_conferencia split the hot weight between halves with and without a check weight above
    // zero. For 120 and 118 hot with half 1 last checked at 117, half 1 gives 0.5, 0.5, 120, 117,
    // 0 and half 2 gives 0.5, 0, 0, 0, 118. Were half 2's hot weight 0, it would count no head.
    const auto half = [](const char *band) {
        const QString b = QString::fromLatin1(band);
        const QString hot = QStringLiteral("m.peso%1").arg(b);
        const QString check = QStringLiteral("m.conferencia%1").arg(b);
        return QStringLiteral("       sum(case when %2 is not null or (m.peso1 > 0 and m.peso2 > 0)\n"
                              "                then 0.5 else 0 end) cabecas%1,\n"
                              "       sum(case when %2 > 0 then 0.5 else 0 end) conferidas%1,\n"
                              "       sum(case when %2 > 0 then %3 else 0 end) quente%1,\n"
                              "       sum(case when %2 is null then 0 else %2 end) conferencia%1,\n"
                              "       sum(case when %2 > 0 then 0 else %3 end) sem_conferencia%1")
            .arg(b, check, hot);
    };
    // A half without check weighings yields null here, not 0, and the head count above depends on
    // that difference. The highest id marks the last weighing, as in kUltimaConferencia; max only
    // satisfies the aggregate syntax, choosing among rows of equal rank.
    const auto lastCheck = [](const char *band) {
        return QStringLiteral("       (select max(u.peso_conferencia) keep (dense_rank last order by "
                              "u.id_carcaca_pesagem_conferencia)\n"
                              "          from korva_pec.carcaca_pesagem_conferencia u\n"
                              "         where u.id_registro_abate = r.id_registro_abate and u.banda = %1) "
                              "conferencia%1")
            .arg(QString::fromLatin1(band));
    };
    // Used in both the select list and the group by, which have to name the same columns; the
    // inner query adds oc.id_linha_producao under the same condition.
    const QString line = byLine ? QStringLiteral(" m.id_linha_producao,") : QString();
    // `where` must begin with the word where, because the joins after it continue with "and". Half
    // 2's address falls back to the first one inside the inner query, so the grouping already sees
    // the address that counts. Grouping by the pair leaves few rows for the chamber lookup that
    // sqlTendencia makes afterwards.
    return QStringLiteral("select m.data_abate,%1 m.id_endereco1, m.id_endereco2,\n").arg(line) + half("1") +
           QStringLiteral(",\n") + half("2") +
           QStringLiteral("\n"
                          "  from (\n"
                          "select la.data data_abate,%1 cp.peso1, cp.peso2,\n"
                          "       r.id_endereco_almoxarifado id_endereco1,\n"
                          "       case when r.id_endereco_almoxarifado_b is not null\n"
                          "            then r.id_endereco_almoxarifado_b else r.id_endereco_almoxarifado end "
                          "id_endereco2,\n")
               .arg(byLine ? QStringLiteral(" oc.id_linha_producao,") : QString()) +
           lastCheck("1") + QStringLiteral(",\n") + lastCheck("2") +
           QStringLiteral("\n"
                          "  from korva_pec.lote_abate la,\n"
                          "       korva_pec.ordem_compra_gado oc,\n"
                          "       korva_pec.carcaca_pesagem cp,\n"
                          "       korva_pec.registro_abate r\n") +
           where +
           QStringLiteral("   and la.id_ordem_compra_gado = oc.id_ordem_compra_gado\n"
                          "   and cp.id_lote_abate = la.id_lote_abate\n"
                          "   and r.id_carcaca_pesagem = cp.id_carcaca_pesagem\n"
                          // In the lots' order anyway; ordered, the carcasses stay a view of their own
                          // (SQLite), so each last check weight is searched once, not once per use.
                          " order by la.data\n"
                          ") m\n"
                          " group by m.data_abate,%1 m.id_endereco1, m.id_endereco2\n")
               .arg(line);
}

// One chamber: only the sums (or carcasses) with a half there are read further.
QString oneChamber(const QString &address1, const QString &address2)
{
    // Lets a row through when either half lies in the chosen chamber. A null second address
    // matches nothing in the list, and that half then lies at the first address, which is listed.
    // This only narrows what is read: a pair in chambers 3 and 5 passes whole for chamber 3, and
    // the chamber condition at the end of sqlTendencia removes the other half.
    return QStringLiteral(
               "   and (:codigo_camara = 0 or exists (\n"
               "        select 1 from korva_mat.endereco_almoxarifado ea1, korva_mat.camara c1\n"
               "         where ea1.id_endereco_almoxarifado in (%1,\n"
               "                                                %2)\n"
               "           and c1.id_camara = ea1.id_camara and c1.codigo_camara = :codigo_camara))\n")
        .arg(address1, address2);
}

} // namespace

// The sums of one slaughter day, with the line as a column and no line or chamber filter;
// :data_abate is the only parameter. The columns bear the names that sqlTendencia reads from
// korva_pec.quebra_dia_soma, so a change to trendDaySums reaches both.
QString sqlTendenciaSomasDia()
{
    return trendDaySums(QStringLiteral(" where la.data = :data_abate\n"), true);
}

QString sqlTendencia(bool keptSums)
{
    // Per slaughter day and chamber: the synthetic layout's head counts and the last-weighing layout's
    // chamber subtotal (the hot weight of the halves with a check weight, their last check weight, the loss).
    // The carcasses add up per day and pair of addresses first (trendDaySums); only those sums are split into
    // halves and joined to their chambers. With keptSums, the days listed as current in
    // korva_pec.quebra_dia_atual take their sums from korva_pec.quebra_dia_soma, the others from the
    // carcasses, in the one statement: the same sums either way.
    const QString carcasses =
        QStringLiteral(" where la.data between :data_inicial and :data_final\n"
                       "   and oc.id_linha_producao = :id_linha_producao\n") +
        (keptSums ? QStringLiteral("   and not exists (select 1 from korva_pec.quebra_dia_atual a1\n"
                                   "                    where a1.data = la.data)\n")
                  : QString()) +
        oneChamber(QStringLiteral("r.id_endereco_almoxarifado"),
                   QStringLiteral("r.id_endereco_almoxarifado_b"));
    // The line is fixed by the filter above, so the sums need no line column here.
    QString p = trendDaySums(carcasses, false);
    // The days of the two sources must not overlap: this branch reads the days listed in
    // quebra_dia_atual, and the not exists in `carcasses` leaves out those same days. If the two
    // conditions drifted apart, a day would be counted twice or not at all.
    if (keptSums) {
        QStringList columns;
        // The order has to follow the sums in trendDaySums, since union all pairs columns by
        // position and would add weights to head counts without an error.
        for (const char *c : {"cabecas", "conferidas", "quente", "conferencia", "sem_conferencia"})
            columns << QStringLiteral("s.%1").arg(QString::fromLatin1(c));
        // The separator carries the band number, so the join gives "s.cabecas1, s.conferidas1,
        // ..." and the last name gets its 1 from the piece added at the end.
        const QString half1 = columns.join(QStringLiteral("1, ")) + QStringLiteral("1");
        const QString half2 = columns.join(QStringLiteral("2, ")) + QStringLiteral("2");
        // This branch stands first in the union, so its column names become those of p; they have
        // to match the names that ofBand builds.
        p = QStringLiteral("select s.data_abate, s.id_endereco1, s.id_endereco2,\n"
                           "       %1,\n"
                           "       %2\n"
                           "  from korva_pec.quebra_dia_atual a, korva_pec.quebra_dia_soma s\n"
                           " where a.data between :data_inicial and :data_final\n"
                           "   and s.data_abate = a.data\n"
                           "   and s.id_linha_producao = :id_linha_producao\n")
                .arg(half1, half2) +
            oneChamber(QStringLiteral("s.id_endereco1"), QStringLiteral("s.id_endereco2")) +
            QStringLiteral(" union all\n") + p;
    }
    // Picks the half's column for the band of the row: for "quente" it writes case b.banda when 1
    // then p.quente1 else p.quente2 end quente. The prefix must therefore exist in p with both
    // endings.
    const auto ofBand = [](const char *column) {
        const QString c = QString::fromLatin1(column);
        return QStringLiteral("       case b.banda when 1 then p.%1 else p.%2 end %3")
            .arg(c + QLatin1Char('1'), c + QLatin1Char('2'), c);
    };
    // The two-row table b turns each sum row into one row per half, and halves that count no head
    // are dropped. Only then are address and chamber joined and the halves added up per day and
    // chamber. The percentage comes from the summed weights, not from an average of carcasses:
    // 12000 hot and 11700 checked give 300 and 2.5. The line is joined at the end by its
    // parameter, because p does not carry it.
    return QStringLiteral(
               "select y.data_abate, y.codigo_camara, y.descricao_camara,\n"
               "       y.quantidade_cb_abate_camara, y.quantidade_conferida_camara,\n"
               "       y.peso_abate_total_camara,\n"
               // A day without checks has no check weight, loss or per cent: null, not 0.
               "       nullif(y.peso_conferencia_total_camara, 0) peso_conferencia_total_camara,\n"
               "       case when y.peso_conferencia_total_camara = 0 then null\n"
               "            else y.peso_abate_total_camara - y.peso_conferencia_total_camara end "
               "quebra_camara,\n"
               "       case when y.peso_conferencia_total_camara = 0 then null\n"
               "            else (y.peso_abate_total_camara - y.peso_conferencia_total_camara) /\n"
               "                 nullif(y.peso_abate_total_camara, 0) * 100 end percentual_quebra_camara,\n"
               "       y.peso_quente_sem_conferencia,\n"
               "       lp.id_linha_producao, lp.descricao descricao_linha,\n"
               "       trim(user) usuario_emissao,\n") +
           QString::fromLatin1(kFiltroCamara).arg(QStringLiteral("y"), QStringLiteral("descricao_camara")) +
           QStringLiteral("  from (\n"
                          "select g.data_abate, c.codigo_camara, max(c.descricao) descricao_camara,\n"
                          "       sum(g.cabecas) quantidade_cb_abate_camara,\n"
                          "       sum(g.conferidas) quantidade_conferida_camara,\n"
                          "       sum(g.quente) peso_abate_total_camara,\n"
                          "       sum(g.conferencia) peso_conferencia_total_camara,\n"
                          "       sum(g.sem_conferencia) peso_quente_sem_conferencia\n"
                          "  from (\n"
                          "select p.data_abate,\n") +
           ofBand("id_endereco") + QStringLiteral(",\n") + ofBand("cabecas") + QStringLiteral(",\n") +
           ofBand("conferidas") + QStringLiteral(",\n") + ofBand("quente") + QStringLiteral(",\n") +
           ofBand("conferencia") + QStringLiteral(",\n") + ofBand("sem_conferencia") +
           QStringLiteral("\n"
                          "  from (\n") +
           p +
           QStringLiteral(") p,\n"
                          "       (select 1 banda from dual union all select 2 banda from dual) b\n"
                          " where case b.banda when 1 then p.cabecas1 else p.cabecas2 end > 0\n"
                          ") g,\n"
                          "       korva_mat.endereco_almoxarifado ea,\n"
                          "       korva_mat.camara c\n"
                          " where g.id_endereco = ea.id_endereco_almoxarifado (+)\n"
                          "   and ea.id_camara = c.id_camara (+)\n"
                          "   and c.codigo_camara is not null\n"
                          "   and (:codigo_camara = 0 or c.codigo_camara = :codigo_camara)\n"
                          " group by g.data_abate, c.codigo_camara\n"
                          ") y,\n"
                          "       korva_pcp.linha_producao lp\n"
                          " where lp.id_linha_producao = :id_linha_producao\n"
                          "order by y.codigo_camara, y.data_abate");
}

// Upper-case names of the first nine columns that sqlTendencia selects, in the same order. They
// have to follow its aliases when one is renamed; the unchecked hot weight, line, user and filter
// columns are not among them.
QStringList trendFileColumns()
{
    return {QStringLiteral("DATA_ABATE"),
            QStringLiteral("CODIGO_CAMARA"),
            QStringLiteral("DESCRICAO_CAMARA"),
            QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA"),
            QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA"),
            QStringLiteral("PESO_ABATE_TOTAL_CAMARA"),
            QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA"),
            QStringLiteral("QUEBRA_CAMARA"),
            QStringLiteral("PERCENTUAL_QUEBRA_CAMARA")};
}

// Gives the active lines of tipo_processo 'M' that the logged-on database user is assigned to, in
// companies for which PERMISSAO_EMPRESA returns 1. USER comes from the session, so the same text
// gives different lists for different logins and needs no parameters.
QString sqlLinha()
{
    return QStringLiteral(
        "select * from(\n"
        "select l.id_linha_producao, l.codigo_empresa, l.descricao descricao, l.codigo_fabrica,\n"
        "       l.codigo_almoxarifado_producao, l.id_endereco_almoxarifado\n"
        "  from korva_pcp.linha_producao l, korva_fis.empresa e, korva_pcp.usuario_linha_producao u\n"
        " where l.codigo_empresa = e.codigo_empresa\n"
        "   and L.ATIVA=1\n"
        "   and KORVA.PERMISSAO_EMPRESA( e.codigo_empresa) = 1\n"
        "   and l.tipo_processo = 'M'\n"
        "   and l.Id_Linha_Producao = u.Id_Linha_Producao\n"
        "   and u.usuario = TRIM(USER)\n"
        ")order by descricao");
}

// The quoted aliases keep their capitals, accents and spaces, so a reader of the result has to use
// exactly these column names. The join to the addresses leaves out chambers that have none.
QString sqlPesquisaCamara()
{
    return QStringLiteral("/*PRG# 0000*/ SELECT C.CODIGO_CAMARA \"Código\", C.DESCRICAO \"Descrição\", "
                          "c.numero_camara \"Número Câmara\"\n"
                          "  FROM KORVA_MAT.CAMARA C, KORVA_MAT.ENDERECO_ALMOXARIFADO E\n"
                          " WHERE C.ID_CAMARA = E.ID_CAMARA");
}

} // namespace report
