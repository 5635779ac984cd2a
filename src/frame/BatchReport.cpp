#include "frame/BatchReport.h"

#include "app/uiservices.h"
#include "db/database.h"
#include "db/query.h"
#include "files/csvwriter.h"
#include "files/outputfiles.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "report/parameters.h"
#include "report/reports.h"
#include "report/trendmodel.h"
#include "reportwriter/devices.h"
#include "reportwriter/generator.h"
#include "reportwriter/report.h"
#include "rowfiles/rowfiles.h"
#include "text/dateformat.h"
#include "text/numberformat.h"
#include "xlsx/xlsxwriter.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace frame
{

namespace
{

// Desktop services for a run without windows: messages are kept instead of shown, dialogs are cancelled.
class BatchUiServices : public app::UiServices
{
public:
    BatchUiServices() : previous_(&app::ui()) { app::setUiServices(this); }
    ~BatchUiServices() override { app::setUiServices(previous_ == this ? nullptr : previous_); }

    QStringList messages;

    app::MsgButton messageBox(const QString &, const QString &text, app::MsgIcon, app::MsgButtons buttons,
                              app::MsgButton) override
    {
        messages << text;
        for (int b = app::Ok; b <= app::Ignore; b <<= 1)
            if (buttons & b) return static_cast<app::MsgButton>(b);
        return app::NoButton;
    }
    void beep() override {}
    void pushCursor(Qt::CursorShape) override {}
    void popCursor() override {}
    QString clipboardText() override { return {}; }
    void setClipboardText(const QString &) override {}
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool printDialog(QWidget *, QPrinter *) override { return false; }
    bool openWithDesktop(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &) override { return false; }

private:
    app::UiServices *previous_;
};

void writeXlsx(db::Query &q, const rowfiles::FileShape &names, const QString &fileName, const QString &target)
{
    xlsx::SheetWriter sheet(fileName, QStringLiteral("Relatório"), target);
    rowfiles::writeSheet(q, names, sheet);
    sheet.commit();
}

void writeCsv(db::Query &q, const rowfiles::FileShape &names, const QString &fileName, const QString &target)
{
    files::CsvWriter csv(fileName, target);
    rowfiles::writeCsv(q, names, csv);
    csv.finish();
}

// One row per chamber with an alarm or a weight gain going on at the trend's last day (an alarm first), else
// whose last day went unchecked: what, since when (the episode's first day, which stays while it goes on),
// detected when, the last day's per cent against the chamber's limits, and the kg (R$ at the plant's price).
void writeSignals(const report::TrendModel &trend, const QString &fileName, const QString &target)
{
    files::CsvWriter csv(fileName, target);
    for (const char *title :
         {"CODIGO_CAMARA", "DESCRICAO_CAMARA", "TIPO", "REGRA", "INICIO", "DETECCAO", "PERCENTUAL_ULTIMO_DIA",
          "LINHA_CENTRAL", "LIMITE_INFERIOR", "LIMITE_SUPERIOR", "KG", "VALOR_RS"})
        csv.addText(QString::fromLatin1(title));
    csv.endRow();
    const auto number = [&csv](bool known, double value, int decimals) {
        if (known)
            csv.addNumber(text::roundHalfAwayFromZero(value, decimals));
        else
            csv.addEmpty();
    };
    const auto isoDay = [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); };
    for (const report::TrendSignalRow &r : report::signalRows(trend)) {
        const report::TrendLimits &l = r.chamber->limits;
        csv.addText(r.chamber->chamber);
        csv.addText(r.chamber->description);
        csv.addText(r.type);
        csv.addText(r.rule);
        csv.addText(isoDay(r.onset));
        csv.addText(isoDay(r.detection));
        number(r.lastDayChecked, r.lastDayPercent, 2);
        number(l.valid, l.centre, 2);
        number(l.valid, l.lower, 2);
        number(l.valid, l.upper, 2);
        number(true, r.kg, 0);
        number(trend.pricePerKg > 0, r.kg * trend.pricePerKg, 2);
        csv.endRow();
    }
    csv.finish();
}

void writePdfFile(rw::Report &report, const QString &fileName, const QString &target,
                  const std::function<void(int)> &progress)
{
    auto generator = report.startGeneration();
    rw::writePdf(*generator, fileName, report.page.documentName, target, progress);
}

// The file of the database the report reads, which no output may replace; empty for a server database.
QString databaseFile()
{
    db::Database *database = db::Database::find(QStringLiteral("Data_Base"));
    return database ? database->fileName() : QString();
}

} // namespace

ReportOutcome RelatorioArquivos(const ReportRequest &request)
{
    const auto refuse = [](const QString &text) { throw RequestRefused(text.toStdString()); };
    report::Parameters parameters;
    parameters.line = request.line;
    parameters.camara = request.camara;
    parameters.date = request.date;
    parameters.from = request.from;
    parameters.to = request.to;
    parameters.layout = request.layout;
    parameters.order = request.order;
    if (const auto problem = report::requestProblem(parameters)) refuse(*problem);
    if (request.pdf.isEmpty() && request.xlsx.isEmpty() && request.csv.isEmpty() &&
        request.signalsCsv.isEmpty())
        refuse(QStringLiteral("Nenhum arquivo de saída foi indicado (PDF, XLSX ou CSV)."));
    if (!request.signalsCsv.isEmpty() && !parameters.isTrend())
        refuse(QStringLiteral("O arquivo de sinais é da tendência."));
    // Every target is checked before the report runs; all are written under staged names and put in place
    // together at the end.
    files::OutputSet outputs;
    outputs.protect(databaseFile());
    const auto stage = [&outputs, &refuse](const QString &target) {
        try {
            return target.isEmpty() ? QString() : outputs.add(target);
        } catch (const std::runtime_error &e) {
            refuse(QString::fromUtf8(e.what()));
        }
        return QString();
    };
    const QString pdfFile = stage(request.pdf);
    const QString xlsxFile = stage(request.xlsx);
    const QString csvFile = stage(request.csv);
    const QString signalsFile = stage(request.signalsCsv);
    // No window may wait for a user here: a message is kept, a dialog cancelled.
    BatchUiServices ui;
    report::Reports reports;
    // The line: the one the form opens with, or one of the user's; the chamber: one that exists.
    if (parameters.line > 0) {
        if (!reports.isUserLine(parameters.line))
            refuse(QStringLiteral("A linha de produção %1 não está entre as linhas do usuário.")
                       .arg(report::numberText(parameters.line)));
    } else {
        parameters.line = reports.defaultLine();
    }
    if (parameters.camara != 0 && report::Reports::chamberDescription(parameters.camara).isNull())
        throw std::runtime_error("ATENÇÃO! Câmara não localizado. Por favor verifique.");
    const std::optional<report::Opened> opened = reports.open(parameters);
    if (!opened) return ReportOutcome::NoData;
    if (!pdfFile.isEmpty()) {
        opened->report->deviceType = QStringLiteral("PDFFile");
        writePdfFile(*opened->report, pdfFile, request.pdf, request.progress);
    }
    // The trend's files: one row per day and chamber, its figures and status; the day layouts': every column.
    const rowfiles::FileShape columns = reports.fileShape(parameters);
    if (!xlsxFile.isEmpty()) writeXlsx(*opened->query, columns, xlsxFile, request.xlsx);
    if (!csvFile.isEmpty()) writeCsv(*opened->query, columns, csvFile, request.csv);
    if (!signalsFile.isEmpty()) writeSignals(reports.trend(), signalsFile, request.signalsCsv);
    outputs.commit();
    return ReportOutcome::Written;
}

} // namespace frame
