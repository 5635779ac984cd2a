// The report form on the hand-built plant: its opening state, the chamber edit and search, the runs and
// their messages, the preview, the printer and the run without windows.

#include "app/silentabort.h"
#include "calc.h"
#include "config/deploymentsettings.h"
#include "db/query.h"
#include "forms/C_Form5.h"
#include "forms/DBLookupComboBox.h"
#include "forms/DateEdit.h"
#include "forms/NumEdit.h"
#include "forms/RadioGroup.h"
#include "forms/U_Preview.h"
#include "forms/U_RelatorioExportar.h"
#include "frame/BatchReport.h"
#include "hosttools.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "report/U_RPesagemConferenciaCarcaca_Tendencia.h"
#include "reportfixture.h"
#include "reportwriter/report.h"
#include "reportwriter/viewer.h"
#include "search/C_PesquisaGlobal5.h"
#include "usersetting.h"

#include "lang/langcomponent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

const QString kNoData = QStringLiteral("Não existem dados.");
const QString kNoChamber = QStringLiteral("ATENÇÃO! Câmara não localizado. Por favor verifique.");
const QString kNoDate =
    QStringLiteral("ATENÇÃO! É necessário informar a Data de Abate. Por favor verifique.");

class ReportFormTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
        form_.reset(createForm<TF_RPesagemConferenciaCarcaca>());
    }
    void TearDown() override
    {
        form_.reset();
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
        ReportDbTest::TearDown();
    }
    void show()
    {
        form_->show();
        QApplication::setActiveWindow(form_.get());
        form_->activateWindow();
    }
    // Runs a handler as the dispatcher would; true when it ended with a silent abort.
    template <typename F> bool aborted(F handler)
    {
        try {
            handler();
        } catch (const app::SilentAbort &) {
            return true;
        }
        return false;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : ui_.messages)
            out << m.text;
        return out;
    }
    static QString run(const QStringList &args) { return hosttools::output(args.first(), args.mid(1)); }

    RecordingUiServices ui_;
    std::unique_ptr<TF_RPesagemConferenciaCarcaca> form_;
};

TEST_F(ReportFormTest, OpensOnTheServerDateAndTheCurrentCompanysFirstLine)
{
    show();
    EXPECT_EQ(form_->edtDataAbate->Date(), QDate(2026, 3, 12)) << "the server's date, not the workstation's";
    ASSERT_EQ(form_->cmbLinha->count(), 2) << "the inactive line is not listed";
    EXPECT_EQ(form_->cmbLinha->itemText(0), QStringLiteral("A LINHA DOIS")) << "by description";
    EXPECT_EQ(form_->cmbLinha->KeyValue().toInt(), 1) << "the first line of company 1";
    EXPECT_EQ(form_->cmbLinha->currentText(), QStringLiteral("LINHA UM"));
    EXPECT_EQ(form_->txtCamara->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(form_->rgTipo->ItemIndex(), 0);
    EXPECT_EQ(form_->rgOrdenacao->ItemIndex(), 0);
    EXPECT_TRUE(form_->rgOrdenacao->isEnabled());
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Pesagem Conferência Carcaça"));
    EXPECT_EQ(form_->rgTipo->button(2)->text(), QStringLiteral("Analítico, Todas Pesagens da Meia Carcaça"));

    // A company without lines of its own: the list's first line.
    raw(QStringLiteral("INSERT INTO \"korva_fis.empresa\" VALUES (7, 'SEM LINHAS', NULL)"));
    raw(QStringLiteral("INSERT INTO \"korva.usuario_empresa\" VALUES ('KORVA', 7)"));
    raw(QStringLiteral("SELECT korva_pkg_korva_set_empresa(7)"));
    form_->FormShow(form_.get());
    EXPECT_EQ(form_->cmbLinha->KeyValue().toInt(), 2);
    // A user without lines: an empty list, and every run finds nothing.
    raw(QStringLiteral("DELETE FROM \"korva_pcp.usuario_linha_producao\""));
    form_->FormShow(form_.get());
    EXPECT_EQ(form_->cmbLinha->count(), 0);
    EXPECT_TRUE(form_->cmbLinha->KeyValue().isNull());
    EXPECT_TRUE(aborted([&] { form_->AbreRelatorio(); }));
    EXPECT_EQ(messages(), QStringList{kNoData});
}

TEST_F(ReportFormTest, ChamberValidation)
{
    show();
    const struct {
        double code;
        const char *description; // null: refused
    } cases[] = {{0, "<Todas>"}, {20, "CAMARA B"}, {999, nullptr}, {-5, nullptr}, {40, "CAMARA D"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QApplication::setActiveWindow(form_.get());
        form_->edtCamara->setValue(0);
        form_->cmbLinha->setFocus();
        ui_.messages.clear();
        form_->txtCamara->setText(QStringLiteral("antes"));
        form_->edtCamara->setValue(c.code);
        const bool refused = aborted([&] { form_->edtCamaraExit(form_->edtCamara); });
        EXPECT_EQ(refused, c.description == nullptr);
        if (c.description) {
            EXPECT_EQ(form_->txtCamara->text(), QString::fromUtf8(c.description));
            EXPECT_TRUE(ui_.messages.empty());
        } else {
            EXPECT_EQ(messages(), QStringList{kNoChamber});
            EXPECT_EQ(ui_.messages[0].icon, app::MsgIcon::Warning);
            EXPECT_EQ(ui_.messages[0].buttons, app::Ok);
            EXPECT_TRUE(form_->txtCamara->text().isEmpty());
            EXPECT_TRUE(form_->edtCamara->hasFocus());
        }
    }
    // Leaving the edit runs the same validation; the run guard then refuses the click, on each button that
    // runs the report.
    for (QToolButton *button : {form_->B_Visualiza, form_->B_Exportar}) {
        SCOPED_TRACE(button->objectName().toStdString());
        form_->edtCamara->setValue(999);
        ui_.messages.clear();
        form_->edtCamara->setFocus();
        button->click();
        EXPECT_EQ(messages(), QStringList{kNoChamber}) << "no query ran, no dialog";
    }
}

// A date that is no date (31/02) is refused on leaving the box, which keeps the focus; the run guard then
// refuses a click without asking for a date that was typed. An empty box leaves quietly.
TEST_F(ReportFormTest, ADateThatIsNoDateIsRefusedOnLeavingTheBox)
{
    show();
    const QString kInvalidDate = QStringLiteral("ATENÇÃO! Data inválida. Por favor verifique.");
    const struct {
        const char *typed;
        bool refused;
    } cases[] = {{"31022026", true}, {"1503", true}, {"10032026", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QApplication::setActiveWindow(form_.get());
        form_->edtDataAbate->setFocus();
        form_->edtDataAbate->setText(QString());
        form_->edtDataAbate->home(false);
        QTest::keyClicks(form_->edtDataAbate, QString::fromLatin1(c.typed));
        ui_.messages.clear();
        form_->cmbLinha->setFocus();
        EXPECT_EQ(messages(), c.refused ? QStringList{kInvalidDate} : QStringList());
        EXPECT_EQ(form_->edtDataAbate->hasFocus(), c.refused);
        EXPECT_EQ(form_->edtDataAbate->lastExitSucceeded(), !c.refused);
    }
    form_->edtDataAbate->setText(QStringLiteral("31/02/2026"));
    form_->edtDataAbate->setFocus();
    ui_.messages.clear();
    form_->B_Visualiza->click();
    EXPECT_EQ(messages(), QStringList{kInvalidDate}) << "not the message that asks for a date";
}

TEST_F(ReportFormTest, ChamberSearchFromTheButtonAndF3)
{
    show();
    // The search lists chambers by code; a word that finds one row confirms it.
    onNextModal([](QWidget *w) {
        auto *d = qobject_cast<TF_PesquisaGlobal5 *>(w);
        ASSERT_NE(d, nullptr);
        d->Word_Search->setText(QStringLiteral("20"));
        d->Word_Search->setFocus();
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
    });
    form_->btnCamara->click();
    EXPECT_EQ(static_cast<double>(form_->edtCamara->Value()), 20);
    EXPECT_EQ(form_->txtCamara->text(), QStringLiteral("CAMARA B"));

    // Cancelled: nothing changes.
    rejectNextModal();
    form_->btnCamara->click();
    EXPECT_EQ(static_cast<double>(form_->edtCamara->Value()), 20);
    EXPECT_EQ(form_->txtCamara->text(), QStringLiteral("CAMARA B"));

    // F3 in the edit opens the same search.
    bool opened = false;
    onNextModal([&](QWidget *w) {
        opened = qobject_cast<TF_PesquisaGlobal5 *>(w) != nullptr;
        static_cast<QDialog *>(w)->reject();
    });
    form_->edtCamara->setFocus();
    QTest::keyClick(form_->edtCamara, Qt::Key_F3);
    EXPECT_TRUE(opened);
}

TEST_F(ReportFormTest, EachRunSendsTheBaseTextAndOneOrderLine)
{
    show();
    const struct {
        int tipo, ordem;
        db::Query *TF_RPesagemConferenciaCarcaca::*query;
        const char *orderLine; // null: the statement as designed
    } cases[] = {
        {1, 0, &TF_RPesagemConferenciaCarcaca::Q_RelatorioAnalitico,
         " order by x.codigo_camara, x.sequencia_abate, x.data_conferencia "},
        {1, 1, &TF_RPesagemConferenciaCarcaca::Q_RelatorioAnalitico,
         " order by x.codigo_camara, x.data_conferencia, x.data"},
        {1, 1, &TF_RPesagemConferenciaCarcaca::Q_RelatorioAnalitico,
         " order by x.codigo_camara, x.data_conferencia, x.data"},
        {2, 0, &TF_RPesagemConferenciaCarcaca::Q_RelatorioAnaliticoTodasPesagens,
         " order by t.codigo_camara, t.sequencia_abate, t.banda, t.data_conferencia "},
        {2, 1, &TF_RPesagemConferenciaCarcaca::Q_RelatorioAnaliticoTodasPesagens,
         " order by t.codigo_camara, t.data_conferencia, t.data "},
        {0, 1, &TF_RPesagemConferenciaCarcaca::Q_RelatorioSintetico, nullptr},
    };
    form_->edtDataAbate->setDate(day());
    const QString synthetic = form_->Q_RelatorioSintetico->sqlText();
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(c.tipo).arg(c.ordem).toStdString());
        form_->rgTipo->setItemIndex(c.tipo);
        form_->rgTipoClick(form_->rgTipo);
        EXPECT_EQ(form_->rgOrdenacao->isEnabled(), c.tipo > 0);
        form_->rgOrdenacao->setItemIndex(c.ordem);
        rw::Report *report = form_->AbreRelatorio();
        db::Query *q = form_.get()->*c.query;
        EXPECT_EQ(form_->queryOf(report), q);
        EXPECT_TRUE(q->isActive());
        EXPECT_GT(q->recordCount(), 0);
        if (!c.orderLine) {
            EXPECT_EQ(q->sqlText(), synthetic);
            continue;
        }
        const QString base = c.tipo == 1 ? form_->sql_base_analitico : form_->sql_base_analitico_pesagens;
        EXPECT_EQ(q->sqlText(), base + QLatin1Char('\n') + QString::fromLatin1(c.orderLine));
        EXPECT_EQ(q->paramByName(QStringLiteral("data_abate")).value().toDate(), day());
        EXPECT_EQ(q->paramByName(QStringLiteral("id_linha_producao")).asFloat(), 1);
        EXPECT_EQ(q->paramByName(QStringLiteral("codigo_camara")).asFloat(), 0);
    }
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ReportFormTest, RunsWithoutADateOrWithoutRowsEndWithTheirMessage)
{
    show();
    form_->edtDataAbate->clear();
    EXPECT_TRUE(aborted([&] { form_->AbreRelatorio(); }));
    EXPECT_EQ(messages(), QStringList{kNoDate});
    EXPECT_FALSE(form_->Q_RelatorioSintetico->isActive()) << "no query ran";

    ui_.messages.clear();
    form_->edtDataAbate->setDate(day().addDays(5));
    EXPECT_TRUE(aborted([&] { form_->AbreRelatorio(); }));
    EXPECT_EQ(messages(), QStringList{kNoData});
}

TEST_F(ReportFormTest, VisualizaShowsThePreviewAndImprimePrints)
{
    show();
    form_->edtDataAbate->setDate(day());
    int pages = 0;
    bool preview = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        preview = p != nullptr && F_Preview == p;
        if (p) {
            p->ppViewer1->printToDevices();
            pages = p->ppViewer1->pageCount();
        }
        w->close();
    });
    form_->B_Visualiza->click();
    EXPECT_TRUE(preview);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(F_Preview, nullptr) << "released after the preview";
    EXPECT_TRUE(form_->ppRelatorioSintetico->allowPrintToFile);
    EXPECT_TRUE(ui_.messages.empty());

    // Imprime: straight to the printer, here a PDF file, through the print dialog.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("printed.pdf"));
    form_->ppRelatorioAnalitico->printerOutputFileName = file;
    form_->rgTipo->setItemIndex(1);
    form_->B_Imprime->click();
    EXPECT_EQ(ui_.printDialogs, 1);
    EXPECT_EQ(form_->ppRelatorioAnalitico->deviceType, QStringLiteral("Printer"));
    ASSERT_TRUE(QFile::exists(file));
    const QString text = run({QStringLiteral("pdftotext"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Conferência de Frio (Analítico)"))) << text.toStdString();
}

// Exportar runs the chosen layout with the form's parameters and hands its rows and report to the export
// dialog, which writes the workbook.
TEST_F(ReportFormTest, ExportarWritesTheChosenLayout)
{
    show();
    form_->edtDataAbate->setDate(day());
    form_->rgTipo->setItemIndex(2);
    form_->rgTipoClick(form_->rgTipo);
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("todas.xlsx"));
    db::Query *handed = nullptr;
    onNextModal([&](QWidget *w) {
        auto *dialog = qobject_cast<TF_RelatorioExportar *>(w);
        ASSERT_NE(dialog, nullptr);
        handed = dialog->Q_Registro;
        EXPECT_EQ(dialog->ppRelatorio, form_->ppRelatorioAnaliticoTodasPesagens);
        dialog->caminho->setText(file);
        ui_.answers.push_back(app::No);
        dialog->B_Localiza->click();
        dialog->close();
    });
    ASSERT_TRUE(form_->B_Exportar->isVisible());
    // A chamber typed and not yet confirmed is confirmed by the click, as for Visualiza.
    form_->edtCamara->setFocus();
    form_->edtCamara->setValue(30);
    form_->B_Exportar->click();
    EXPECT_EQ(form_->txtCamara->text(), QStringLiteral("CAMARA C"));
    EXPECT_EQ(handed, form_->Q_RelatorioAnaliticoTodasPesagens);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(ReportFormTest, RunWithoutWindowsWritesTheReportAndItsRows)
{
    QTemporaryDir out;
    frame::ReportRequest r;
    r.date = day();
    r.line = 1;
    r.layout = 0;
    r.pdf = out.filePath(QStringLiteral("s.pdf"));
    r.xlsx = out.filePath(QStringLiteral("s.xlsx"));
    r.csv = out.filePath(QStringLiteral("s.csv"));
    // The run opens the report from its parameters: no report form is made for it.
    const auto forms = [] {
        int n = 0;
        for (QWidget *w : QApplication::allWidgets())
            n += qobject_cast<TF_RPesagemConferenciaCarcaca *>(w) ? 1 : 0;
        return n;
    };
    const int formsBefore = forms();
    int formsDuring = -1;
    r.progress = [&](int) { formsDuring = std::max(formsDuring, forms()); };
    ASSERT_EQ(frame::RelatorioArquivos(r), frame::ReportOutcome::Written);
    EXPECT_EQ(formsDuring, formsBefore);
    r.progress = nullptr;
    const QString text =
        run({QStringLiteral("pdftotext"), QStringLiteral("-layout"), r.pdf, QStringLiteral("-")});
    for (const char *expected : {"Conferência de Frio (Sintético)", "CAMARA A", "1.540,0", "1.410,8", "129,2",
                                 "8,39", "15,43", "0,13", "<Todas>", "10/03/2026", "ABT15"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;

    QFile csv(r.csv);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("CODIGO_CAMARA,DESCRICAO_CAMARA,DATA_HORA_ABATE_MENOR_CAMARA")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("10,CAMARA A,2026-03-10 08:01:00,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral(",0.13,"))) << lines[4].toStdString();

    // The workbook: typed cells under a header row.
    const QString script = QStringLiteral(
        "import openpyxl,sys\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(ws.title, ws.max_row, ws['A1'].value, repr(ws['A2'].value), ws['C2'].value.isoformat(),"
        " repr(ws['G2'].value))\n");
    const QString xl =
        run({QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script, r.xlsx}).trimmed();
    EXPECT_EQ(xl, QStringLiteral("Relatório 5 CODIGO_CAMARA 10 2026-03-10T08:01:00 800"));

    // No rows: nothing is written; a chamber that does not exist: its message.
    r.date = day().addDays(3);
    r.pdf = out.filePath(QStringLiteral("none.pdf"));
    r.xlsx.clear();
    r.csv.clear();
    EXPECT_EQ(frame::RelatorioArquivos(r), frame::ReportOutcome::NoData);
    EXPECT_FALSE(QFile::exists(r.pdf));
    r.date = day();
    r.camara = 999;
    try {
        frame::RelatorioArquivos(r);
        ADD_FAILURE() << "an unknown chamber must fail";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), kNoChamber);
    }
    EXPECT_FALSE(QFile::exists(r.pdf));
}

// The trend over the fixture's two days, with a chamber 60 whose check weighs more than the hot weight (a
// negative loss): a polyline per chamber, the days marked (partial, without checks, outside the target) and
// each chamber's summary; the target band comes from korva.ini.
TEST_F(ReportFormTest, TrendMarksItsDaysAgainstTheTargetBand)
{
    for (const char *sql : {
             "INSERT INTO \"korva_mat.camara\" VALUES (6, 60, 'CAMARA F', 6)",
             "INSERT INTO \"korva_mat.endereco_almoxarifado\" VALUES (61, 6, 'f')",
             "INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES (14, 1, 100.0, 100.0, '2026-03-10 08:13:00')",
             "INSERT INTO \"korva_pec.registro_abate\" VALUES (14, 14, 1, 13, 61, NULL, '2026-03-10 "
             "00:00:00')",
             "INSERT INTO \"korva_pec.carcaca_pesagem_conferencia\" VALUES (21, 14, 14, 1, 101.0, "
             "'2026-03-11 06:20:00'), (22, 14, 14, 2, 100.5, '2026-03-11 06:21:00')",
         })
        raw(QString::fromUtf8(sql));
    QTemporaryDir config;
    const QByteArray previous = qgetenv("KORVA_CONFIG_DIR");
    qputenv("KORVA_CONFIG_DIR", config.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("KORVA_CONFIG_DIR", previous); });
    const auto situations = [&](TF_RPesagemConferenciaCarcaca &form) {
        form.FormShow(&form);
        form.cmbLinha->setKeyValue(1.0);
        rw::Report *report = form.AbreTendencia(day().addDays(-1), day());
        const rw::Document &doc = report->generate();
        QStringList found, summaries, series;
        for (const rw::Page &page : doc.pages)
            for (const rw::PageItem &i : page.items) {
                if (i.name == QLatin1String("ppTendenciaSituacao") && !i.text.isEmpty()) found << i.text;
                if (i.name == QLatin1String("ppTendenciaResumo")) summaries << i.text;
                if (i.name.startsWith(QLatin1String("serie_"))) series << i.name;
            }
        EXPECT_EQ(series, (QStringList{QStringLiteral("serie_10"), QStringLiteral("serie_20"),
                                       QStringLiteral("serie_40"), QStringLiteral("serie_60")}))
            << "one polyline per chamber with a checked day (30's only day is marked on the axis)";
        EXPECT_TRUE(summaries.contains(
            QStringLiteral("Câmara 20 -   Média: 1,10 %   Mínima: 1,10 % (10/03/2026)   Máxima: "
                           "1,10 % (10/03/2026)   Dias fora da meta: 0")))
            << summaries.join(QLatin1Char('\n')).toStdString();
        return found;
    };
    // Defaults 0.4 to 2.5 %: chamber 10 on the 9th is partial (half a head checked of one, its usual share is
    // 3 of 3.5) and outside the band, chamber 30 has no check (its carcass's 90 + 90 kg hot went unchecked),
    // chamber 40 lost 0.125 % and chamber 60 gained 0.75 %.
    {
        OwnedForm<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        EXPECT_EQ(
            situations(*form),
            (QStringList{QStringLiteral("parcial, fora da meta"), QStringLiteral("sem conferência (180 kg)"),
                         QStringLiteral("fora da meta"), QStringLiteral("ganho de peso")}));
    }
    // A band from the settings: 0.1 to 2.5 % takes chamber 40 in.
    QFile ini(config.filePath(QStringLiteral("korva.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Trend]\nloss_min_percent=0.1\nloss_max_percent=2.5\n");
    ini.close();
    {
        OwnedForm<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        EXPECT_EQ(situations(*form),
                  (QStringList{QStringLiteral("parcial, fora da meta"),
                               QStringLiteral("sem conferência (180 kg)"), QStringLiteral("ganho de peso")}));
    }
}

// Tendência on the toolbar: the range dialog (30 days up to the form's date, a wrong range said and kept),
// then the trend in the preview with a node per chamber in its outline.
TEST_F(ReportFormTest, TendenciaShowsTheTrendOfTheChosenRange)
{
    show();
    form_->edtDataAbate->setDate(day());
    ASSERT_TRUE(form_->B_Tendencia->isVisible());
    QStringList outline;
    bool dialogRan = false;
    onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<TF_TendenciaPeriodo *>(w);
        ASSERT_NE(d, nullptr);
        dialogRan = true;
        EXPECT_EQ(d->from(), day().addDays(-29));
        EXPECT_EQ(d->to(), day());
        d->edtInicio->setDate(day().addDays(1));
        d->B_OK->click();
        EXPECT_EQ(messages(), QStringList{QStringLiteral("A data inicial vem depois da data final.")});
        EXPECT_TRUE(d->isVisible()) << "the dialog stays for a right range";
        d->edtInicio->setDate(day().addDays(-1));
        onNextModal([&](QWidget *p) {
            auto *preview = qobject_cast<TF_Preview *>(p);
            ASSERT_NE(preview, nullptr);
            preview->ppViewer1->finishGeneration();
            // The outline follows the pages a moment later.
            EXPECT_TRUE(QTest::qWaitFor([&] { return preview->Outline->topLevelItemCount() == 4; }));
            for (int i = 0; i < preview->Outline->topLevelItemCount(); ++i)
                outline << preview->Outline->topLevelItem(i)->text(0);
            p->close();
        });
        d->B_OK->click();
    });
    form_->B_Tendencia->click();
    EXPECT_TRUE(dialogRan);
    EXPECT_EQ(outline,
              (QStringList{QStringLiteral("Câmara 10 - CAMARA A"), QStringLiteral("Câmara 20 - CAMARA B"),
                           QStringLiteral("Câmara 30 - CAMARA C"), QStringLiteral("Câmara 40 - CAMARA D")}));
}

// Tendência and its range dialog speak the session's language, and no two buttons of a window share an
// accelerator in any language.
TEST_F(ReportFormTest, TheTrendSpeaksEveryLanguageWithItsOwnKeys)
{
    const auto accelerators = [](QWidget *window) {
        QStringList keys;
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            const int at = b->text().indexOf(QLatin1Char('&'));
            if (b->isVisibleTo(window) && at >= 0 && at + 1 < b->text().size())
                keys << b->text().mid(at + 1, 1).toLower();
        }
        return keys;
    };
    const struct {
        int language;
        const char *trend, *from, *to, *title;
    } cases[] = {{1, "&Tendência", "De:", "Até:", "Tendência"},
                 {2, "&Tendencia", "Desde:", "Hasta:", "Tendencia"},
                 {3, "&Trend", "From:", "To:", "Trend"}};
    // Each window's translations as the session's dispatcher applies them (the fixture has no data module).
    auto &form = form_;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        form->siLang_F_Print_Form5->apply(c.language);
        EXPECT_EQ(form->B_Tendencia->text(), QString::fromUtf8(c.trend));
        TF_TendenciaPeriodo d(day());
        d.findChild<lang::LangComponent *>(QStringLiteral("siLang_F_TendenciaPeriodo"))->apply(c.language);
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lblInicio"))->text(), QString::fromUtf8(c.from));
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lblFim"))->text(), QString::fromUtf8(c.to));
        for (QWidget *window : {static_cast<QWidget *>(form.get()), static_cast<QWidget *>(&d)}) {
            const QStringList keys = accelerators(window);
            EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size())
                << window->objectName().toStdString() << ": " << keys.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// In the range dialog Enter moves from "De:" to "Até:", as in the form; in "Até:" it is OK.
TEST_F(ReportFormTest, EnterInTheRangeDialogMovesToTheNextField)
{
    TF_TendenciaPeriodo d(day());
    d.show();
    QApplication::setActiveWindow(&d);
    d.edtInicio->setFocus();
    QTest::keyClick(d.edtInicio, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.edtFim->hasFocus());
    QTest::keyClick(d.edtFim, Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// Exportar in the range dialog: the export dialog, and a spreadsheet of one row per day and chamber with the
// trend's figures only.
TEST_F(ReportFormTest, TendenciaExportsItsDaysToASpreadsheet)
{
    show();
    form_->edtDataAbate->setDate(day());
    QTemporaryDir out;
    const QString xlsx = out.filePath(QStringLiteral("tendencia.xlsx"));
    ui_.answers.push_back(app::No); // "Deseja visualizar a planilha?"
    bool exported = false;
    onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<TF_TendenciaPeriodo *>(w);
        ASSERT_NE(d, nullptr);
        d->edtInicio->setDate(day().addDays(-1));
        onNextModal([&](QWidget *e) {
            auto *dialog = qobject_cast<TF_RelatorioExportar *>(e);
            ASSERT_NE(dialog, nullptr);
            dialog->caminho->setText(xlsx);
            dialog->B_Localiza->click();
            exported = true;
            e->close();
        });
        d->B_Exportar->click();
    });
    form_->B_Tendencia->click();
    ASSERT_TRUE(exported);
    const QList<QStringList> cells = calcCells(xlsx, out.path(), false);
    ASSERT_FALSE(cells.isEmpty()) << "LibreOffice Calc could not read " << xlsx.toStdString();
    EXPECT_EQ(
        cells.value(0),
        (QStringList{QStringLiteral("DATA_ABATE"), QStringLiteral("CODIGO_CAMARA"),
                     QStringLiteral("DESCRICAO_CAMARA"), QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA"),
                     QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA"), QStringLiteral("PESO_ABATE_TOTAL_CAMARA"),
                     QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA"), QStringLiteral("QUEBRA_CAMARA"),
                     QStringLiteral("PERCENTUAL_QUEBRA_CAMARA"), QStringLiteral("SITUACAO")}));
    // Chamber 10 on the day before (one carcass, never checked), then on the day itself; each day's status,
    // the per cents with two decimals.
    ASSERT_GE(cells.size(), 3);
    EXPECT_EQ(cells[1].mid(1, 2), (QStringList{QStringLiteral("10"), QStringLiteral("CAMARA A")}));
    EXPECT_EQ(cells[1].value(9), QStringLiteral("parcial, fora da meta"));
    EXPECT_EQ(cells[2].mid(1, 2), (QStringList{QStringLiteral("10"), QStringLiteral("CAMARA A")}));
    EXPECT_EQ(cells[2].value(8), QStringLiteral("0.791788856304985")) << "the value kept whole";
    EXPECT_EQ(cells[2].value(9), QString());
    const QList<QStringList> shown = calcCells(xlsx, out.path(), true);
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown[2].value(8), QStringLiteral("0.79")) << "shown as printed";
}

// A long reading shows its progress window after a moment; its button stops the reading, and a reading that
// runs to its end leaves no window behind.
TEST_F(ReportFormTest, TrendReadingShowsItsProgressAndStops)
{
    // Three thousand more carcasses of the day in chamber 10, each half checked: a statement of many steps.
    raw(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 3999) "
                       "INSERT INTO \"korva_pec.carcaca_pesagem\" SELECT i, 1, 100.0, 101.0, "
                       "'2026-03-10 09:00:00' FROM n"));
    raw(QStringLiteral(
        "INSERT INTO \"korva_pec.registro_abate\" SELECT id_carcaca_pesagem, id_carcaca_pesagem, "
        "1, id_carcaca_pesagem, 11, NULL, '2026-03-10 00:00:00' FROM \"korva_pec.carcaca_pesagem\" "
        "WHERE id_carcaca_pesagem >= 1000"));
    raw(QStringLiteral(
        "INSERT INTO \"korva_pec.carcaca_pesagem_conferencia\" SELECT 1000 + 2 * r.id_registro_abate "
        "+ b.banda, r.id_carcaca_pesagem, r.id_registro_abate, b.banda, 99.5, '2026-03-11 06:00:00' "
        "FROM \"korva_pec.registro_abate\" r, (SELECT 1 banda UNION ALL SELECT 2) b "
        "WHERE r.id_registro_abate >= 1000"));
    show();
    form_->cmbLinha->setKeyValue(1.0);
    form_->trendProgressAfterMs = 0;
    const auto progressWindow = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("F_TendenciaProgresso") && w->isVisible()) return w;
        return static_cast<QWidget *>(nullptr);
    };
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *w = progressWindow()) {
            shown = true;
            QMetaObject::invokeMethod(w, "cancel");
        }
    });
    EXPECT_TRUE(aborted([&] { form_->AbreTendencia(day().addDays(-1), day()); }));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(form_->Q_Tendencia->isActive());
    EXPECT_EQ(progressWindow(), nullptr);

    rw::Report *report = form_->AbreTendencia(day().addDays(-1), day());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(progressWindow(), nullptr);
    form_->Q_Tendencia->locate(QStringLiteral("codigo_camara;data_abate"), {10, text::wallClock(day())});
    EXPECT_DOUBLE_EQ(form_->Q_Tendencia->fieldByName(QStringLiteral("quantidade_cb_abate_camara")).asFloat(),
                     3000 + 3.5); // the fixture's 3.5 head of chamber 10 on that day
}

// The band's settings: numbers with a dot, and the defaults for anything else.
TEST(TrendSettings, BandFromKorvaIni)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("KORVA_CONFIG_DIR");
    qputenv("KORVA_CONFIG_DIR", config.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("KORVA_CONFIG_DIR", previous); });
    const struct {
        const char *ini;
        double min, max;
    } cases[] = {
        {"", 0.4, 2.5},
        {"[Trend]\nloss_min_percent=0.5\nloss_max_percent=1.75\n", 0.5, 1.75},
        {"[Trend]\nloss_max_percent=3\n", 0.4, 3},
        {"[Trend]\nloss_min_percent=0,5\n", 0.4, 2.5}, // a comma is no decimal here
        {"[Trend]\nloss_min_percent=3\nloss_max_percent=1\n", 0.4, 2.5},
        {"[Trend]\nloss_min_percent=nan\n", 0.4, 2.5},
    };
    for (const auto &c : cases) {
        QFile ini(config.filePath(QStringLiteral("korva.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.ini);
        ini.close();
        const auto [min, max] = config::DeploymentSettings::trendLossBand();
        EXPECT_EQ(min, c.min) << c.ini;
        EXPECT_EQ(max, c.max) << c.ini;
    }
    // The baseline (15 to 120 days, or a period whose both ends are dates in order) and the price.
    const struct {
        const char *ini;
        int days;
        QDate from, to;
        double price;
    } baselines[] = {
        {"", 30, {}, {}, 0},
        {"[Trend]\nbaseline_days=60\nprice_per_kg=21.5\n", 60, {}, {}, 21.5},
        {"[Trend]\nbaseline_days=14\nprice_per_kg=21,50\n", 30, {}, {}, 0}, // a comma is no decimal here
        {"[Trend]\nbaseline_days=121\nprice_per_kg=-1\n", 30, {}, {}, 0},
        {"[Trend]\nbaseline_from=2026-01-01\nbaseline_to=2026-03-31\n", 30, QDate(2026, 1, 1),
         QDate(2026, 3, 31), 0},
        {"[Trend]\nbaseline_from=2026-03-31\nbaseline_to=2026-01-01\n", 30, {}, {}, 0},
        {"[Trend]\nbaseline_from=2026-01-01\n", 30, {}, {}, 0},
    };
    for (const auto &c : baselines) {
        // A folder of its own: the settings are cached by file, and two cases may write as many bytes in the
        // same second.
        QTemporaryDir own;
        qputenv("KORVA_CONFIG_DIR", own.path().toUtf8());
        QFile ini(own.filePath(QStringLiteral("korva.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(c.ini);
        ini.close();
        EXPECT_EQ(config::DeploymentSettings::trendBaselineDays(), c.days) << c.ini;
        const auto [from, to] = config::DeploymentSettings::trendBaselinePeriod();
        EXPECT_EQ(from, c.from) << c.ini;
        EXPECT_EQ(to, c.to) << c.ini;
        EXPECT_EQ(config::DeploymentSettings::trendPricePerKg(), c.price) << c.ini;
    }
}

// A spreadsheet application reads each layout's workbook as the same rows the run's CSV holds: LibreOffice
// Calc converts the workbook to CSV, and every cell is compared (numbers to Calc's 15 significant digits,
// dates as values).
TEST_F(ReportFormTest, CalcReadsTheWorkbooksAsTheCsvHoldsThem)
{
    addZeroLossChamber();
    QTemporaryDir out;
    const auto sameCell = [](const QString &calc, const QString &ours) {
        if (calc == ours) return true;
        bool okCalc = false, okOurs = false;
        const double a = calc.toDouble(&okCalc), b = ours.toDouble(&okOurs);
        if (okCalc && okOurs) return std::abs(a - b) <= 1e-14 * std::max(std::abs(a), std::abs(b));
        // Calc writes a date's value month first; the CSV writes it ISO.
        for (const char *format : {"MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy"}) {
            const QDateTime d = QDateTime::fromString(calc, QString::fromLatin1(format));
            if (d.isValid())
                return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) == ours ||
                       d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")) == ours;
        }
        return false;
    };
    for (int layout = 0; layout <= 2; ++layout) {
        SCOPED_TRACE(layout);
        frame::ReportRequest r;
        r.date = day();
        r.line = 1;
        r.layout = layout;
        r.xlsx = out.filePath(QStringLiteral("l%1.xlsx").arg(layout));
        r.csv = out.filePath(QStringLiteral("l%1.csv").arg(layout));
        ASSERT_EQ(frame::RelatorioArquivos(r), frame::ReportOutcome::Written);
        QFile csv(r.csv);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QList<QStringList> ours = csvRows(QString::fromUtf8(csv.readAll()));
        const QList<QStringList> calc = calcCells(r.xlsx, out.path(), false);
        ASSERT_EQ(calc.size(), ours.size()) << "soffice (libreoffice-calc-nogui) must be installed";
        ASSERT_GT(ours.size(), 1);
        for (int row = 0; row < ours.size(); ++row) {
            ASSERT_EQ(calc[row].size(), ours[row].size()) << row;
            for (int c = 0; c < ours[row].size(); ++c)
                EXPECT_TRUE(sameCell(calc[row][c], ours[row][c]))
                    << "row " << row << " column " << ours[0][c].toStdString() << ": Calc "
                    << calc[row][c].toStdString() << ", CSV " << ours[row][c].toStdString();
        }
    }
}

// In the users' own setting (comma decimals, the Sao Paulo zone) the files carry the same values as under C
// and UTC: Oracle's decimals, dot decimals in the CSV, valid numbers in the workbook; and the day daylight
// saving began at midnight reports as any other.
TEST_F(ReportFormTest, RunWithoutWindowsGivesTheSameFilesInTheUsersSetting)
{
    addZeroLossChamber();
    QTemporaryDir out;
    const auto write = [&](const QString &name, QDate date) {
        frame::ReportRequest r;
        r.date = date;
        r.line = 1;
        r.layout = 0;
        r.csv = out.filePath(name + QStringLiteral(".csv"));
        r.xlsx = out.filePath(name + QStringLiteral(".xlsx"));
        EXPECT_EQ(frame::RelatorioArquivos(r), frame::ReportOutcome::Written) << name.toStdString();
        QFile csv(r.csv);
        EXPECT_TRUE(csv.open(QIODevice::ReadOnly));
        const QString script =
            QStringLiteral("import openpyxl,sys\n"
                           "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           "print([[c.value for c in r] for r in ws.iter_rows(min_row=2)])\n");
        return std::make_pair(
            QString::fromUtf8(csv.readAll()),
            run({QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), script, r.xlsx}).trimmed());
    };
    const auto [csvC, xlsxC] = write(QStringLiteral("c"), day());
    const QStringList lines = csvC.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    const QStringList header = lines[0].split(QLatin1Char(','));
    const auto cell = [&](int line, const char *column) {
        return lines[line].split(QLatin1Char(','))[header.indexOf(QLatin1String(column))];
    };
    // Chamber 40: 0.3 kg on 240.0 kg is 0.125 %, 0.13 as Oracle rounds it; chamber 50 lost nothing.
    EXPECT_EQ(cell(4, "QUEBRA_CAMARA"), QStringLiteral("0.3"));
    EXPECT_EQ(cell(4, "PERCENTUAL_QUEBRA_CAMARA"), QStringLiteral("0.13"));
    EXPECT_EQ(cell(5, "QUEBRA_CAMARA"), QStringLiteral("0"));
    EXPECT_EQ(cell(5, "PESO_ABATE_TOTAL_CAMARA"), QStringLiteral("200.4"));

    const UsersSetting setting;
    if (!setting.localeAvailable()) GTEST_SKIP() << "no pt_BR.UTF-8 locale on this machine";
    const auto [csvBr, xlsxBr] = write(QStringLiteral("br"), day());
    EXPECT_EQ(csvBr, csvC);
    EXPECT_EQ(xlsxBr, xlsxC);

    // The same rows moved to 2018-11-04, a day without 00:00 in Sao Paulo.
    const QString moved = QStringLiteral(
        "replace(replace(replace(%1, '2026-03-09', '2018-11-03'), '2026-03-10', '2018-11-04'), '2026-03-11', "
        "'2018-11-05')");
    for (const auto &[table, column] : std::initializer_list<std::pair<const char *, const char *>>{
             {"korva_pec.lote_abate", "data"},
             {"korva_pec.carcaca_pesagem", "data"},
             {"korva_pec.registro_abate", "data_abate"},
             {"korva_pec.carcaca_pesagem_conferencia", "data_conferencia"}})
        raw(QStringLiteral("UPDATE \"%1\" SET %2 = %3")
                .arg(QLatin1String(table), QLatin1String(column), moved.arg(QLatin1String(column))));
    const auto [csvDst, xlsxDst] = write(QStringLiteral("dst"), QDate(2018, 11, 4));
    EXPECT_EQ(csvDst, QString(csvC)
                          .replace(QStringLiteral("2026-03-10"), QStringLiteral("2018-11-04"))
                          .replace(QStringLiteral("2026-03-11"), QStringLiteral("2018-11-05")));
}

} // namespace
