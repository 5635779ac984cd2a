#include "frame/BatchReport.h"

#include "app/application.h"
#include "app/silentabort.h"
#include "app/uiservices.h"
#include "db/database.h"
#include "db/field.h"
#include "db/query.h"
#include "files/csvwriter.h"
#include "files/outputfiles.h"
#include "forms/C_Form5.h"
#include "forms/DBLookupComboBox.h"
#include "forms/DateEdit.h"
#include "forms/NumEdit.h"
#include "forms/RadioGroup.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "reportwriter/devices.h"
#include "reportwriter/generator.h"
#include "reportwriter/report.h"
#include "text/dateformat.h"
#include "xlsx/xlsxwriter.h"

#include <QLocale>
#include <QScopeGuard>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace frame
{

namespace
{

const QString kNoData = QStringLiteral("Não existem dados.");
// The dates the form's date edit holds: day 1 after its empty date (30/12/1899) to the last of its mask.
const QDate kFirstDate(1899, 12, 31);
const QDate kLastDate(9999, 12, 31);

// A number as a person reads it in a message: whole numbers whole (2147483648, not 2.14748e+09), others in
// their shortest exact decimal.
QString numberText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e18)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A record's code: a whole number, 0 or more.
bool isCode(double value)
{
    return std::isfinite(value) && value >= 0 && value == std::floor(value) && value < 1e15;
}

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

QString columnName(db::Query &q, int column)
{
    return q.field(column).exportTitle();
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

QDateTime dateTimeOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? text::wallClock(v.toDate()) : v.toDateTime();
}

bool isWhole(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
           v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong;
}

// The statement's columns a file gets: the named ones in that order, or all.
std::vector<int> columnsOf(db::Query &q, const QStringList &names)
{
    std::vector<int> columns;
    if (names.isEmpty()) {
        for (int c = 0; c < q.fieldCount(); ++c)
            columns.push_back(c);
        return columns;
    }
    for (const QString &name : names)
        for (int c = 0; c < q.fieldCount(); ++c)
            if (columnName(q, c) == name) columns.push_back(c);
    return columns;
}

void writeXlsx(db::Query &q, const QStringList &names, const QString &fileName, const QString &target)
{
    xlsx::SheetWriter sheet(fileName, QStringLiteral("Relatório"), target);
    const std::vector<int> columns = columnsOf(q, names);
    for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
        sheet.writeString(0, k, columnName(q, columns[k]));
        sheet.setColumnWidth(k, std::max<qsizetype>(10, q.field(columns[k]).fieldName().size() + 2));
    }
    for (int r = 0; r < q.recordCount(); ++r)
        for (int k = 0; k < static_cast<int>(columns.size()); ++k) {
            const QVariant v = q.valueAt(r, columns[k]);
            if (v.isNull()) continue;
            if (isWhole(v))
                sheet.writeInteger(r + 1, k, v.toLongLong());
            else if (db::isNumber(v))
                sheet.writeNumber(r + 1, k, v.toDouble());
            else if (isDate(v))
                sheet.writeDateTime(r + 1, k, dateTimeOf(v));
            else
                sheet.writeString(r + 1, k, v.toString());
        }
    sheet.commit();
}

void writeCsv(db::Query &q, const QStringList &names, const QString &fileName, const QString &target)
{
    files::CsvWriter csv(fileName, target);
    const std::vector<int> columns = columnsOf(q, names);
    for (int c : columns)
        csv.addText(columnName(q, c));
    csv.endRow();
    for (int r = 0; r < q.recordCount(); ++r) {
        for (int c : columns) {
            const QVariant v = q.valueAt(r, c);
            if (v.isNull())
                csv.addEmpty();
            else if (isWhole(v))
                csv.addInteger(v.toLongLong());
            else if (db::isNumber(v))
                csv.addNumber(v.toDouble()); // the shortest decimal: the database's decimal where it has one
            else if (isDate(v))
                csv.addDateTime(dateTimeOf(v));
            else
                csv.addText(v.toString());
        }
        csv.endRow();
    }
    csv.finish();
}

void writePdfFile(rw::Report &report, const QString &fileName, const QString &target,
                  const std::function<void(int)> &progress)
{
    auto generator = report.startGeneration();
    while (generator->nextPage())
        if (progress) progress(static_cast<int>(generator->document().pages.size()));
    rw::writePdf(generator->document(), fileName, report.page.documentName, target);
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
    const bool trend = request.layout == kTrendLayout;
    if (request.layout < 0 || request.layout > kTrendLayout)
        refuse(QStringLiteral("O layout deve ser 0, 1, 2 ou 3 (tendência)."));
    if (request.order < 0 || request.order > 1) refuse(QStringLiteral("A ordenação deve ser 0 ou 1."));
    const auto inRange = [&](const QDate &date, const QString &what) {
        if (!date.isValid()) refuse(QStringLiteral("É necessário informar %1.").arg(what));
        if (date < kFirstDate || date > kLastDate)
            refuse(QStringLiteral("%1 %2 está fora do intervalo aceito (%3 a %4).")
                       .arg(what, date.toString(QStringLiteral("dd/MM/yyyy")),
                            kFirstDate.toString(QStringLiteral("dd/MM/yyyy")),
                            kLastDate.toString(QStringLiteral("dd/MM/yyyy"))));
    };
    if (trend) {
        if (request.date.isValid())
            refuse(QStringLiteral("A tendência usa um período (início e fim), não uma data."));
        inRange(request.from, QStringLiteral("a data inicial"));
        inRange(request.to, QStringLiteral("a data final"));
        if (request.from > request.to) refuse(QStringLiteral("A data inicial vem depois da data final."));
        if (request.from.daysTo(request.to) + 1 > kMaxTrendDays)
            refuse(QStringLiteral("O período tem mais de %1 dias.").arg(kMaxTrendDays));
    } else {
        inRange(request.date, QStringLiteral("a Data de Abate"));
    }
    if (!isCode(request.line))
        refuse(
            QStringLiteral("A linha de produção deve ser um código inteiro (0 para a linha padrão), não %1.")
                .arg(numberText(request.line)));
    if (!isCode(request.camara))
        refuse(QStringLiteral("A câmara deve ser um código inteiro (0 para todas), não %1.")
                   .arg(numberText(request.camara)));
    if (request.pdf.isEmpty() && request.xlsx.isEmpty() && request.csv.isEmpty())
        refuse(QStringLiteral("Nenhum arquivo de saída foi indicado (PDF, XLSX ou CSV)."));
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
    BatchUiServices ui;
    // No window may wait for a user here: an error that a form event hands to the application goes into the
    // run's result instead of the exception dialog.
    app::Application &application = app::Application::instance();
    const app::Application::ExceptionHandler interactive = application.exceptionHandler();
    QString handled;
    application.setExceptionHandler([&handled](std::exception_ptr e) {
        if (handled.isEmpty()) handled = app::exceptionMessage(e);
    });
    const auto restore = qScopeGuard([&] { application.setExceptionHandler(interactive); });
    OwnedForm<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
    const auto failed = [&]() -> std::runtime_error {
        return std::runtime_error(
            (ui.messages.isEmpty() ? QStringLiteral("O relatório foi cancelado.") : ui.messages.last())
                .toStdString());
    };
    try {
        form->FormShow(form.get());
        if (request.line > 0) {
            form->Q_Linha->first();
            form->cmbLinha->setKeyValue(request.line);
            if (form->cmbLinha->KeyValue().isNull())
                refuse(QStringLiteral("A linha de produção %1 não está entre as linhas do usuário.")
                           .arg(numberText(request.line)));
        }
        form->edtCamara->setValue(request.camara);
        form->edtCamaraExit(form->edtCamara);
        rw::Report *report = nullptr;
        if (trend) {
            report = form->AbreTendencia(request.from, request.to);
        } else {
            form->edtDataAbate->setDate(request.date);
            form->rgTipo->setItemIndex(request.layout);
            form->rgTipoClick(form->rgTipo);
            form->rgOrdenacao->setItemIndex(request.order);
            report = form->AbreRelatorio();
        }
        db::Query *query = form->queryOf(report);
        if (!pdfFile.isEmpty()) {
            report->deviceType = QStringLiteral("PDFFile");
            writePdfFile(*report, pdfFile, request.pdf, request.progress);
        }
        // The trend's files: one row per day and chamber, its figures only; the day layouts': every column.
        const QStringList columns = trend ? report::trendFileColumns() : QStringList();
        if (!xlsxFile.isEmpty()) writeXlsx(*query, columns, xlsxFile, request.xlsx);
        if (!csvFile.isEmpty()) writeCsv(*query, columns, csvFile, request.csv);
    } catch (const app::SilentAbort &) {
        if (!handled.isEmpty()) throw std::runtime_error(handled.toStdString());
        if (!ui.messages.isEmpty() && ui.messages.last() == kNoData) return ReportOutcome::NoData;
        throw failed();
    }
    if (!handled.isEmpty()) throw std::runtime_error(handled.toStdString());
    outputs.commit();
    return ReportOutcome::Written;
}

} // namespace frame
