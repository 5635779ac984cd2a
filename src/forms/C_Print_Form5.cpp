/*
 * Runs report windows: preview and print buttons with a guard against repeated clicks, and exports
 * to PDF and to workbooks. A derived form binds its handlers before FormCreate, which copies them
 * and connects the buttons to guarded versions. guardedRun first makes the focused field finish
 * its validation, then holds BotaoClicado for as long as the handler runs. The export methods take
 * the query or report from the caller and tell the user the outcome, and the workbook can be
 * opened through a chain of fallbacks.
 */
#include "forms/C_Print_Form5.h"

#include "db/field.h"
#include "db/query.h"
#include "files/outputfiles.h"
#include "forms/C_Form5.h"
#include "forms/U_RelatorioExportar.h"
#include "reportwriter/report.h"
#include "rowfiles/rowfiles.h"
#include "text/dateformat.h"
#include "text/numberformat.h"
#include "xlsx/xlsxwriter.h"

#include <QDir>
#include <QFileInfo>
#include <QShowEvent>

#include <algorithm>
#include <vector>

#include "app/application.h"
#include "app/silentabort.h"
#include "app/uiservices.h"
#include "data/U_Datamodule_Library.h"
#include "forms/DateEdit.h"
#include "forms/FormParts.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "lang/langcomponent.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Appends at the end of the layout, so the order of the calls is the order on screen. The strip
// has no stretch yet at that point; the constructor adds it after the last button.
QToolButton *runButton(QWidget *bar, const QString &name, const QString &caption, const QString &hint,
                       bool visible)
{
    QToolButton *b = flatButton(bar, name, caption, hint);
    b->setVisible(visible);
    bar->layout()->addWidget(b);
    return b;
}

using Entry = lang::LangComponent::Entry;

void addTranslations(lang::LangComponent *t)
{
    // The order of the languages fixes the order of the three texts in each entry below.
    t->setLanguageNames({QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    const Entry entries[] = {
        // The base form's own title: a derived form (another name) keeps its caption.
        {QStringLiteral("F_Print_Form5"),
         QStringLiteral("caption"),
         {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")}},
        {QStringLiteral("B_Visualiza"),
         QStringLiteral("caption"),
         {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")}},
        {QStringLiteral("B_Imprime"),
         QStringLiteral("caption"),
         {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")}},
        {QStringLiteral("B_Exportar"),
         QStringLiteral("caption"),
         // English: Alt+X is Exit's.
         {QStringLiteral("E&xportar"), QStringLiteral("E&xportar"), QStringLiteral("&Export")}},
        {QStringLiteral("B_Exportar"),
         QStringLiteral("hint"),
         {QStringLiteral("Exportar"), QStringLiteral("Exportar"), QStringLiteral("Export")}},
        {QStringLiteral("B_Envia"),
         QStringLiteral("caption"),
         {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")}},
        {QStringLiteral("B_Sair"),
         QStringLiteral("caption"),
         {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}},
        {QStringLiteral("B_Visualiza"),
         QStringLiteral("hint"),
         {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
          QStringLiteral("View the report on video")}},
        {QStringLiteral("B_Imprime"),
         QStringLiteral("hint"),
         {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
          QStringLiteral("Print the report")}},
        {QStringLiteral("B_Envia"),
         QStringLiteral("hint"),
         {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")}},
        {QStringLiteral("B_Sair"),
         QStringLiteral("hint"),
         {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
          QStringLiteral("Close the window")}},
    };
    for (const Entry &e : entries)
        t->addEntry(e);
    // The same captions the session's message boxes take (the data module's table).
    for (const auto &[key, texts] : TDataModule_Library::messageBoxTexts())
        t->addMessageText(key, texts);
}

} // namespace

// A fixed-size window with a title and a close button only: no window manager is asked for minimise or
// maximise buttons.
TF_Print_Form5::TF_Print_Form5(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(481, 199);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    const ToolbarStrip strip = addToolbarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.top;
    ToolBar1 = strip.bar;
    Bevel_Panel = strip.bevel;
    B_Visualiza = runButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                            QStringLiteral("Exibir o relatório em vídeo"), true);
    B_Imprime = runButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprimir o relatório"), true);
    // This button and B_Envia start hidden and get no click handler in the constructor or in
    // FormCreate, so a form that shows them has to connect them too.
    B_Exportar = runButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                           QStringLiteral("Exportar"), false);
    B_Envia = runButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                        QStringLiteral("Enviar E-mail"), false);
    B_Sair = runButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                       QStringLiteral("Fechar a janela"), true);
    auto *divider = new QFrame(ToolBar1);
    divider->setObjectName(QStringLiteral("ToolButton1"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(8);
    ToolButton1 = divider;
    strip.buttons->addWidget(divider);
    strip.buttons->addStretch();

    PrintDialog1 = new QPrinter(QPrinter::HighResolution);
    siLang_F_Print_Form5 = new lang::LangComponent(this, QStringLiteral("siLang_F_Print_Form5"));
    addTranslations(siLang_F_Print_Form5);

    // The layout's bindings; a derived form may rebind them before creation.
    OnVisualizaClick = [this](QObject *s) { B_VisualizaClick(s); };
    OnImprimeClick = [this](QObject *s) { B_ImprimeClick(s); };
    // Closing works from construction on, while preview and print stay without effect until
    // FormCreate has connected them.
    connect(B_Sair, &QToolButton::clicked, this, app::guarded([this] { B_SairClick(B_Sair); }));
    qApp->installEventFilter(this);
}

TF_Print_Form5::~TF_Print_Form5()
{
    delete PrintDialog1;
}

void TF_Print_Form5::ToolButton6Click(QObject *)
{
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    // Resets the range, so a page selection from an earlier dialog does not carry over.
    PrintDialog1->setPrintRange(QPrinter::AllPages);
    app::ui().printDialog(this, PrintDialog1);
}

void TF_Print_Form5::B_SairClick(QObject *)
{
    close();
}

// Must run once per form: a second call would connect the buttons again, and one click would then
// run its handler twice in a row, which BotaoClicado does not prevent because it is released in
// between.
void TF_Print_Form5::FormCreate(QObject *)
{
    QApplication::processEvents();
    // The bindings are copied here, so assigning OnVisualizaClick or OnImprimeClick after creation
    // no longer changes what the buttons do.
    EventoVisualizaFilho = OnVisualizaClick;
    EventoImprimeFilho = OnImprimeClick;
    connect(B_Visualiza, &QToolButton::clicked, this,
            app::guarded([this] { GuardedVisualizaClick(B_Visualiza); }));
    connect(B_Imprime, &QToolButton::clicked, this, app::guarded([this] { GuardedImprimeClick(B_Imprime); }));
    BotaoClicado = false;
    // The translations follow the library's dispatcher; a form created later starts in its language.
    if (DataModule_Library) siLang_F_Print_Form5->attach(DataModule_Library->siLangDispatcher_Main);
}

void TF_Print_Form5::FormKeyPress(QObject *, QChar &key)
{
    handleEnterKey(this, key);
}

void TF_Print_Form5::FormShow(QObject *) {}
void TF_Print_Form5::B_VisualizaClick(QObject *) {}
void TF_Print_Form5::B_ImprimeClick(QObject *) {}

// Runs a click handler once its preconditions hold. An aborted or failed click leaves through an
// exception, which the app::guarded wrapper set in FormCreate receives.
void TF_Print_Form5::guardedRun(const ClickHandler &handler, QObject *sender)
{
    // The focused control loses the focus first: its exit handling (a typed code's validation) runs now and
    // may end the click.
    QWidget *focused = focusWidget();
    if (focused) {
        focused->clearFocus();
        // A numeric or date field whose exit handling failed ends the click here, so the report
        // does not run with a value that was refused.
        if (auto *edit = qobject_cast<TNumEdit *>(focused); edit && !edit->lastExitSucceeded())
            app::silentAbort();
        if (auto *edit = qobject_cast<TDateEdit *>(focused); edit && !edit->lastExitSucceeded())
            app::silentAbort();
    }
    // A handler that processes events can let a second click in while it is still running; that
    // click ends here and leaves the flag to the first one.
    if (BotaoClicado) app::silentAbort();
    BotaoClicado = true;
    try {
        // An empty binding is allowed and makes the click do nothing.
        if (handler) handler(sender);
    } catch (...) {
        // The flag is released on failure too; otherwise both buttons would stay dead until the
        // form was created anew.
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form5::GuardedVisualizaClick(QObject *sender)
{
    guardedRun(EventoVisualizaFilho, sender);
}
void TF_Print_Form5::GuardedImprimeClick(QObject *sender)
{
    guardedRun(EventoImprimeFilho, sender);
}

void TF_Print_Form5::Preview(QObject *, rw::Report *report)
{
    F_Preview = new TF_Preview(app::Application::instance().ownerWindow());
    // The local copy keeps the window reachable for the clean-up even if the global changes while
    // Execute runs.
    TF_Preview *preview = F_Preview;
    try {
        preview->Execute(report);
    } catch (...) {
        F_Preview = nullptr;
        // Deletion is left to the event loop, so events still being delivered to the preview can
        // finish. The global is cleared first, because the object is about to go.
        preview->deleteLater();
        throw;
    }
    F_Preview = nullptr;
    preview->deleteLater();
}

void TF_Print_Form5::showEvent(QShowEvent *event)
{
    // As in the single forms, placement comes before the base handling, and a restore from
    // minimised skips both it and FormShow.
    if (!event->spontaneous() && isWindow()) placeOnFirstShow(this);
    QWidget::showEvent(event);
    // When the form is shown, not when the window system restores it from minimised (a spontaneous show).
    if (!event->spontaneous()) app::Application::instance().run([this] { FormShow(this); });
}

bool TF_Print_Form5::eventFilter(QObject *watched, QEvent *event)
{
    if (previewEnterKey(this, watched, event, [this](QChar &key) { FormKeyPress(this, key); })) return true;
    return QWidget::eventFilter(watched, event);
}

TF_Print_Form5 *F_Print_Form5 = nullptr;

namespace
{

// True only when the file exists and the answer is anything but Yes. A path that is still free
// returns false without a question.
bool overwriteRefused(const QString &path)
{
    return QFileInfo::exists(path) &&
           app::messageDlg(
               QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?"),
               app::MsgIcon::Warning, app::Yes | app::No) != app::Yes;
}

} // namespace

// Hands the export over to a modal dialog, which does the work with the query, report and column
// shape given here.
void TF_Print_Form5::exportar_relatorio(db::Query *Q_Registro, rw::Report *report, int NumeroTotalColunas,
                                        const rowfiles::FileShape &Colunas)
{
    F_RelatorioExportar = createForm<TF_RelatorioExportar>(app::Application::instance().ownerWindow());
    // Takes ownership, so the dialog's destruction handler runs and the form is freed on return
    // and also when an exception passes through.
    OwnedForm<TF_RelatorioExportar> dialog(F_RelatorioExportar);
    dialog->Q_Registro = Q_Registro;
    dialog->ppRelatorio = report;
    dialog->NumeroTotalColunas = NumeroTotalColunas;
    dialog->Colunas = Colunas;
    // The fields above must be set first, since this call returns only when the dialog has been
    // closed.
    dialog->showModal();
    F_RelatorioExportar = nullptr;
}

// Writes the workbook from a column description and offers to open it. It does not ask about an
// existing file itself, unlike the two exports below, so that question belongs to the caller.
void TF_Print_Form5::exportar_excel2(db::Query *Q_Registro, const QString &path,
                                     const rowfiles::FileShape &Colunas)
{
    try {
        files::OutputSet output;
        xlsx::SheetWriter sheet(output.add(path), QStringLiteral("Relatório"), path);
        rowfiles::writeSheet(*Q_Registro, Colunas, sheet);
        // The sheet is finished before the output set is committed, because the sheet writes into
        // the file that the set handed out. An exception in either step skips the success message
        // and goes to the handler below.
        sheet.commit();
        output.commit();
        if (app::ui().messageBox(QStringLiteral(".:: Processo Concluído ::."),
                                 // The file's place on a line of its own, between the system's two.
                                 QStringLiteral("Exportação concluída! \n%1\nDeseja visualizar a planilha?")
                                     .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                                 app::MsgIcon::Question, app::Yes | app::No) == app::Yes)
            abrir_planilha(path);
    } catch (const std::exception &e) {
        // The workbook is written here, by no office program: the reason (a full disk, a file in use) is
        // what the user can act on.
        app::messageDlg(QStringLiteral("Erro ao Gerar Arquivo!\n%1").arg(QString::fromUtf8(e.what())),
                        app::MsgIcon::Information, app::Ok);
    }
}

void TF_Print_Form5::exportar_pdf(rw::Report *report, const QString &path)
{
    if (overwriteRefused(path)) return;
    // These settings stay on the report after the export, so code that prints the same object
    // later has to choose its device again.
    report->deviceType = QStringLiteral("PDFFile");
    report->textFileName = path;
    report->showPrintDialog = false;
    report->print();
    // Reached only when print returns normally; an exception goes to the caller without this
    // message.
    app::messageDlg(QStringLiteral("Relatório exportado com sucesso") + QStringLiteral("\n") +
                        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                    app::MsgIcon::Information, app::Ok);
}

// Writes the query's rows with titles, choosing each cell's type from its text and widening the
// columns as it goes. It moves the query's cursor from the first record to the end and leaves it
// there.
void TF_Print_Form5::exportar_excel(db::Query *Q_Registro, const QString &path, int NumeroTotalColunas)
{
    if (overwriteRefused(path)) return;
    // No spreadsheet application offers its automation here: the same rules, written by the workbook writer.
    files::OutputSet output;
    xlsx::SheetWriter sheet(output.add(path), QStringLiteral("Relatório"), path);
    // Zero asks for all the fields, and a larger number than the query has is cut down: 12 with 8
    // fields gives 8.
    if (NumeroTotalColunas == 0) NumeroTotalColunas = Q_Registro->fieldCount();
    NumeroTotalColunas = std::min(NumeroTotalColunas, Q_Registro->fieldCount());
    // The maximum with 0 matters because a negative count would turn into a huge unsigned size.
    std::vector<double> widths(std::max(NumeroTotalColunas, 0), 8.43); // the sheet's default column width
    {
        // The inner block ends the wait cursor before the closing message appears.
        const app::CursorGuard wait(Qt::WaitCursor);
        // Counts the records from 1 and doubles as the sheet row, since row 0 holds the titles.
        // These are written along with the first record, so an empty query gives a sheet without
        // titles.
        int j = 1;
        Q_Registro->first();
        while (!Q_Registro->eof()) {
            for (int i = 1; i <= NumeroTotalColunas; ++i) {
                const db::Field &f = Q_Registro->field(i - 1);
                double &width = widths[i - 1];
                if (j == 1) {
                    const QString title = f.exportTitle();
                    // A title of 12 characters exceeds 8.43 and sets the width to 15, while one of
                    // 4 leaves the default.
                    if (width < title.size()) width = title.size() + 3;
                    sheet.writeString(0, i - 1, title);
                }
                const QString text = f.isNull() ? QString() : f.asString();
                // The extra 10 keeps the width from being raised for every slightly longer value:
                // a text of 20 sets 30, one of 25 changes nothing, and one of 31 sets 41. The
                // width never shrinks.
                if (!f.isNull() && width < text.size()) width = text.size() + 10;
                double number = 0;
                QDate date;
                // The number test comes first and looks at the text, not at the field type, so
                // "125" in a text column becomes a numeric cell. Text that reads as a date takes
                // the field's own value, time included, for date fields, and the parsed day for
                // others. What remains is written as text, and an empty one leaves no cell.
                if (text::tryStrToFloat(text, &number))
                    sheet.writeNumber(j, i - 1, number);
                else if (text::tryStrToDate(text, &date))
                    sheet.writeDateTime(j, i - 1,
                                        f.dataType() == db::DataType::DateTime ||
                                                f.dataType() == db::DataType::Date
                                            ? f.asDateTime()
                                            : text::wallClock(date));
                else if (!text.isEmpty())
                    sheet.writeString(j, i - 1, text);
            }
            ++j;
            Q_Registro->next();
        }
    }
    // The widths are final only after the last record, so they are set here and not in the loop.
    for (int i = 0; i < NumeroTotalColunas; ++i)
        sheet.setColumnWidth(i, widths[i]);
    sheet.commit();
    output.commit();
    app::messageDlg(QStringLiteral("Relatório exportado com sucesso") + QStringLiteral("\n") +
                        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                    app::MsgIcon::Information, app::Ok);
}

// Tries the desktop's program first and LibreOffice second, and warns the user only when both have
// thrown. No standard exception from either attempt leaves this method, so a failed opening does
// not make exportar_excel2 report a failed export.
void TF_Print_Form5::abrir_planilha(const QString &path)
{
    try {
        abrir_excel(path);
    } catch (const std::exception &) {
        try {
            abrir_openoffice(path);
        } catch (const std::exception &) {
            app::ui().messageBox(
                QStringLiteral(".:: Advertência ::."),
                QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                               "Verifique se algum destes softwares estão instalado!"),
                app::MsgIcon::Warning, app::Ok);
        }
    }
}

// Turns a refusal into an exception, which is the signal for abrir_planilha to go on to its next
// choice.
void TF_Print_Form5::abrir_excel(const QString &path)
{
    // The desktop's program for workbooks stands in for the spreadsheet application.
    if (!app::ui().openWithDesktop(path)) throw std::runtime_error("No program opens the workbook");
}

void TF_Print_Form5::abrir_openoffice(const QString &path)
{
    // The arguments go as a list, so a path with spaces stays one argument.
    if (!app::ui().startProgram(QStringLiteral("soffice"), {QStringLiteral("--calc"), path}))
        throw std::runtime_error("LibreOffice is not installed");
}
