/*
 * Builds and runs the form that asks for a production line, chamber, slaughter date, layout and
 * order, then opens the matching report. The constructor lays out the fields and connectHandlers
 * ties them to the click, key and exit handlers. A click on preview, print or export goes through
 * AbreRelatorio, which packs the fields with parameters(), has the shared reports object run the
 * query and returns its report; the trend does the same through AbreTendencia, for a range of
 * days. Bad input and empty results end in a message and app::silentAbort, which the code relies
 * on not to return.
 */
#include "report/U_RPesagemConferenciaCarcaca.h"

#include "app/application.h"
#include "app/silentabort.h"
#include "app/uiservices.h"
#include "config/deploymentsettings.h"
#include "data/U_FuncoesBanco.h"
#include "db/dberror.h"
#include "db/field.h"
#include "db/query.h"
#include "forms/DBLookupComboBox.h"
#include "forms/DateEdit.h"
#include "forms/FormParts.h"
#include "forms/NumEdit.h"
#include "forms/RadioGroup.h"
#include "forms/U_Preview.h"
#include "lang/langcomponent.h"
#include "report/U_RPesagemConferenciaCarcaca_Layouts.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "report/U_RPesagemConferenciaCarcaca_Tendencia.h"
#include "report/reports.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"
#include "search/C_PesquisaGlobal5.h"
#include "text/dateformat.h"
#include "text/numberformat.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <memory>

// A QPointer, so it turns null by itself when the form is destroyed; test it before use.
QPointer<TF_RPesagemConferenciaCarcaca> F_RPesagemConferenciaCarcaca;

namespace
{

// Shown beside the chamber field while its code is 0, the value that stands for no particular
// chamber.
const QString kTodas = QStringLiteral("<Todas>");

} // namespace

TF_RPesagemConferenciaCarcaca::TF_RPesagemConferenciaCarcaca(QWidget *owner) : TF_Print_Form5(owner)
{
    setObjectName(QStringLiteral("F_RPesagemConferenciaCarcaca"));
    setWindowTitle(QStringLiteral("Pesagem Conferência Carcaça"));
    // Positions are those of a 96 dpi screen; a denser screen scales them.
    const QScreen *screen = this->screen();
    // Without a screen, or on one under 96 dpi, the factor stays 1, so the form never shrinks. At
    // 120 dpi it is 1.25 and a left edge of 135 becomes 168.75, rounded to 169 pixels.
    const double k = screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
    const auto px = [k](int v) { return static_cast<int>(std::lround(v * k)); };
    const auto place = [&](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    // The fields sit at absolute positions with no layout to move them, so the window's size is
    // fixed.
    setFixedSize(px(561), px(272));

    // `left` is the left edge of the field, not of the caption: for a field at 135 the caption
    // runs from 25 to 129, which leaves a gap of 6 before the field.
    const auto caption = [&](const QString &name, const QString &text, QWidget *buddy, int left, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(l, left - 110, top, 104, 21);
        l->setBuddy(buddy);
        return l;
    };

    // Created before the fields because cmbLinha takes its list from Q_Linha. The query and report
    // pointers below are copies of those held by `reports`; the form must not delete them.
    reports = new report::Reports(this);
    Q_Linha = reports->Q_Linha;
    Q_RelatorioSintetico = reports->Q_RelatorioSintetico;
    Q_RelatorioAnalitico = reports->Q_RelatorioAnalitico;
    Q_RelatorioAnaliticoTodasPesagens = reports->Q_RelatorioAnaliticoTodasPesagens;
    Q_Tendencia = reports->Q_Tendencia;
    ppRelatorioSintetico = reports->ppRelatorioSintetico;
    ppRelatorioAnalitico = reports->ppRelatorioAnalitico;
    ppRelatorioAnaliticoTodasPesagens = reports->ppRelatorioAnaliticoTodasPesagens;
    ppRelatorioTendencia = reports->ppRelatorioTendencia;

    cmbLinha = new TDBLookupComboBox(this);
    cmbLinha->setObjectName(QStringLiteral("cmbLinha"));
    place(cmbLinha, 135, 68, 316, 21);
    cmbLinha->setListSource(Q_Linha, QStringLiteral("ID_LINHA_PRODUCAO"), QStringLiteral("DESCRICAO"));

    edtCamara = new TNumEdit(this);
    edtCamara->setObjectName(QStringLiteral("edtCamara"));
    place(edtCamara, 135, 91, 86, 21);
    edtCamara->setAlignment(Qt::AlignRight);
    edtCamara->setDecimals(0);
    edtCamara->setShowSeparator(true);

    btnCamara = new QToolButton(this);
    btnCamara->setObjectName(QStringLiteral("btnCamara"));
    btnCamara->setAutoRaise(true);
    // Without focus of its own, the button can be clicked while the chamber field keeps the focus,
    // so the click alone does not set off that field's exit check on a half-typed code.
    btnCamara->setFocusPolicy(Qt::NoFocus);
    btnCamara->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnCamara->setToolTip(QStringLiteral("Pesquisar câmara (F3)"));
    place(btnCamara, 222, 90, 23, 22);

    txtCamara = new QLabel(kTodas, this);
    txtCamara->setObjectName(QStringLiteral("txtCamara"));
    place(txtCamara, 247, 94, 293, 14);
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSize(8);
    bold.setBold(true);
    txtCamara->setFont(bold);
    QPalette navy = txtCamara->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    txtCamara->setPalette(navy);

    edtDataAbate = new TDateEdit(this);
    edtDataAbate->setObjectName(QStringLiteral("edtDataAbate"));
    place(edtDataAbate, 135, 115, 86, 21);

    rgTipo = new TRadioGroup(this);
    rgTipo->setObjectName(QStringLiteral("rgTipo"));
    // The order of the items matters: AbreRelatorio uses the chosen index directly as the layout
    // number, and rgTipoClick takes index 0 as the layout without a choice of order.
    rgTipo->setItems({QStringLiteral("Sintético"),
                      QStringLiteral("Analítico, Última Pesagem da Meia Carcaça"),
                      QStringLiteral("Analítico, Todas Pesagens da Meia Carcaça")});
    rgTipo->setItemIndex(0);
    place(rgTipo, 128, 146, 411, 48);

    rgOrdenacao = new TRadioGroup(this);
    rgOrdenacao->setObjectName(QStringLiteral("rgOrdenacao"));
    rgOrdenacao->setItems(
        {QStringLiteral("Sequência e Data/Hora Conferência"), QStringLiteral("Data/Hora Conferência")});
    rgOrdenacao->setItemIndex(0);
    place(rgOrdenacao, 128, 198, 411, 33);

    lblLinha = caption(QStringLiteral("lblLinha"), QStringLiteral("Linha"), cmbLinha, 135, 68);
    lblCamara = caption(QStringLiteral("lblCamara"), QStringLiteral("Câmara"), edtCamara, 135, 91);
    lblDataAbate =
        caption(QStringLiteral("lblDataAbate"), QStringLiteral("Data de Abate"), edtDataAbate, 135, 115);
    lblTipo = caption(QStringLiteral("lblTipo"), QStringLiteral("Tipo"), rgTipo, 128, 146);
    lblOrdenacao =
        caption(QStringLiteral("lblOrdenacao"), QStringLiteral("Ordenação"), rgOrdenacao, 128, 198);

    // Tab order: line, chamber, date, type, the toolbar, order.
    setTabOrder(cmbLinha, edtCamara);
    setTabOrder(edtCamara, edtDataAbate);
    setTabOrder(edtDataAbate, rgTipo);
    setTabOrder(rgTipo, Panel_ToolBar);
    setTabOrder(Panel_ToolBar, rgOrdenacao);

    // Comes last, when the fields the handlers read all exist.
    connectHandlers();
}

// The handlers of the fields and buttons, and the toolbar's Exportar and Tendência.
void TF_RPesagemConferenciaCarcaca::connectHandlers()
{
    // "&Imprime" runs the same handler as "&Visualiza"; the sender tells them apart.
    OnImprimeClick = [this](QObject *s) { B_VisualizaClick(s); };
    edtCamara->OnKeyDown = [this](TNumEdit *, int &key, Qt::KeyboardModifiers shift) {
        edtCamaraKeyDown(edtCamara, key, shift);
    };
    edtCamara->OnExit = [this](TNumEdit *) { edtCamaraExit(edtCamara); };
    connect(btnCamara, &QToolButton::clicked, this, app::guarded([this] { btnCamaraClick(btnCamara); }));
    rgTipo->OnClick = [this](QObject *s) { rgTipoClick(s); };
    // Export: the chosen layout's rows (every column) and its report, run with the form's current parameters.
    B_Exportar->setVisible(true);
    // Tendência: the chill loss across days, on the toolbar after Exportar.
    B_Tendencia = flatButton(ToolBar1, QStringLiteral("B_Tendencia"), QStringLiteral("&Tendência"),
                             QStringLiteral("A quebra de frio por dia, num período"));
    // Puts the button just right of B_Exportar. If the toolbar's layout is not a box layout, the
    // button stays where flatButton left it.
    if (auto *bar = qobject_cast<QBoxLayout *>(ToolBar1->layout()))
        bar->insertWidget(bar->indexOf(B_Exportar) + 1, B_Tendencia);
    siLang_F_Print_Form5->addEntry(
        {QStringLiteral("B_Tendencia"),
         QStringLiteral("caption"),
         {QStringLiteral("&Tendência"), QStringLiteral("&Tendencia"), QStringLiteral("&Trend")}});
    siLang_F_Print_Form5->addEntry({QStringLiteral("B_Tendencia"),
                                    QStringLiteral("hint"),
                                    {QStringLiteral("A quebra de frio por dia, num período"),
                                     QStringLiteral("La merma por frío por día, en un período"),
                                     QStringLiteral("The chill loss per day, over a range of days")}});
    connect(B_Tendencia, &QToolButton::clicked, this,
            app::guarded([this] { guardedRun([this](QObject *s) { B_TendenciaClick(s); }, B_Tendencia); }));
    // The same guard as Visualiza and Imprime: the chamber typed is checked first, one click at a time.
    connect(B_Exportar, &QToolButton::clicked, this,
            app::guarded([this] { guardedRun([this](QObject *s) { B_ExportarClick(s); }, B_Exportar); }));
}

// Opens the chosen layout afresh, so the export follows the fields as they stand now. queryOf then
// finds the query that AbreRelatorio has just run for that report; a null report means there is
// nothing to export.
void TF_RPesagemConferenciaCarcaca::B_ExportarClick(QObject *)
{
    rw::Report *report = AbreRelatorio();
    if (!report) return;
    exportar_relatorio(queryOf(report), report, 0);
}

TF_RPesagemConferenciaCarcaca::~TF_RPesagemConferenciaCarcaca() = default;

// closed() goes out only if the event is still accepted after QWidget has handled it, so a refused
// close tells listeners nothing.
void TF_RPesagemConferenciaCarcaca::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}

void TF_RPesagemConferenciaCarcaca::FormCreate(QObject *sender)
{
    TF_Print_Form5::FormCreate(sender);
    sql_base_analitico = reports->sqlBaseAnalitico;
    sql_base_analitico_pesagens = reports->sqlBaseAnaliticoPesagens;
}

// Showing the form resets the date to the server's current day and the line to the default one;
// chamber, layout and order are not touched here.
void TF_RPesagemConferenciaCarcaca::FormShow(QObject *sender)
{
    TF_Print_Form5::FormShow(sender);
    edtDataAbate->setDate(DataHoraServidor().date());
    cmbLinha->setKeyValue(reports->defaultLine());
}

void TF_RPesagemConferenciaCarcaca::edtCamaraKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) btnCamaraClick(btnCamara);
}

// The search's answer is written to the field by code, so the exit check is called by hand to
// refresh the description beside it. A null or invalid answer, as when nothing was chosen, leaves
// the typed code as it was.
void TF_RPesagemConferenciaCarcaca::btnCamaraClick(QObject *sender)
{
    edtCamara->setFocus();
    const QVariant chosen =
        F_PesquisaGlobal5->Open(report::sqlPesquisaCamara(), 1, 1, 1, pgWordSearch, QString());
    if (chosen.isNull() || !chosen.isValid()) return;
    edtCamara->setValue(static_cast<long double>(chosen.toDouble()));
    edtCamaraExit(sender);
}

// Turns the typed code into the description beside it. Code 0 shows the text for all chambers; a
// code without a description clears the text, puts the focus back in the field and aborts, so the
// action that led here does not go on with a chamber that was not found.
void TF_RPesagemConferenciaCarcaca::edtCamaraExit(QObject *)
{
    const double codigo = static_cast<double>(edtCamara->Value());
    if (codigo == 0) {
        txtCamara->setText(kTodas);
        return;
    }
    const QVariant descricao = report::Reports::chamberDescription(codigo);
    if (descricao.isNull()) {
        app::messageDlg(QStringLiteral("ATENÇÃO! Câmara não localizado. Por favor verifique."),
                        app::MsgIcon::Warning, app::Ok);
        txtCamara->clear();
        edtCamara->setFocus();
        app::silentAbort();
    }
    txtCamara->setText(descricao.toString());
}

// Only the two analytic layouts, items 1 and 2, list single weighings whose order can be chosen.
void TF_RPesagemConferenciaCarcaca::rgTipoClick(QObject *)
{
    rgOrdenacao->setEnabled(rgTipo->ItemIndex() > 0);
}

// A line left empty becomes 0, as an empty chamber is. The order is passed on even when its radio
// group is disabled, and the from and to days stay unset for AbreTendencia to fill in.
report::Parameters TF_RPesagemConferenciaCarcaca::parameters(int layout) const
{
    report::Parameters p;
    const QVariant linha = cmbLinha->KeyValue();
    p.line = linha.isNull() ? 0 : linha.toDouble();
    p.camara = static_cast<double>(edtCamara->Value());
    p.date = edtDataAbate->Date();
    p.layout = layout;
    p.order = rgOrdenacao->ItemIndex();
    return p;
}

rw::Report *TF_RPesagemConferenciaCarcaca::AbreRelatorio()
{
    // Written as a negated comparison so that zero, a negative value and a NaN are all refused.
    if (!(edtDataAbate->DateValue() > 0)) {
        app::messageDlg(
            QStringLiteral("ATENÇÃO! É necessário informar a Data de Abate. Por favor verifique."),
            app::MsgIcon::Warning, app::Ok);
        app::silentAbort();
    }
    const int layout = rgTipo->ItemIndex();
    // With no item chosen the index is below the first layout and the result is null, without a
    // message; callers must test for it.
    if (layout < report::kSynthetic || layout > report::kAllWeighings) return nullptr;
    const std::optional<report::Opened> opened = reports->open(parameters(layout));
    if (!opened) {
        app::messageDlg(QStringLiteral("Não existem dados."), app::MsgIcon::Warning, app::Ok);
        app::silentAbort();
    }
    return opened->report;
}

// The range dialog starts from the form's slaughter date, or from the server's day if that is
// empty. The dialog object lives until the end of the handler because its answers are read after
// it has closed.
void TF_RPesagemConferenciaCarcaca::B_TendenciaClick(QObject *sender)
{
    std::unique_ptr<TF_TendenciaPeriodo> dialog(new TF_TendenciaPeriodo(
        edtDataAbate->Date().isValid() ? edtDataAbate->Date() : DataHoraServidor().date(), this));
    if (dialog->exec() != QDialog::Accepted) return;
    rw::Report *report = AbreTendencia(dialog->from(), dialog->to());
    if (dialog->exportar()) {
        exportar_relatorio(Q_Tendencia, report, 0, reports->fileShape(parameters(report::kTrendLayout)));
        return;
    }
    report->deviceType = QStringLiteral("Screen");
    report->allowPrintToFile = true;
    Preview(sender, report);
}

rw::Report *TF_RPesagemConferenciaCarcaca::AbreTendencia(const QDate &from, const QDate &to)
{
    report::Parameters p = parameters(report::kTrendLayout);
    // The single date is cleared so that the range alone says which days are read; parameters()
    // had filled it in from the form.
    p.date = QDate();
    p.from = from;
    p.to = to;
    // A long range takes seconds to read: on the screen a window says so after a moment, and its button
    // stops the reading.
    std::unique_ptr<QProgressDialog> progress;
    bool cancelled = false;
    QElapsedTimer clock;
    // Starting at -1000 makes the first test of the 40 ms interval pass, even with
    // trendProgressAfterMs set to 0.
    qint64 lastEvents = -1000; // the window paints at once
    std::function<bool()> whileReading;
    // On a hidden form whileReading stays empty: no window opens and the reading cannot be
    // cancelled.
    if (isVisible()) {
        clock.start();
        // Called again and again while the rows are read; returning false asks for a stop. It
        // holds progress, cancelled, clock and lastEvents by reference, so it must not be kept or
        // called after this method returns.
        whileReading = [&, from, to] {
            if (!progress && clock.elapsed() >= trendProgressAfterMs) {
                progress =
                    std::make_unique<QProgressDialog>(QStringLiteral("Lendo os dias de %1 a %2 ...")
                                                          .arg(text::dateToStr(from), text::dateToStr(to)),
                                                      QStringLiteral("Cancelar"), 0, 0, this);
                progress->setObjectName(QStringLiteral("F_TendenciaProgresso"));
                progress->setWindowTitle(QStringLiteral("Tendência"));
                progress->setWindowModality(Qt::ApplicationModal);
                // The wait has already been done with the clock above, so the dialog must not add
                // its own delay. Its range of 0 to 0 shows a busy bar, as the number of rows is
                // not known.
                progress->setMinimumDuration(0);
                progress->show();
            }
            // Events are handled at most once every 40 ms, about 25 times a second, so that
            // repainting does not slow the reading. The Cancelar click is noticed only here,
            // through processEvents.
            if (progress && clock.elapsed() - lastEvents >= 40) {
                lastEvents = clock.elapsed();
                progress->setValue(0);
                QCoreApplication::processEvents();
                cancelled = progress->wasCanceled();
            }
            return !cancelled;
        };
    }
    std::optional<report::Opened> opened;
    try {
        opened = reports->open(p, whileReading);
    } catch (const db::DbError &) {
        // A cancelled reading comes out of open() as a DbError too. The flag tells it from a real
        // database error, which is passed on.
        if (cancelled) app::silentAbort();
        throw;
    }
    // Closed before any message box, since the progress window is application modal and would
    // stand in its way.
    progress.reset();
    if (!opened) {
        app::messageDlg(QStringLiteral("Não existem dados."), app::MsgIcon::Warning, app::Ok);
        app::silentAbort();
    }
    return opened->report;
}

// The sender decides where the report goes: B_Visualiza to the preview, any other sender to the
// printer. The base class handler runs first, and if it throws, no query is opened.
void TF_RPesagemConferenciaCarcaca::B_VisualizaClick(QObject *sender)
{
    TF_Print_Form5::B_VisualizaClick(sender);
    rw::Report *report = AbreRelatorio();
    if (!report) return;
    if (sender == B_Visualiza) {
        report->deviceType = QStringLiteral("Screen");
        report->allowPrintToFile = true;
        Preview(sender, report);
    } else {
        report->deviceType = QStringLiteral("Printer");
        report->dialogParent = this;
        report->print();
    }
}

db::Query *TF_RPesagemConferenciaCarcaca::queryOf(const rw::Report *report) const
{
    return reports->queryOf(report);
}

// This and the handlers below only pass the call on to `reports`, so the printing rules live in
// one place.
void TF_RPesagemConferenciaCarcaca::ppRelatorioSinteticoBeforePrint()
{
    reports->ppRelatorioSinteticoBeforePrint();
}
void TF_RPesagemConferenciaCarcaca::ppRelatorioAnaliticoBeforePrint()
{
    reports->ppRelatorioAnaliticoBeforePrint();
}
void TF_RPesagemConferenciaCarcaca::ppRelatorioAnaliticoTodasPesagensBeforePrint()
{
    reports->ppRelatorioAnaliticoTodasPesagensBeforePrint();
}
void TF_RPesagemConferenciaCarcaca::ppDetailBand2BeforePrint()
{
    reports->ppDetailBand2BeforePrint();
}
void TF_RPesagemConferenciaCarcaca::ppSummaryBand1BeforePrint()
{
    reports->ppSummaryBand1BeforePrint();
}
void TF_RPesagemConferenciaCarcaca::ppDetailBand1BeforePrint()
{
    reports->ppDetailBand1BeforePrint();
}
void TF_RPesagemConferenciaCarcaca::ppDetailBand3BeforePrint()
{
    reports->ppDetailBand3BeforePrint();
}
