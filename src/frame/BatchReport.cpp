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
#include "reportwriter/devices.h"
#include "reportwriter/generator.h"
#include "reportwriter/report.h"
#include "text/dateformat.h"
#include "xlsx/xlsxwriter.h"

#include <QScopeGuard>
#include <QSqlDatabase>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace frame
{

namespace
{

const QString kNoData = QStringLiteral("Não existem dados.");
// The dates the form's date edit holds: day 1 after its empty date (30/12/1899) to the last of its mask.
const QDate kFirstDate(1899, 12, 31);
const QDate kLastDate(9999, 12, 31);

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

void writeXlsx(db::Query &q, const QString &fileName, const QString &target)
{
    xlsx::SheetWriter sheet(fileName, QStringLiteral("Relatório"), target);
    for (int c = 0; c < q.fieldCount(); ++c) {
        sheet.writeString(0, c, columnName(q, c));
        sheet.setColumnWidth(c, std::max<qsizetype>(10, q.field(c).fieldName().size() + 2));
    }
    for (int r = 0; r < q.recordCount(); ++r)
        for (int c = 0; c < q.fieldCount(); ++c) {
            const QVariant v = q.valueAt(r, c);
            if (v.isNull()) continue;
            if (isWhole(v))
                sheet.writeInteger(r + 1, c, v.toLongLong());
            else if (db::isNumber(v))
                sheet.writeNumber(r + 1, c, v.toDouble());
            else if (isDate(v))
                sheet.writeDateTime(r + 1, c, dateTimeOf(v));
            else
                sheet.writeString(r + 1, c, v.toString());
        }
    sheet.commit();
}

void writeCsv(db::Query &q, const QString &fileName, const QString &target)
{
    files::CsvWriter csv(fileName, target);
    for (int c = 0; c < q.fieldCount(); ++c)
        csv.addText(columnName(q, c));
    csv.endRow();
    for (int r = 0; r < q.recordCount(); ++r) {
        for (int c = 0; c < q.fieldCount(); ++c) {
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
    if (!database || !database->connected()) return {};
    const QSqlDatabase connection = database->connection();
    return connection.driverName() == QLatin1String("QSQLITE") ? connection.databaseName() : QString();
}

} // namespace

ReportOutcome RelatorioArquivos(const ReportRequest &request)
{
    const auto refuse = [](const QString &text) { throw RequestRefused(text.toStdString()); };
    if (request.layout < 0 || request.layout > 2) refuse(QStringLiteral("O layout deve ser 0, 1 ou 2."));
    if (request.order < 0 || request.order > 1) refuse(QStringLiteral("A ordenação deve ser 0 ou 1."));
    if (!request.date.isValid()) refuse(QStringLiteral("É necessário informar a Data de Abate."));
    if (request.date < kFirstDate || request.date > kLastDate)
        refuse(QStringLiteral("A Data de Abate %1 está fora do intervalo aceito (%2 a %3).")
                   .arg(request.date.toString(QStringLiteral("dd/MM/yyyy")),
                        kFirstDate.toString(QStringLiteral("dd/MM/yyyy")),
                        kLastDate.toString(QStringLiteral("dd/MM/yyyy"))));
    if (!isCode(request.line))
        refuse(
            QStringLiteral("A linha de produção deve ser um código inteiro (0 para a linha padrão), não %1.")
                .arg(request.line));
    if (!isCode(request.camara))
        refuse(QStringLiteral("A câmara deve ser um código inteiro (0 para todas), não %1.")
                   .arg(request.camara));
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
            (ui.messages.isEmpty() ? QStringLiteral("The report was cancelled") : ui.messages.last())
                .toStdString());
    };
    try {
        form->FormShow(form.get());
        if (request.line > 0) {
            form->Q_Linha->first();
            form->cmbLinha->setKeyValue(request.line);
            if (form->cmbLinha->KeyValue().isNull())
                refuse(QStringLiteral("A linha de produção %1 não está entre as linhas do usuário.")
                           .arg(request.line));
        }
        form->edtCamara->setValue(request.camara);
        form->edtCamaraExit(form->edtCamara);
        form->edtDataAbate->setDate(request.date);
        form->rgTipo->setItemIndex(request.layout);
        form->rgTipoClick(form->rgTipo);
        form->rgOrdenacao->setItemIndex(request.order);
        rw::Report *report = form->AbreRelatorio();
        db::Query *query = form->queryOf(report);
        if (!pdfFile.isEmpty()) {
            report->deviceType = QStringLiteral("PDFFile");
            writePdfFile(*report, pdfFile, request.pdf, request.progress);
        }
        if (!xlsxFile.isEmpty()) writeXlsx(*query, xlsxFile, request.xlsx);
        if (!csvFile.isEmpty()) writeCsv(*query, csvFile, request.csv);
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
