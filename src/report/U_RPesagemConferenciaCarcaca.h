#pragma once

#include "forms/C_Print_Form5.h"
#include "report/parameters.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QToolButton;
class TNumEdit;
class TDateEdit;
class TRadioGroup;
class TDBLookupComboBox;

namespace report
{
class Reports;
}

// The carcass weighing check report form: production line, chamber, slaughter date, layout and order; runs
// the layout's statement and hands its report to the preview or the printer.
class TF_RPesagemConferenciaCarcaca : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_RPesagemConferenciaCarcaca(QWidget *owner = nullptr);
    ~TF_RPesagemConferenciaCarcaca() override;

    QLabel *lblLinha;
    QLabel *lblCamara;
    QLabel *lblDataAbate;
    QLabel *lblTipo;
    QLabel *lblOrdenacao;
    TDBLookupComboBox *cmbLinha;
    TNumEdit *edtCamara;
    QToolButton *btnCamara;
    QLabel *txtCamara;
    TDateEdit *edtDataAbate;
    TRadioGroup *rgTipo;
    TRadioGroup *rgOrdenacao;

    db::Query *Q_Linha;
    db::Query *Q_RelatorioSintetico;
    db::Query *Q_RelatorioAnalitico;
    db::Query *Q_RelatorioAnaliticoTodasPesagens;
    rw::Report *ppRelatorioSintetico;
    rw::Report *ppRelatorioAnalitico;
    rw::Report *ppRelatorioAnaliticoTodasPesagens;
    db::Query *Q_Tendencia;
    QToolButton *B_Tendencia;
    rw::Report *ppRelatorioTendencia;

    QString sql_base_analitico;
    QString sql_base_analitico_pesagens;
    // The statements and layouts (the pointers above are theirs): what every way into the report opens.
    report::Reports *reports;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void B_VisualizaClick(QObject *sender) override;
    void B_ExportarClick(QObject *sender);
    // Tendência: the range dialog, then the trend in the preview.
    void B_TendenciaClick(QObject *sender);
    void edtCamaraKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void btnCamaraClick(QObject *sender);
    void edtCamaraExit(QObject *sender);
    void rgTipoClick(QObject *sender);

    // Report handlers: the logo at the start of a print, the colours of the weight fields per line (the
    // reports' own, which run them).
    void ppRelatorioSinteticoBeforePrint();
    void ppRelatorioAnaliticoBeforePrint();
    void ppRelatorioAnaliticoTodasPesagensBeforePrint();
    void ppDetailBand2BeforePrint();
    void ppSummaryBand1BeforePrint();
    void ppDetailBand1BeforePrint();
    void ppDetailBand3BeforePrint();

    // Checks the date, opens the chosen layout's statement with the form's parameters and returns its
    // report (null for an unknown layout index). No rows: the "no data" warning and a silent abort.
    rw::Report *AbreRelatorio();
    // The chill-loss trend of the form's line and chamber over a range of slaughter days: its statement
    // opened and its report (the target band from the deployment's settings). No rows: as AbreRelatorio.
    rw::Report *AbreTendencia(const QDate &from, const QDate &to);
    // How long the trend's reading runs on the screen before its progress window shows.
    int trendProgressAfterMs = 400;
    // The query behind a report of this form.
    db::Query *queryOf(const rw::Report *report) const;

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void connectHandlers();
    // The parameters of the form's fields for a layout.
    report::Parameters parameters(int layout) const;
};

extern QPointer<TF_RPesagemConferenciaCarcaca> F_RPesagemConferenciaCarcaca;
