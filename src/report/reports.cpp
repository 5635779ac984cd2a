/*
 * Runs the report statements and ties each to its printed layout. The constructor chains query,
 * pipeline and report once; open() then fills the parameters of the requested layout, opens its
 * query and returns the query with its report, or nothing when there are no rows. The trend also
 * reads a stretch of earlier days and loads both into a TrendModel, which its layout and the
 * SITUACAO file column read. While printing, the beforePrint handlers load the logo and colour the
 * weights from the query's current row, so the cursor must stand on the line being printed.
 */
#include "report/reports.h"

#include "config/deploymentsettings.h"
#include "data/U_FuncoesBanco.h"
#include "db/database.h"
#include "db/field.h"
#include "db/query.h"
#include "report/U_RPesagemConferenciaCarcaca_Layouts.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "report/trendmodel.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"
#include "text/dateformat.h"

#include <QScopeGuard>

#include <tuple>

namespace report
{

namespace
{

// The query is only prepared here; it stays closed until a caller sets its parameters and opens
// it.
db::Query *reportQuery(QObject *owner, const QString &name, const QString &sql)
{
    auto *q = new db::Query(QStringLiteral("Data_Base"), owner);
    q->setObjectName(name);
    q->setSql(sql);
    return q;
}

// Reads a field of the query's current row as a number; null (or no such row) reads as 0.
double numberOf(db::Query *q, const QString &field)
{
    if (!q || !q->isActive() || q->isEmpty()) return 0;
    db::Field *f = q->findField(field);
    // A column the statement does not return reads as 0 too, so a misspelt name shows up as a
    // wrong colour and not as an error.
    if (!f) return 0;
    const QVariant v = q->currentValue(f->index());
    return v.isNull() ? 0 : v.toDouble();
}

// Whether the database keeps the trend's per-day sums (both tables; a schema without them, an older embedded
// file or a plant's own database, is read carcass by carcass). Looked up in the catalogue, not by a statement
// that may fail: a failed statement spoils the open transaction on some servers.
bool keepsTrendSums(const QString &databaseName)
{
    db::Database *d = db::Database::find(databaseName);
    // An unknown database counts as one without the sums, which selects the statement that does
    // not need them.
    if (!d) return false;
    int found = 0;
    for (const QString &t : d->connection().tables())
        if (t.compare(QLatin1String("korva_pec.quebra_dia_soma"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("korva_pec.quebra_dia_atual"), Qt::CaseInsensitive) == 0)
            ++found;
    // One table alone counts 1 and is not enough, because the statement with kept sums needs both.
    return found == 2;
}

void setColor(rw::Report *report, const QStringList &names, const QColor &color)
{
    // Names the layout does not have are skipped silently.
    for (const QString &n : names)
        if (rw::Component *c = report->findComponent(n)) c->font.color = color;
}

} // namespace

// The order matters: the pipelines take the queries' pointers and the reports take the pipelines',
// so each must exist before the next step.
Reports::Reports(QObject *owner) : QObject(owner), trend_(std::make_unique<TrendModel>())
{
    setObjectName(QStringLiteral("Relatorios"));
    Q_Linha = reportQuery(this, QStringLiteral("Q_Linha"), sqlLinha());
    Q_RelatorioSintetico = reportQuery(this, QStringLiteral("Q_RelatorioSintetico"), sqlRelatorioSintetico());
    Q_RelatorioAnalitico = reportQuery(this, QStringLiteral("Q_RelatorioAnalitico"), sqlRelatorioAnalitico());
    Q_RelatorioAnaliticoTodasPesagens = reportQuery(this, QStringLiteral("Q_RelatorioAnaliticoTodasPesagens"),
                                                    sqlRelatorioAnaliticoTodasPesagens());
    Q_Tendencia = reportQuery(this, QStringLiteral("Q_Tendencia"), sqlTendencia());
    Q_TendenciaHistorico = reportQuery(this, QStringLiteral("Q_TendenciaHistorico"), sqlTendencia());
    // openDay appends an order line to these two statements at each run. It starts again from the
    // texts kept here; otherwise a second run would carry two "order by" clauses.
    sqlBaseAnalitico = Q_RelatorioAnalitico->sqlText();
    sqlBaseAnaliticoPesagens = Q_RelatorioAnaliticoTodasPesagens->sqlText();
    DBPipeline_RelatorioSintetico = std::make_unique<rw::QueryDataSource>(Q_RelatorioSintetico);
    DBPipeline_RelatorioAnalitico = std::make_unique<rw::QueryDataSource>(Q_RelatorioAnalitico);
    DBPipeline_RelatorioAnalitico1 = std::make_unique<rw::QueryDataSource>(Q_RelatorioAnaliticoTodasPesagens);
    DBPipeline_Tendencia = std::make_unique<rw::QueryDataSource>(Q_Tendencia);
    DBPipeline_TendenciaHistorico = std::make_unique<rw::QueryDataSource>(Q_TendenciaHistorico);

    // Each report: its layout over its pipeline, its logo handler and the colour handler of its lines.
    const auto makeReport = [this](const QString &name, void (*build)(rw::Report &), rw::DataSource *pipeline,
                                   void (Reports::*logo)(), void (Reports::*colours)()) {
        auto *r = new rw::Report(this);
        r->setObjectName(name);
        build(*r);
        r->setDataSource(pipeline);
        r->beforePrint = [this, logo] { (this->*logo)(); };
        r->detail()->beforePrint = [this, colours] { (this->*colours)(); };
        return r;
    };
    ppRelatorioSintetico = makeReport(
        QStringLiteral("ppRelatorioSintetico"), buildRelatorioSintetico, DBPipeline_RelatorioSintetico.get(),
        &Reports::ppRelatorioSinteticoBeforePrint, &Reports::ppDetailBand2BeforePrint);
    ppRelatorioSintetico->summary()->beforePrint = [this] { ppSummaryBand1BeforePrint(); };
    ppRelatorioAnalitico = makeReport(
        QStringLiteral("ppRelatorioAnalitico"), buildRelatorioAnalitico, DBPipeline_RelatorioAnalitico.get(),
        &Reports::ppRelatorioAnaliticoBeforePrint, &Reports::ppDetailBand1BeforePrint);
    ppRelatorioAnaliticoTodasPesagens = makeReport(
        QStringLiteral("ppRelatorioAnaliticoTodasPesagens"), buildRelatorioAnaliticoTodasPesagens,
        DBPipeline_RelatorioAnalitico1.get(), &Reports::ppRelatorioAnaliticoTodasPesagensBeforePrint,
        &Reports::ppDetailBand3BeforePrint);

    // The settings are read once, here; a later change reaches the trend only through a new
    // Reports object. They are in the model before the layout is built over it.
    const auto [minPercent, maxPercent] = config::DeploymentSettings::trendLossBand();
    trend_->target = TrendTarget{minPercent, maxPercent};
    const auto [sideRun, trendRun] = config::DeploymentSettings::trendRunLengths();
    trend_->rules = TrendRules{sideRun, trendRun};
    trend_->baseline.days = config::DeploymentSettings::trendBaselineDays();
    std::tie(trend_->baseline.from, trend_->baseline.to) = config::DeploymentSettings::trendBaselinePeriod();
    trend_->pricePerKg = config::DeploymentSettings::trendPricePerKg();
    ppRelatorioTendencia = new rw::Report(this);
    ppRelatorioTendencia->setObjectName(QStringLiteral("ppRelatorioTendencia"));
    buildRelatorioTendencia(*ppRelatorioTendencia, *trend_);
    ppRelatorioTendencia->setDataSource(DBPipeline_Tendencia.get());
    // The layout's own start (the chart) after the logo.
    const auto drawChart = ppRelatorioTendencia->beforePrint;
    ppRelatorioTendencia->beforePrint = [this, drawChart] {
        loadLogo(static_cast<rw::Image *>(ppRelatorioTendencia->findComponent(QStringLiteral("ppImage3"))));
        drawChart();
    };
}

Reports::~Reports()
{
    // The reports read the pipelines and the trend's model; they go first.
    delete ppRelatorioSintetico;
    delete ppRelatorioAnalitico;
    delete ppRelatorioAnaliticoTodasPesagens;
    delete ppRelatorioTendencia;
}

std::optional<Opened> Reports::open(const Parameters &p, const std::function<bool()> &whileReading)
{
    // A report's statements see one state of the database (on a server): a writer committing between them
    // cannot make its figures disagree.
    db::Snapshot snapshot(QStringLiteral("Data_Base"));
    // Must come after the snapshot is opened, so that the trend's range and its earlier days are
    // read from the same state.
    std::optional<Opened> opened = p.isTrend() ? openTrend(p, whileReading) : openDay(p);
    // An empty result is committed like any other; an exception from a statement skips this line.
    snapshot.commit();
    return opened;
}

// Opens the query of one slaughter day. The two analytic layouts get their statement rebuilt with
// the requested order, while the synthetic one keeps its text and is only closed to take new
// parameters.
std::optional<Opened> Reports::openDay(const Parameters &p)
{
    Opened o;
    switch (p.layout) {
    case kSynthetic:
        o = {Q_RelatorioSintetico, ppRelatorioSintetico};
        o.query->close();
        break;
    case kLastWeighing:
        o = {Q_RelatorioAnalitico, ppRelatorioAnalitico};
        o.query->close();
        o.query->setSql(sqlBaseAnalitico);
        // Chamber comes first in both orders, so the lines of one chamber stay together. Order 0
        // then follows the slaughter sequence and uses the check time only within equal sequences;
        // order 1 follows the check time.
        o.query->addSql(
            p.order == 0 ? QStringLiteral(" order by x.codigo_camara, x.sequencia_abate, x.data_conferencia ")
                         : QStringLiteral(" order by x.codigo_camara, x.data_conferencia, x.data"));
        break;
    case kAllWeighings:
        o = {Q_RelatorioAnaliticoTodasPesagens, ppRelatorioAnaliticoTodasPesagens};
        o.query->close();
        o.query->setSql(sqlBaseAnaliticoPesagens);
        // Here a carcass can have several lines, so order 0 also sorts by half (banda) before the
        // check time, keeping the weighings of one half next to each other.
        o.query->addSql(p.order == 0
                            ? QStringLiteral(" order by t.codigo_camara, t.sequencia_abate, t.banda, "
                                             "t.data_conferencia ")
                            : QStringLiteral(" order by t.codigo_camara, t.data_conferencia, t.data "));
        break;
    default:
        // The trend never comes this way, as open() sends it to openTrend; this catches a layout
        // number that was not checked beforehand.
        throw std::invalid_argument("no day layout " + std::to_string(p.layout));
    }
    // The three day statements use the same parameter names, so one block serves them all. A
    // chamber of 0 means all chambers.
    o.query->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(p.line);
    o.query->paramByName(QStringLiteral("data_abate")).setAsDate(p.date);
    o.query->paramByName(QStringLiteral("codigo_camara")).setAsFloat(p.camara);
    o.query->open();
    // The query stays open when it has no rows; the next run of the same layout closes it.
    if (o.query->isEmpty()) return std::nullopt;
    return o;
}

// Reads the range first, then the earlier days it is compared with, and finally hands both to the
// model. Both queries are closed at the start, so nothing from the previous run can be taken for
// this one's.
std::optional<Opened> Reports::openTrend(const Parameters &p, const std::function<bool()> &whileReading)
{
    Q_Tendencia->close();
    Q_TendenciaHistorico->close();
    // Looked up at each run, so tables added or dropped while the program is open are taken into
    // account.
    const QString sql = sqlTendencia(keepsTrendSums(QStringLiteral("Data_Base")));
    // Both queries always receive the same statement, so comparing one is enough. The text is set
    // again only when the choice of tables has changed.
    if (Q_Tendencia->sqlText() != sql) {
        Q_Tendencia->setSql(sql);
        Q_TendenciaHistorico->setSql(sql);
    }
    Q_Tendencia->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(p.line);
    Q_Tendencia->paramByName(QStringLiteral("data_inicial")).setAsDate(p.from);
    Q_Tendencia->paramByName(QStringLiteral("data_final")).setAsDate(p.to);
    Q_Tendencia->paramByName(QStringLiteral("codigo_camara")).setAsFloat(p.camara);
    if (whileReading) Q_Tendencia->setWhileRunning(whileReading);
    // Clears the callback on every way out, an exception from open() included. It belongs to the
    // caller and may refer to things that no longer exist at the next run.
    const auto done = qScopeGuard([this] { Q_Tendencia->setWhileRunning({}); });
    Q_Tendencia->open();
    // The days before the range: only with rows in it.
    Q_TendenciaHistorico->close();
    // Without rows in the range there is nothing to compare, so the second read is spared and the
    // history query stays closed.
    if (!Q_Tendencia->isEmpty()) {
        // The model works out the earlier days from its baseline settings and the range asked for.
        // Line and chamber stay those of the range, so like is compared with like.
        const auto [first, last] = trend_->historyRange(p.from, p.to);
        Q_TendenciaHistorico->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(p.line);
        Q_TendenciaHistorico->paramByName(QStringLiteral("data_inicial")).setAsDate(first);
        Q_TendenciaHistorico->paramByName(QStringLiteral("data_final")).setAsDate(last);
        Q_TendenciaHistorico->paramByName(QStringLiteral("codigo_camara")).setAsFloat(p.camara);
        if (whileReading) Q_TendenciaHistorico->setWhileRunning(whileReading);
        // A guard of its own, since the history query holds its own copy of the callback setting.
        const auto doneHistory = qScopeGuard([this] { Q_TendenciaHistorico->setWhileRunning({}); });
        Q_TendenciaHistorico->open();
    }
    // What the layout prints beside the rows: the range, the target band and the filters.
    rw::Report &r = *ppRelatorioTendencia;
    // Set at each run, because the report object is kept between runs and would otherwise print
    // the previous range and filters.
    r.variables[QStringLiteral("DATA_INICIAL")] = text::wallClock(p.from);
    r.variables[QStringLiteral("DATA_FINAL")] = text::wallClock(p.to);
    r.variables[QStringLiteral("META_MINIMA")] = trend_->target.minPercent;
    r.variables[QStringLiteral("META_MAXIMA")] = trend_->target.maxPercent;
    r.variables[QStringLiteral("ID_LINHA_PRODUCAO")] = p.line;
    r.variables[QStringLiteral("CODIGO_CAMARA")] = p.camara;
    // A history query that was not opened is passed as null, not as an empty source. The load
    // comes before the test for rows, so after an empty range the model is not left holding the
    // days of an earlier run.
    trend_->load(*DBPipeline_Tendencia, p.from, p.to,
                 Q_TendenciaHistorico->isActive() ? DBPipeline_TendenciaHistorico.get() : nullptr);
    if (Q_Tendencia->isEmpty()) return std::nullopt;
    return Opened{Q_Tendencia, ppRelatorioTendencia};
}

// Describes the files' columns. A day layout takes the default shape; the trend names its columns,
// fixes the loss percentage to 2 decimals and adds a computed one.
rowfiles::FileShape Reports::fileShape(const Parameters &p) const
{
    if (!p.isTrend()) return {};
    rowfiles::FileShape shape(trendFileColumns());
    shape.decimals[QStringLiteral("PERCENTUAL_QUEBRA_CAMARA")] = 2;
    const TrendModel *model = trend_.get();
    // The record number indexes the model's days, so the file must be written from the rows of the
    // latest openTrend, in their order. The function keeps a plain pointer to the model: the shape
    // must not be used after this object is gone.
    shape.computed.push_back({QStringLiteral("SITUACAO"), [model](int record) -> QVariant {
                                  if (record < 0 || record >= static_cast<int>(model->days.size())) return {};
                                  const QString status = model->days[record].status();
                                  // A day without a status gives a null value instead of an empty
                                  // text.
                                  return status.isEmpty() ? QVariant() : QVariant(status);
                              }});
    return shape;
}

// Matches by address, so a report not created here gives null, which the caller has to expect.
db::Query *Reports::queryOf(const rw::Report *report) const
{
    if (report == ppRelatorioSintetico) return Q_RelatorioSintetico;
    if (report == ppRelatorioAnalitico) return Q_RelatorioAnalitico;
    if (report == ppRelatorioAnaliticoTodasPesagens) return Q_RelatorioAnaliticoTodasPesagens;
    if (report == ppRelatorioTendencia) return Q_Tendencia;
    return nullptr;
}

// Reads the line list afresh and picks the line of the current company, or the list's first line
// when none matches. An empty list gives 0, the value that stands for no line chosen.
double Reports::defaultLine()
{
    Q_Linha->close();
    Q_Linha->open();
    const QVariant empresa = EmpresaAtual();
    Q_Linha->first();
    // A failed search need not leave the cursor on a useful row, so it is put back on the first
    // one.
    if (!Q_Linha->locate(QStringLiteral("codigo_empresa"), {empresa})) Q_Linha->first();
    return Q_Linha->isEmpty() ? 0.0 : Q_Linha->fieldByName(QStringLiteral("id_linha_producao")).asFloat();
}

bool Reports::isUserLine(double line)
{
    // A list already open is reused, so lines added since are not seen until defaultLine() reads
    // it again. The search also moves the list's cursor.
    if (!Q_Linha->isActive()) Q_Linha->open();
    return Q_Linha->locate(QStringLiteral("id_linha_producao"), {line});
}

QVariant Reports::chamberDescription(double codigo)
{
    return BuscaValor(QStringLiteral("KORVA_MAT.CAMARA"), QStringLiteral("DESCRICAO"),
                      QStringLiteral("CODIGO_CAMARA"), QString(), codigo);
}

void Reports::loadLogo(rw::Image *image)
{
    // The tag marks a logo already tried: 0 not yet, 1 done. A hidden image keeps 0 and is loaded
    // if it is visible at a later print. Null covers a layout without that component.
    if (!image || !image->visible || image->tag != 0) return;
    // Set before the attempt, so a logo that fails to load is not asked for again at each print.
    image->tag = 1;
    try {
        image->picture = LogotipoEmpresa();
    } catch (...) {
        // No logo, no message: the report prints with an empty logo box.
    }
}

void Reports::ppRelatorioSinteticoBeforePrint()
{
    loadLogo(static_cast<rw::Image *>(ppRelatorioSintetico->findComponent(QStringLiteral("ppImage2"))));
}
void Reports::ppRelatorioAnaliticoBeforePrint()
{
    loadLogo(static_cast<rw::Image *>(ppRelatorioAnalitico->findComponent(QStringLiteral("ppImage1"))));
}
void Reports::ppRelatorioAnaliticoTodasPesagensBeforePrint()
{
    loadLogo(static_cast<rw::Image *>(
        ppRelatorioAnaliticoTodasPesagens->findComponent(QStringLiteral("ppImage3"))));
}

// Components keep their colour from line to line, so green is set first each time and red only
// over a negative chamber loss. A null loss reads as 0 and stays green.
void Reports::ppDetailBand2BeforePrint()
{
    const QStringList fields = {
        QStringLiteral("lblPeso_QuenteSintetico"), QStringLiteral("lblPeso_FrioSintetico"),
        QStringLiteral("lblPeso_QuebraSintetico"), QStringLiteral("lblPeso_PercentualQuebraSintetico")};
    setColor(ppRelatorioSintetico, fields, checkGreen());
    if (numberOf(Q_RelatorioSintetico, QStringLiteral("QUEBRA_CAMARA")) < 0)
        setColor(ppRelatorioSintetico, fields, red());
}

// Same rule for the grand total. QUEBRA_GERAL is read from the row the cursor stands on when the
// summary prints, so the statement has to carry the total on that row.
void Reports::ppSummaryBand1BeforePrint()
{
    const QStringList fields = {QStringLiteral("lblPeso_QuenteSinteticoTotal"),
                                QStringLiteral("lblPeso_FrioSinteticoTotal"),
                                QStringLiteral("lblPeso_QuebraSinteticoTotal"),
                                QStringLiteral("lblPeso_PercentualQuebraSinteticoTotal")};
    setColor(ppRelatorioSintetico, fields, checkGreen());
    if (numberOf(Q_RelatorioSintetico, QStringLiteral("QUEBRA_GERAL")) < 0)
        setColor(ppRelatorioSintetico, fields, red());
}

// Colours in layers, later ones over earlier: all black, then the whole line by its total loss if
// both halves were weighed, then each weighed half by its own weights. With PESO1 120 against 118
// and PESO2 115 against 116, half 1 is green and half 2 red, while the totals follow the sign of
// QUEBRA.
void Reports::ppDetailBand1BeforePrint()
{
    db::Query *q = Q_RelatorioAnalitico;
    const QStringList half1 = {QStringLiteral("lblPesoAnalitico_banda1Frio"),
                               QStringLiteral("lblPesoAnalitico_banda1Quente")};
    const QStringList half2 = {QStringLiteral("lblPesoAnalitico_banda2Frio"),
                               QStringLiteral("lblPesoAnalitico_banda2Quente")};
    const QStringList line = half1 + half2 +
                             QStringList{QStringLiteral("lblPesoAnalitico_TotalQuente"),
                                         QStringLiteral("lblPesoAnalitico_TotalFrio"),
                                         QStringLiteral("lblPesoAnalitico_PesoQuebraFrio"),
                                         QStringLiteral("lblPesoAnalitico_PesoPercentualQuebraFrio")};
    const double b1 = numberOf(q, QStringLiteral("PESO_CONFERENCIA_BANDA1"));
    const double b2 = numberOf(q, QStringLiteral("PESO_CONFERENCIA_BANDA2"));
    setColor(ppRelatorioAnalitico, line, black());
    if (b1 > 0 && b2 > 0)
        setColor(ppRelatorioAnalitico, line,
                 numberOf(q, QStringLiteral("QUEBRA")) < 0 ? red() : checkGreen());
    // With only one half weighed, that half gets its colour here and the other half and the totals
    // stay black.
    if (b1 > 0)
        setColor(ppRelatorioAnalitico, half1,
                 numberOf(q, QStringLiteral("PESO1")) < b1 ? red() : checkGreen());
    if (b2 > 0)
        setColor(ppRelatorioAnalitico, half2,
                 numberOf(q, QStringLiteral("PESO2")) < b2 ? red() : checkGreen());
}

void Reports::ppDetailBand3BeforePrint()
{
    db::Query *q = Q_RelatorioAnaliticoTodasPesagens;
    const QStringList fields = {
        QStringLiteral("pplbl_pesoquente"), QStringLiteral("pplbl_pesoconferencia_pesagens"),
        QStringLiteral("pplbl_pesoquebra_pesagens"), QStringLiteral("pplbl_percentualquebra_pesagens")};
    setColor(ppRelatorioAnaliticoTodasPesagens, fields, black());
    // Equal weights count as green: 120.0 against 120.0 is green, 119.5 against 120.0 red. Null
    // weights read as 0, so a line without either is green too.
    setColor(ppRelatorioAnaliticoTodasPesagens, fields,
             numberOf(q, QStringLiteral("PESO_QUENTE")) >= numberOf(q, QStringLiteral("PESO_CONFERENCIA"))
                 ? checkGreen()
                 : red());
}

} // namespace report
