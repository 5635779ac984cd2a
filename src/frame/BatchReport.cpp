#include "frame/BatchReport.h"

#include "app/application.h"
#include "app/silentabort.h"
#include "app/uiservices.h"
#include "db/field.h"
#include "db/query.h"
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

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QScopeGuard>

#include <memory>
#include <stdexcept>

namespace frame
{

namespace
{

const QString kNoData = QStringLiteral("Não existem dados.");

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

// Column names as Oracle reports them: an unquoted identifier in upper case.
QString columnName(db::Query &q, int column)
{
    return q.field(column).fieldName().toUpper();
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

QDateTime dateTimeOf(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate ? text::wallClock(v.toDate()) : v.toDateTime();
}

void writeXlsx(db::Query &q, const QString &fileName)
{
    xlsx::SheetWriter sheet(fileName, QStringLiteral("Relatório"));
    for (int c = 0; c < q.fieldCount(); ++c) {
        sheet.writeString(0, c, columnName(q, c));
        sheet.setColumnWidth(c, std::max<qsizetype>(10, q.field(c).fieldName().size() + 2));
    }
    for (int r = 0; r < q.recordCount(); ++r)
        for (int c = 0; c < q.fieldCount(); ++c) {
            const QVariant v = q.valueAt(r, c);
            if (v.isNull()) continue;
            if (db::isNumber(v))
                sheet.writeNumber(r + 1, c, v.toDouble());
            else if (isDate(v))
                sheet.writeDateTime(r + 1, c, dateTimeOf(v));
            else
                sheet.writeString(r + 1, c, v.toString());
        }
    sheet.commit();
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString csvValue(const QVariant &v)
{
    if (v.isNull()) return {};
    if (db::isNumber(v)) {
        // The shortest decimal that reads back as the value (the database's decimal where it has one).
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return QString::number(v.toLongLong());
    }
    if (isDate(v)) return dateTimeOf(v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

void writeCsv(db::Query &q, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()).toStdString());
    QStringList line;
    for (int c = 0; c < q.fieldCount(); ++c)
        line << csvField(columnName(q, c));
    file.write((line.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    for (int r = 0; r < q.recordCount(); ++r) {
        line.clear();
        for (int c = 0; c < q.fieldCount(); ++c)
            line << csvField(csvValue(q.valueAt(r, c)));
        file.write((line.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    }
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()).toStdString());
}

void writePdfFile(rw::Report &report, const QString &fileName, const std::function<void(int)> &progress)
{
    auto generator = report.startGeneration();
    while (generator->nextPage())
        if (progress) progress(static_cast<int>(generator->document().pages.size()));
    rw::writePdf(generator->document(), fileName, report.page.documentName);
}

} // namespace

ReportOutcome RelatorioArquivos(const ReportRequest &request)
{
    if (request.layout < 0 || request.layout > 2) throw std::runtime_error("The layout must be 0, 1 or 2");
    if (request.order < 0 || request.order > 1) throw std::runtime_error("The order must be 0 or 1");
    if (!request.date.isValid()) throw std::runtime_error("The slaughter date is missing");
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
                throw std::runtime_error(
                    QStringLiteral("The production line %1 is not in the user's line list")
                        .arg(request.line)
                        .toStdString());
        }
        form->edtCamara->setValue(request.camara);
        form->edtCamaraExit(form->edtCamara);
        form->edtDataAbate->setDate(request.date);
        form->rgTipo->setItemIndex(request.layout);
        form->rgTipoClick(form->rgTipo);
        form->rgOrdenacao->setItemIndex(request.order);
        rw::Report *report = form->AbreRelatorio();
        db::Query *query = form->queryOf(report);
        if (!request.pdf.isEmpty()) {
            report->deviceType = QStringLiteral("PDFFile");
            writePdfFile(*report, request.pdf, request.progress);
        }
        if (!request.xlsx.isEmpty()) writeXlsx(*query, request.xlsx);
        if (!request.csv.isEmpty()) writeCsv(*query, request.csv);
    } catch (const app::SilentAbort &) {
        if (!handled.isEmpty()) throw std::runtime_error(handled.toStdString());
        if (!ui.messages.isEmpty() && ui.messages.last() == kNoData) return ReportOutcome::NoData;
        throw failed();
    }
    if (!handled.isEmpty()) throw std::runtime_error(handled.toStdString());
    return ReportOutcome::Written;
}

} // namespace frame
