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
#include "report/U_RPesagemConferenciaCarcaca_Layouts.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "report/U_RPesagemConferenciaCarcaca_Tendencia.h"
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

QPointer<TF_RPesagemConferenciaCarcaca> F_RPesagemConferenciaCarcaca;

namespace
{

const QString kTodas = QStringLiteral("<Todas>");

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
    if (!f) return 0;
    const QVariant v = q->currentValue(f->index());
    return v.isNull() ? 0 : v.toDouble();
}

void setColor(rw::Report *report, const QStringList &names, const QColor &color)
{
    for (const QString &n : names)
        if (rw::Component *c = report->findComponent(n)) c->font.color = color;
}

} // namespace

TF_RPesagemConferenciaCarcaca::TF_RPesagemConferenciaCarcaca(QWidget *owner) : TF_Print_Form5(owner)
{
    setObjectName(QStringLiteral("F_RPesagemConferenciaCarcaca"));
    setWindowTitle(QStringLiteral("Pesagem Conferência Carcaça"));
    // Positions are those of a 96 dpi screen; a denser screen scales them.
    const QScreen *screen = this->screen();
    const double k = screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
    const auto px = [k](int v) { return static_cast<int>(std::lround(v * k)); };
    const auto place = [&](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    setFixedSize(px(561), px(272));

    const auto caption = [&](const QString &name, const QString &text, QWidget *buddy, int left, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(l, left - 110, top, 104, 21);
        l->setBuddy(buddy);
        return l;
    };

    Q_Linha = reportQuery(this, QStringLiteral("Q_Linha"), report::sqlLinha());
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

    Q_RelatorioSintetico =
        reportQuery(this, QStringLiteral("Q_RelatorioSintetico"), report::sqlRelatorioSintetico());
    Q_RelatorioAnalitico =
        reportQuery(this, QStringLiteral("Q_RelatorioAnalitico"), report::sqlRelatorioAnalitico());
    Q_RelatorioAnaliticoTodasPesagens = reportQuery(this, QStringLiteral("Q_RelatorioAnaliticoTodasPesagens"),
                                                    report::sqlRelatorioAnaliticoTodasPesagens());
    DBPipeline_RelatorioSintetico = std::make_unique<rw::QueryDataSource>(Q_RelatorioSintetico);
    DBPipeline_RelatorioAnalitico = std::make_unique<rw::QueryDataSource>(Q_RelatorioAnalitico);
    DBPipeline_RelatorioAnalitico1 = std::make_unique<rw::QueryDataSource>(Q_RelatorioAnaliticoTodasPesagens);
    Q_Tendencia = reportQuery(this, QStringLiteral("Q_Tendencia"), report::sqlTendencia());
    DBPipeline_Tendencia = std::make_unique<rw::QueryDataSource>(Q_Tendencia);

    // Each report: its layout over its pipeline, its logo handler and the colour handler of its lines.
    const auto makeReport = [this](const QString &name, void (*build)(rw::Report &), rw::DataSource *pipeline,
                                   void (TF_RPesagemConferenciaCarcaca::*logo)(),
                                   void (TF_RPesagemConferenciaCarcaca::*colours)()) {
        auto *r = new rw::Report(this);
        r->setObjectName(name);
        build(*r);
        r->setDataSource(pipeline);
        r->beforePrint = [this, logo] { (this->*logo)(); };
        r->detail()->beforePrint = [this, colours] { (this->*colours)(); };
        return r;
    };
    ppRelatorioSintetico = makeReport(QStringLiteral("ppRelatorioSintetico"), report::buildRelatorioSintetico,
                                      DBPipeline_RelatorioSintetico.get(),
                                      &TF_RPesagemConferenciaCarcaca::ppRelatorioSinteticoBeforePrint,
                                      &TF_RPesagemConferenciaCarcaca::ppDetailBand2BeforePrint);
    ppRelatorioSintetico->summary()->beforePrint = [this] { ppSummaryBand1BeforePrint(); };
    ppRelatorioAnalitico = makeReport(QStringLiteral("ppRelatorioAnalitico"), report::buildRelatorioAnalitico,
                                      DBPipeline_RelatorioAnalitico.get(),
                                      &TF_RPesagemConferenciaCarcaca::ppRelatorioAnaliticoBeforePrint,
                                      &TF_RPesagemConferenciaCarcaca::ppDetailBand1BeforePrint);
    ppRelatorioAnaliticoTodasPesagens =
        makeReport(QStringLiteral("ppRelatorioAnaliticoTodasPesagens"),
                   report::buildRelatorioAnaliticoTodasPesagens, DBPipeline_RelatorioAnalitico1.get(),
                   &TF_RPesagemConferenciaCarcaca::ppRelatorioAnaliticoTodasPesagensBeforePrint,
                   &TF_RPesagemConferenciaCarcaca::ppDetailBand3BeforePrint);

    ppRelatorioTendencia = new rw::Report(this);
    ppRelatorioTendencia->setObjectName(QStringLiteral("ppRelatorioTendencia"));
    const auto [minPercent, maxPercent] = config::DeploymentSettings::trendLossBand();
    report::buildRelatorioTendencia(*ppRelatorioTendencia, report::TrendTarget{minPercent, maxPercent});
    ppRelatorioTendencia->setDataSource(DBPipeline_Tendencia.get());
    // The layout's own start (the chart) after the logo.
    const auto drawChart = ppRelatorioTendencia->beforePrint;
    ppRelatorioTendencia->beforePrint = [this, drawChart] {
        loadLogo(static_cast<rw::Image *>(ppRelatorioTendencia->findComponent(QStringLiteral("ppImage3"))));
        drawChart();
    };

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
    if (auto *bar = qobject_cast<QBoxLayout *>(ToolBar1->layout()))
        bar->insertWidget(bar->indexOf(B_Exportar) + 1, B_Tendencia);
    connect(B_Tendencia, &QToolButton::clicked, this,
            app::guarded([this] { guardedRun([this](QObject *s) { B_TendenciaClick(s); }, B_Tendencia); }));
    // The same guard as Visualiza and Imprime: the chamber typed is checked first, one click at a time.
    connect(B_Exportar, &QToolButton::clicked, this,
            app::guarded([this] { guardedRun([this](QObject *s) { B_ExportarClick(s); }, B_Exportar); }));
}

void TF_RPesagemConferenciaCarcaca::B_ExportarClick(QObject *)
{
    rw::Report *report = AbreRelatorio();
    if (!report) return;
    exportar_relatorio(queryOf(report), report, 0);
}

TF_RPesagemConferenciaCarcaca::~TF_RPesagemConferenciaCarcaca()
{
    // The reports read the pipelines; they go first.
    delete ppRelatorioSintetico;
    delete ppRelatorioAnalitico;
    delete ppRelatorioAnaliticoTodasPesagens;
    delete ppRelatorioTendencia;
}

void TF_RPesagemConferenciaCarcaca::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}

void TF_RPesagemConferenciaCarcaca::FormCreate(QObject *sender)
{
    TF_Print_Form5::FormCreate(sender);
    sql_base_analitico = Q_RelatorioAnalitico->sqlText();
    sql_base_analitico_pesagens = Q_RelatorioAnaliticoTodasPesagens->sqlText();
}

void TF_RPesagemConferenciaCarcaca::FormShow(QObject *sender)
{
    TF_Print_Form5::FormShow(sender);
    edtDataAbate->setDate(DataHoraServidor().date());
    Q_Linha->close();
    Q_Linha->open();
    const QVariant empresa = EmpresaAtual();
    Q_Linha->first();
    if (!Q_Linha->locate(QStringLiteral("codigo_empresa"), {empresa})) Q_Linha->first();
    cmbLinha->setKeyValue(
        Q_Linha->isEmpty() ? QVariant(0.0)
                           : QVariant(Q_Linha->fieldByName(QStringLiteral("id_linha_producao")).asFloat()));
}

void TF_RPesagemConferenciaCarcaca::edtCamaraKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3) btnCamaraClick(btnCamara);
}

void TF_RPesagemConferenciaCarcaca::btnCamaraClick(QObject *sender)
{
    edtCamara->setFocus();
    const QVariant chosen =
        F_PesquisaGlobal5->Open(report::sqlPesquisaCamara(), 1, 1, 1, pgWordSearch, QString());
    if (chosen.isNull() || !chosen.isValid()) return;
    edtCamara->setValue(static_cast<long double>(chosen.toDouble()));
    edtCamaraExit(sender);
}

void TF_RPesagemConferenciaCarcaca::edtCamaraExit(QObject *)
{
    const double codigo = static_cast<double>(edtCamara->Value());
    if (codigo == 0) {
        txtCamara->setText(kTodas);
        return;
    }
    const QVariant descricao = BuscaValor(QStringLiteral("KORVA_MAT.CAMARA"), QStringLiteral("DESCRICAO"),
                                          QStringLiteral("CODIGO_CAMARA"), QString(), codigo);
    if (descricao.isNull()) {
        app::messageDlg(QStringLiteral("ATENÇÃO! Câmara não localizado. Por favor verifique."),
                        app::MsgIcon::Warning, app::Ok);
        txtCamara->clear();
        edtCamara->setFocus();
        app::silentAbort();
    }
    txtCamara->setText(descricao.toString());
}

void TF_RPesagemConferenciaCarcaca::rgTipoClick(QObject *)
{
    rgOrdenacao->setEnabled(rgTipo->ItemIndex() > 0);
}

rw::Report *TF_RPesagemConferenciaCarcaca::AbreRelatorio()
{
    if (!(edtDataAbate->DateValue() > 0)) {
        app::messageDlg(
            QStringLiteral("ATENÇÃO! É necessário informar a Data de Abate. Por favor verifique."),
            app::MsgIcon::Warning, app::Ok);
        app::silentAbort();
    }
    db::Query *query = nullptr;
    rw::Report *report = nullptr;
    switch (rgTipo->ItemIndex()) {
    case 0:
        query = Q_RelatorioSintetico;
        report = ppRelatorioSintetico;
        query->close();
        break;
    case 1:
        query = Q_RelatorioAnalitico;
        report = ppRelatorioAnalitico;
        query->close();
        query->setSql(sql_base_analitico);
        query->addSql(
            rgOrdenacao->ItemIndex() == 0
                ? QStringLiteral(" order by x.codigo_camara, x.sequencia_abate, x.data_conferencia ")
                : QStringLiteral(" order by x.codigo_camara, x.data_conferencia, x.data"));
        break;
    case 2:
        query = Q_RelatorioAnaliticoTodasPesagens;
        report = ppRelatorioAnaliticoTodasPesagens;
        query->close();
        query->setSql(sql_base_analitico_pesagens);
        query->addSql(rgOrdenacao->ItemIndex() == 0
                          ? QStringLiteral(" order by t.codigo_camara, t.sequencia_abate, t.banda, "
                                           "t.data_conferencia ")
                          : QStringLiteral(" order by t.codigo_camara, t.data_conferencia, t.data "));
        break;
    default:
        return nullptr;
    }
    const QVariant linha = cmbLinha->KeyValue();
    query->paramByName(QStringLiteral("id_linha_producao")).setAsFloat(linha.isNull() ? 0 : linha.toDouble());
    query->paramByName(QStringLiteral("data_abate")).setAsDate(edtDataAbate->Date());
    query->paramByName(QStringLiteral("codigo_camara")).setAsFloat(static_cast<double>(edtCamara->Value()));
    query->open();
    if (query->isEmpty()) {
        app::messageDlg(QStringLiteral("Não existem dados."), app::MsgIcon::Warning, app::Ok);
        app::silentAbort();
    }
    return report;
}

void TF_RPesagemConferenciaCarcaca::B_TendenciaClick(QObject *sender)
{
    std::unique_ptr<TF_TendenciaPeriodo> dialog(new TF_TendenciaPeriodo(
        edtDataAbate->Date().isValid() ? edtDataAbate->Date() : DataHoraServidor().date(), this));
    if (dialog->exec() != QDialog::Accepted) return;
    rw::Report *report = AbreTendencia(dialog->from(), dialog->to());
    if (dialog->exportar()) {
        exportar_relatorio(Q_Tendencia, report, 0, report::trendFileColumns());
        return;
    }
    report->deviceType = QStringLiteral("Screen");
    report->allowPrintToFile = true;
    Preview(sender, report);
}

rw::Report *TF_RPesagemConferenciaCarcaca::AbreTendencia(const QDate &from, const QDate &to)
{
    Q_Tendencia->close();
    const QVariant linha = cmbLinha->KeyValue();
    Q_Tendencia->paramByName(QStringLiteral("id_linha_producao"))
        .setAsFloat(linha.isNull() ? 0 : linha.toDouble());
    Q_Tendencia->paramByName(QStringLiteral("data_inicial")).setAsDate(from);
    Q_Tendencia->paramByName(QStringLiteral("data_final")).setAsDate(to);
    Q_Tendencia->paramByName(QStringLiteral("codigo_camara"))
        .setAsFloat(static_cast<double>(edtCamara->Value()));
    // A long range takes seconds to read: on the screen a window says so after a moment, and its button
    // stops the reading.
    std::unique_ptr<QProgressDialog> progress;
    bool cancelled = false;
    QElapsedTimer clock;
    qint64 lastEvents = -1000; // the window paints at once
    if (isVisible()) {
        clock.start();
        Q_Tendencia->setWhileRunning([&, from, to] {
            if (!progress && clock.elapsed() >= trendProgressAfterMs) {
                progress =
                    std::make_unique<QProgressDialog>(QStringLiteral("Lendo os dias de %1 a %2 ...")
                                                          .arg(text::dateToStr(from), text::dateToStr(to)),
                                                      QStringLiteral("Cancelar"), 0, 0, this);
                progress->setObjectName(QStringLiteral("F_TendenciaProgresso"));
                progress->setWindowTitle(QStringLiteral("Tendência"));
                progress->setWindowModality(Qt::ApplicationModal);
                progress->setMinimumDuration(0);
                progress->show();
            }
            if (progress && clock.elapsed() - lastEvents >= 40) {
                lastEvents = clock.elapsed();
                progress->setValue(0);
                QCoreApplication::processEvents();
                cancelled = progress->wasCanceled();
            }
            return !cancelled;
        });
    }
    const auto done = qScopeGuard([this] { Q_Tendencia->setWhileRunning({}); });
    try {
        Q_Tendencia->open();
    } catch (const db::DbError &) {
        if (cancelled) app::silentAbort();
        throw;
    }
    progress.reset();
    if (Q_Tendencia->isEmpty()) {
        app::messageDlg(QStringLiteral("Não existem dados."), app::MsgIcon::Warning, app::Ok);
        app::silentAbort();
    }
    return ppRelatorioTendencia;
}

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
    if (report == ppRelatorioSintetico) return Q_RelatorioSintetico;
    if (report == ppRelatorioAnalitico) return Q_RelatorioAnalitico;
    if (report == ppRelatorioAnaliticoTodasPesagens) return Q_RelatorioAnaliticoTodasPesagens;
    if (report == ppRelatorioTendencia) return Q_Tendencia;
    return nullptr;
}

void TF_RPesagemConferenciaCarcaca::loadLogo(rw::Image *image)
{
    if (!image || !image->visible || image->tag != 0) return;
    image->tag = 1;
    try {
        image->picture = LogotipoEmpresa();
    } catch (...) {
        // No logo, no message: the report prints with an empty logo box.
    }
}

void TF_RPesagemConferenciaCarcaca::ppRelatorioSinteticoBeforePrint()
{
    loadLogo(static_cast<rw::Image *>(ppRelatorioSintetico->findComponent(QStringLiteral("ppImage2"))));
}
void TF_RPesagemConferenciaCarcaca::ppRelatorioAnaliticoBeforePrint()
{
    loadLogo(static_cast<rw::Image *>(ppRelatorioAnalitico->findComponent(QStringLiteral("ppImage1"))));
}
void TF_RPesagemConferenciaCarcaca::ppRelatorioAnaliticoTodasPesagensBeforePrint()
{
    loadLogo(static_cast<rw::Image *>(
        ppRelatorioAnaliticoTodasPesagens->findComponent(QStringLiteral("ppImage3"))));
}

void TF_RPesagemConferenciaCarcaca::ppDetailBand2BeforePrint()
{
    const QStringList fields = {
        QStringLiteral("lblPeso_QuenteSintetico"), QStringLiteral("lblPeso_FrioSintetico"),
        QStringLiteral("lblPeso_QuebraSintetico"), QStringLiteral("lblPeso_PercentualQuebraSintetico")};
    setColor(ppRelatorioSintetico, fields, report::checkGreen());
    if (numberOf(Q_RelatorioSintetico, QStringLiteral("QUEBRA_CAMARA")) < 0)
        setColor(ppRelatorioSintetico, fields, report::red());
}

void TF_RPesagemConferenciaCarcaca::ppSummaryBand1BeforePrint()
{
    const QStringList fields = {QStringLiteral("lblPeso_QuenteSinteticoTotal"),
                                QStringLiteral("lblPeso_FrioSinteticoTotal"),
                                QStringLiteral("lblPeso_QuebraSinteticoTotal"),
                                QStringLiteral("lblPeso_PercentualQuebraSinteticoTotal")};
    setColor(ppRelatorioSintetico, fields, report::checkGreen());
    if (numberOf(Q_RelatorioSintetico, QStringLiteral("QUEBRA_GERAL")) < 0)
        setColor(ppRelatorioSintetico, fields, report::red());
}

void TF_RPesagemConferenciaCarcaca::ppDetailBand1BeforePrint()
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
    setColor(ppRelatorioAnalitico, line, report::black());
    if (b1 > 0 && b2 > 0)
        setColor(ppRelatorioAnalitico, line,
                 numberOf(q, QStringLiteral("QUEBRA")) < 0 ? report::red() : report::checkGreen());
    if (b1 > 0)
        setColor(ppRelatorioAnalitico, half1,
                 numberOf(q, QStringLiteral("PESO1")) < b1 ? report::red() : report::checkGreen());
    if (b2 > 0)
        setColor(ppRelatorioAnalitico, half2,
                 numberOf(q, QStringLiteral("PESO2")) < b2 ? report::red() : report::checkGreen());
}

void TF_RPesagemConferenciaCarcaca::ppDetailBand3BeforePrint()
{
    db::Query *q = Q_RelatorioAnaliticoTodasPesagens;
    const QStringList fields = {
        QStringLiteral("pplbl_pesoquente"), QStringLiteral("pplbl_pesoconferencia_pesagens"),
        QStringLiteral("pplbl_pesoquebra_pesagens"), QStringLiteral("pplbl_percentualquebra_pesagens")};
    setColor(ppRelatorioAnaliticoTodasPesagens, fields, report::black());
    setColor(ppRelatorioAnaliticoTodasPesagens, fields,
             numberOf(q, QStringLiteral("PESO_QUENTE")) >= numberOf(q, QStringLiteral("PESO_CONFERENCIA"))
                 ? report::checkGreen()
                 : report::red());
}
