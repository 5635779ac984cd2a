#pragma once

// The carcass weighing check report without any window: its statements, its layouts with their handlers, and
// the one way into them from parameters. The form, the run without windows (korva-host, the C exports) and
// the export dialog all open a report here.

#include "report/parameters.h"
#include "rowfiles/rowfiles.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace db
{
class Query;
}
namespace rw
{
class Image;
class QueryDataSource;
class Report;
} // namespace rw

namespace report
{

class TrendModel;

// A report opened: its statement's rows and the report that prints them.
struct Opened {
    db::Query *query = nullptr;
    rw::Report *report = nullptr;
};

class Reports : public QObject
{
    Q_OBJECT
public:
    explicit Reports(QObject *owner = nullptr);
    ~Reports() override;

    // The user's production lines (the form's line list).
    db::Query *Q_Linha;
    db::Query *Q_RelatorioSintetico;
    db::Query *Q_RelatorioAnalitico;
    db::Query *Q_RelatorioAnaliticoTodasPesagens;
    db::Query *Q_Tendencia;
    // The trend's statement over the days before its range: the baselines of the control limits, the runs
    // going on when the range starts and the period before it.
    db::Query *Q_TendenciaHistorico;
    rw::Report *ppRelatorioSintetico;
    rw::Report *ppRelatorioAnalitico;
    rw::Report *ppRelatorioAnaliticoTodasPesagens;
    rw::Report *ppRelatorioTendencia;
    // The analytic statements without their order line, which each run adds.
    QString sqlBaseAnalitico, sqlBaseAnaliticoPesagens;

    // Opens the layout's statement with the parameters and returns it with its report; no value when it
    // has no rows (the statement stays open, empty). Throws db::DbError when the statement fails. The trend
    // calls `whileReading` as it reads: false stops the reading (a db::DbError).
    std::optional<Opened> open(const Parameters &p, const std::function<bool()> &whileReading = {});
    // The statement behind one of these reports; null for another.
    db::Query *queryOf(const rw::Report *report) const;

    // The line a report runs on when none is chosen: the current company's line, else the user's first; 0
    // when the user has none. Reopens the line list.
    double defaultLine();
    // Whether the line is one of the user's (the line list is open).
    bool isUserLine(double line);
    // The chamber's description; null when there is no such chamber.
    static QVariant chamberDescription(double codigo);

    // The trend's days and summaries, computed when its statement opens.
    const TrendModel &trend() const { return *trend_; }
    // What the report's workbook and CSV take of its statement: every column of a day layout; the trend's
    // figures with its per cents as printed and each day's status ("SITUACAO") from its model.
    rowfiles::FileShape fileShape(const Parameters &p) const;

    // Report handlers: the logo at the start of a print, the colours of the weight fields per line.
    void ppRelatorioSinteticoBeforePrint();
    void ppRelatorioAnaliticoBeforePrint();
    void ppRelatorioAnaliticoTodasPesagensBeforePrint();
    void ppDetailBand2BeforePrint();
    void ppSummaryBand1BeforePrint();
    void ppDetailBand1BeforePrint();
    void ppDetailBand3BeforePrint();

private:
    void loadLogo(rw::Image *image);
    std::optional<Opened> openDay(const Parameters &p);
    std::optional<Opened> openTrend(const Parameters &p, const std::function<bool()> &whileReading);

    std::unique_ptr<rw::QueryDataSource> DBPipeline_RelatorioSintetico;
    std::unique_ptr<rw::QueryDataSource> DBPipeline_RelatorioAnalitico;
    std::unique_ptr<rw::QueryDataSource> DBPipeline_RelatorioAnalitico1;
    std::unique_ptr<rw::QueryDataSource> DBPipeline_Tendencia;
    std::unique_ptr<rw::QueryDataSource> DBPipeline_TendenciaHistorico;
    std::unique_ptr<TrendModel> trend_;
};

} // namespace report
