// What a reader sees on the three layouts of the hand-built plant: the texts of each line and total, their
// colours and places, taken from the page model; one layout's PDF read back with poppler's tools.

#include "db/query.h"
#include "forms/C_Form5.h"
#include "forms/DateEdit.h"
#include "forms/NumEdit.h"
#include "forms/RadioGroup.h"
#include "hosttools.h"
#include "plantmonth.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "report/U_RPesagemConferenciaCarcaca_Layouts.h"
#include "report/trendmodel.h"
#include "reportfixture.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"
#include "text/numberformat.h"

#include "enterprise/demodata.h"
#include "reportwriter/devices.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace
{

const QColor kGreen(0, 185, 0);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// The texts of one page by the component that printed them, line by line (top to bottom).
struct Printed {
    QString text;
    QColor color;
    double left;
};
using Line = std::map<QString, Printed>;

std::vector<Line> linesOf(const rw::Page &page, double fromTop, double toTop)
{
    std::map<long, Line> byTop;
    for (const rw::PageItem &i : page.items)
        if (i.kind == rw::PageItem::Kind::Text && i.rect.top() >= fromTop && i.rect.top() < toTop)
            byTop[std::lround(i.rect.top() * 100)][i.name] = {i.text, i.font.color, i.rect.left()};
    std::vector<Line> out;
    for (auto &[top, line] : byTop)
        out.push_back(std::move(line));
    return out;
}

QStringList textsOf(const rw::Document &d, const QString &component)
{
    QStringList out;
    for (const rw::Page &p : d.pages)
        for (const rw::PageItem &i : p.items)
            if (i.name == component) out << i.text;
    return out;
}

class ReportLayoutTest : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        form_.reset(createForm<TF_RPesagemConferenciaCarcaca>());
        form_->FormShow(form_.get());
        form_->edtDataAbate->setDate(day());
    }
    void TearDown() override
    {
        form_.reset();
        ReportDbTest::TearDown();
    }
    rw::Document generate(int tipo, int ordem = 0)
    {
        form_->rgTipo->setItemIndex(tipo);
        form_->rgOrdenacao->setItemIndex(ordem);
        return form_->AbreRelatorio()->generate();
    }
    // The detail lines of the first page: below the heading block, above the footer.
    static std::vector<Line> detailLines(const rw::Document &d, double headerHeight, const QString &probe)
    {
        std::vector<Line> out;
        for (Line &l : linesOf(d.pages.at(0), 6.35 + headerHeight, 210 - 6.35 - 4.763))
            if (l.count(probe)) out.push_back(std::move(l));
        return out;
    }

    RecordingUiServices ui_;
    std::unique_ptr<TF_RPesagemConferenciaCarcaca> form_;
};

TEST_F(ReportLayoutTest, SyntheticLinesTotalAndFrame)
{
    const rw::Document d = generate(0);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.pageSizeMm, QSizeF(297, 210));
    struct Expected {
        const char *camara, *head, *hot, *checkedHead, *hotChecked, *check, *checkedPercent, *loss,
            *lossPercent;
    };
    // Blank when zero: chamber 30 has no checked head, hot weight of checked carcasses or check share; its
    // check weight and losses print as zero, in green.
    const Expected rows[] = {
        {"10", "3,5", "800,0", "3", "800,0", "676,6", "85,7", "123,4", "15,43"},
        {"20", "3", "800,0", "2", "500,0", "494,5", "66,7", "5,5", "1,10"},
        {"30", "1", "180,0", "", "", "0,0", "", "0,0", "0,00"},
        {"40", "1", "240,0", "1", "240,0", "239,7", "100,0", "0,3", "0,13"},
    };
    const auto lines = detailLines(d, 43.921, QStringLiteral("lblPeso_QuebraSintetico"));
    ASSERT_EQ(lines.size(), 4u);
    const auto at = [](const Line &l, const char *name) {
        const auto it = l.find(QString::fromLatin1(name));
        return it == l.end() ? QString() : it->second.text;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line &l = lines[i];
        const Expected &e = rows[i];
        SCOPED_TRACE(e.camara);
        EXPECT_EQ(at(l, "ppDBCODIGO_CAMARA"), QString::fromLatin1(e.camara));
        EXPECT_EQ(at(l, "ppDBQUANTIDADE_CB_ABATE_CAMARA"), QString::fromLatin1(e.head));
        EXPECT_EQ(at(l, "ppDBPESO_ABATE_TOTAL_CAMARA"), QString::fromLatin1(e.hot));
        EXPECT_EQ(at(l, "ppDBQUANTIDADE_CONFERIDA_CAMARA"), QString::fromLatin1(e.checkedHead));
        EXPECT_EQ(at(l, "lblPeso_QuenteSintetico"), QString::fromLatin1(e.hotChecked));
        EXPECT_EQ(at(l, "lblPeso_FrioSintetico"), QString::fromLatin1(e.check));
        EXPECT_EQ(at(l, "ppDBPERCENTUAL_CONFERIDA_CAMARA"), QString::fromLatin1(e.checkedPercent));
        EXPECT_EQ(at(l, "lblPeso_QuebraSintetico"), QString::fromLatin1(e.loss));
        EXPECT_EQ(at(l, "lblPeso_PercentualQuebraSintetico"), QString::fromLatin1(e.lossPercent));
        EXPECT_EQ(l.at(QStringLiteral("lblPeso_QuebraSintetico")).color, kGreen);
        EXPECT_EQ(l.at(QStringLiteral("ppDBPESO_ABATE_TOTAL_CAMARA")).color, kBlack);
        EXPECT_NEAR(l.at(QStringLiteral("lblPeso_QuebraSintetico")).left, 6.35 + 266.4, 1e-9);
    }
    EXPECT_EQ(at(lines[0], "ppDBDATA_HORA_ABATE_MENOR_CAMARA"), QStringLiteral("10/03/2026 8:01"));
    EXPECT_EQ(at(lines[2], "ppDBDATA_CONFERENCIA_MENOR_CAMARA"), QString()) << "null prints nothing";

    // The total line, once, from the last row.
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBQUANTIDADE_CB_ABATE_GERAL")),
              QStringList{QStringLiteral("8,5")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPESO_ABATE_TOTAL_GERAL")),
              QStringList{QStringLiteral("2.020,0")});
    EXPECT_EQ(textsOf(d, QStringLiteral("lblPeso_QuenteSinteticoTotal")),
              QStringList{QStringLiteral("1.540,0")});
    EXPECT_EQ(textsOf(d, QStringLiteral("lblPeso_FrioSinteticoTotal")),
              QStringList{QStringLiteral("1.410,8")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPERCENTUAL_CONFERIDA_GERAL")),
              QStringList{QStringLiteral("70,6")});
    EXPECT_EQ(textsOf(d, QStringLiteral("lblPeso_QuebraSinteticoTotal")),
              QStringList{QStringLiteral("129,2")});
    EXPECT_EQ(textsOf(d, QStringLiteral("lblPeso_PercentualQuebraSinteticoTotal")),
              QStringList{QStringLiteral("8,39")});

    // The frame: header values, the code box, the footer.
    EXPECT_EQ(textsOf(d, QStringLiteral("ppTitulo")),
              QStringList{QStringLiteral("Conferência de Frio (Sintético)")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBDESCRICAO_FILTRO_CAMARA")),
              QStringList{QStringLiteral("<Todas>")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBDATA_ABATE")), QStringList{QStringLiteral("10/03/2026")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBID_LINHA_PRODUCAO")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBUSUARIO_EMISSAO")), QStringList{QStringLiteral("KORVA")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppSystemVariablePagina")), QStringList{QStringLiteral("1")});
    const QStringList printed = textsOf(d, QStringLiteral("ppSystemVariableEmissao"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d{1,2}:\\d\\d$"))
                    .match(printed[0])
                    .hasMatch())
        << printed[0];
    // Grey boxes: the code box and, behind the losses, one box down the four lines (the lines' boxes touch).
    std::vector<QRectF> boxes;
    int rules = 0;
    for (const rw::PageItem &i : d.pages[0].items) {
        if (i.kind == rw::PageItem::Kind::Line) {
            ++rules;
            EXPECT_DOUBLE_EQ(i.thicknessPt, 0.75);
        }
        if (i.kind == rw::PageItem::Kind::Box) {
            boxes.push_back(i.rect);
            EXPECT_EQ(i.color, QColor(230, 230, 230));
        }
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], QRectF(6.35 + 270.1, 6.35 + 24.1, 14.6, 5.0));
    EXPECT_NEAR(boxes[1].left(), 6.35 + 265.9, 1e-9);
    EXPECT_NEAR(boxes[1].width(), 18.5, 1e-9);
    EXPECT_NEAR(boxes[1].top(), 6.35 + 43.921, 1e-9);
    EXPECT_NEAR(boxes[1].height(), 4 * 4.572, 1e-9);
    EXPECT_GT(rules, 10);
}

// A loss of exactly nothing is zero, not a hair below it: "0,0" in green in every layout.
TEST_F(ReportLayoutTest, AZeroLossPrintsZeroInGreen)
{
    addZeroLossChamber();
    const auto synthetic = detailLines(generate(0), 43.921, QStringLiteral("lblPeso_QuebraSintetico"));
    ASSERT_EQ(synthetic.size(), 5u);
    EXPECT_EQ(synthetic[4].at(QStringLiteral("ppDBCODIGO_CAMARA")).text, QStringLiteral("50"));
    EXPECT_EQ(synthetic[4].at(QStringLiteral("lblPeso_QuebraSintetico")).text, QStringLiteral("0,0"));
    EXPECT_EQ(synthetic[4].at(QStringLiteral("lblPeso_QuebraSintetico")).color, kGreen);
    EXPECT_EQ(synthetic[4].at(QStringLiteral("lblPeso_PercentualQuebraSintetico")).text,
              QStringLiteral("0,00"));
    const auto analytic = detailLines(generate(1), 42.598, QStringLiteral("lblPesoAnalitico_PesoQuebraFrio"));
    ASSERT_FALSE(analytic.empty());
    EXPECT_EQ(analytic.back().at(QStringLiteral("lblPesoAnalitico_PesoQuebraFrio")).text,
              QStringLiteral("0,0"));
    EXPECT_EQ(analytic.back().at(QStringLiteral("lblPesoAnalitico_PesoQuebraFrio")).color, kGreen);
}

TEST_F(ReportLayoutTest, AnalyticColoursEachHalfAndSubtotalsEachChamber)
{
    const rw::Document d = generate(1);
    ASSERT_EQ(d.pages.size(), 1u);
    const auto lines = detailLines(d, 42.598, QStringLiteral("lblPesoAnalitico_PesoQuebraFrio"));
    ASSERT_EQ(lines.size(), 10u);
    struct Colours {
        int line;
        QColor half1, half2, whole; // the hot weights of the halves and the loss
    };
    const Colours expected[] = {
        {0, kGreen, kGreen, kGreen}, // carcass 1: both halves checked below their hot weights
        {1, kGreen, kBlack, kBlack}, // carcass 2: half 1 only
        {2, kRed, kGreen, kRed},     // carcass 3: half 1 above its hot weight, half 2 equal, loss negative
        {6, kBlack, kBlack, kBlack}, // carcass 6 (chamber 20): no check weight
    };
    for (const Colours &c : expected) {
        const Line &l = lines[c.line];
        SCOPED_TRACE(c.line);
        EXPECT_EQ(l.at(QStringLiteral("lblPesoAnalitico_banda1Quente")).color, c.half1);
        EXPECT_EQ(l.at(QStringLiteral("lblPesoAnalitico_banda2Quente")).color, c.half2);
        EXPECT_EQ(l.at(QStringLiteral("lblPesoAnalitico_PesoQuebraFrio")).color, c.whole);
        EXPECT_EQ(l.at(QStringLiteral("lblPesoAnalitico_TotalQuente")).color, c.whole);
    }
    EXPECT_EQ(lines[2].at(QStringLiteral("lblPesoAnalitico_PesoQuebraFrio")).text, QStringLiteral("-1,0"));
    EXPECT_EQ(lines[1].count(QStringLiteral("lblPesoAnalitico_banda2Frio")), 0u) << "blank when zero";
    EXPECT_EQ(lines[6].at(QStringLiteral("lblPesoAnalitico_PesoPercentualQuebraFrio")).text,
              QStringLiteral("0,00"));

    // Chamber code and description once per chamber; a subtotal after each chamber, one-line chambers too.
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBCODIGO_CAMARA")),
              (QStringList{QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                           QStringLiteral("40")}));
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBQUEBRA_CAMARA")),
              (QStringList{QStringLiteral("5,4"), QStringLiteral("5,5"), QStringLiteral("0,0"),
                           QStringLiteral("0,3")}));
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPESO_CONFERENCIA_TOTAL_CAMARA")),
              (QStringList{QStringLiteral("676,6"), QStringLiteral("494,5"), QStringLiteral("239,7")}))
        << "chamber 30's check subtotal is blank";
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBQUEBRA_GERAL")), QStringList{QStringLiteral("11,2")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPESO_ABATE_TOTAL_GERAL_EXIBIC")),
              QStringList{QStringLiteral("2.020,0")});
    for (const rw::PageItem &i : d.pages[0].items) {
        if (i.name == QLatin1String("ppDBQUEBRA_CAMARA") || i.name == QLatin1String("ppDBQUEBRA_GERAL")) {
            EXPECT_EQ(i.font.color, kBlack);
        }
    }
}

TEST_F(ReportLayoutTest, AllWeighingsLinesNullsAndColours)
{
    form_->edtCamara->setValue(20);
    form_->edtCamaraExit(form_->edtCamara);
    const rw::Document d = generate(2);
    const auto lines = detailLines(d, 42.598, QStringLiteral("pplbl_pesoquente"));
    ASSERT_EQ(lines.size(), 9u);
    // Carcass 6: half 1's last check weighs 0 (no loss), half 2 never checked (blank): both green.
    const Line &zero = lines[6];
    EXPECT_EQ(zero.at(QStringLiteral("pplbl_pesoquente")).text, QStringLiteral("150,0"));
    EXPECT_EQ(zero.count(QStringLiteral("pplbl_pesoconferencia_pesagens")), 0u);
    EXPECT_EQ(zero.count(QStringLiteral("pplbl_pesoquebra_pesagens")), 0u) << "null prints nothing";
    EXPECT_EQ(zero.at(QStringLiteral("pplbl_pesoquente")).color, kGreen);
    const Line &unchecked = lines[7];
    EXPECT_EQ(unchecked.count(QStringLiteral("ppDBDATA_CONFERENCIA")), 0u);
    EXPECT_EQ(unchecked.at(QStringLiteral("pplbl_pesoquente")).color, kGreen);
    EXPECT_EQ(lines[2].at(QStringLiteral("pplbl_pesoquebra_pesagens")).text, QStringLiteral("2,5"));
    EXPECT_EQ(lines[8].at(QStringLiteral("pplbl_pesoconferencia_pesagens")).text, QStringLiteral("99,0"));
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBDESCRICAO_FILTRO_CAMARA")),
              QStringList{QStringLiteral("20-CAMARA B")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPESO_QUENTE_CAMARA")), QStringList{QStringLiteral("650,0")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPESO_QUEBRA_GERAL")), QStringList{QStringLiteral("5,5")});
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBPERCENTUAL_QUEBRA_GERAL")), QStringList{QStringLiteral("1,10")});

    // A check above the hot weight: red.
    raw(QStringLiteral("UPDATE \"korva_pec.carcaca_pesagem_conferencia\" SET peso_conferencia = 131 WHERE "
                       "id_carcaca_pesagem_conferencia = 9"));
    const auto red = detailLines(generate(2), 42.598, QStringLiteral("pplbl_pesoquente"));
    EXPECT_EQ(red[3].at(QStringLiteral("pplbl_pesoquebra_pesagens")).text, QStringLiteral("-1,0"));
    EXPECT_EQ(red[3].at(QStringLiteral("pplbl_pesoquente")).color, kRed);
    EXPECT_EQ(red[4].at(QStringLiteral("pplbl_pesoquente")).color, kGreen);
}

TEST_F(ReportLayoutTest, ALongChamberRepeatsItsCodeOnEachPage)
{
    // 40 more carcasses in chamber 10: the analytic layout runs over two pages.
    for (int i = 0; i < 40; ++i) {
        const int id = 100 + i;
        raw(QStringLiteral("INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES (%1, 1, 100, 100, '2026-03-10 "
                           "09:00:00')")
                .arg(id));
        raw(QStringLiteral("INSERT INTO \"korva_pec.registro_abate\" VALUES (%1, %1, 1, %1, 11, NULL, "
                           "'2026-03-10 00:00:00')")
                .arg(id));
    }
    const rw::Document d = generate(1);
    ASSERT_EQ(d.pages.size(), 2u);
    QStringList firstOnPage;
    for (const rw::Page &p : d.pages) {
        const auto lines = linesOf(p, 6.35 + 42.598, 210);
        for (const Line &l : lines)
            if (l.count(QStringLiteral("ppDBSEQUENCIA_ABATE"))) {
                firstOnPage << (l.count(QStringLiteral("ppDBCODIGO_CAMARA"))
                                    ? l.at(QStringLiteral("ppDBCODIGO_CAMARA")).text
                                    : QString());
                break;
            }
    }
    EXPECT_EQ(firstOnPage, (QStringList{QStringLiteral("10"), QStringLiteral("10")}));
    EXPECT_EQ(textsOf(d, QStringLiteral("ppSystemVariablePagina")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(textsOf(d, QStringLiteral("ppDBQUEBRA_GERAL")).size(), 1) << "the total once, on the last page";
}

TEST_F(ReportLayoutTest, TheLogoIsAskedForOnceAndFailuresPrintWithout)
{
    raw(QStringLiteral("UPDATE \"korva_fis.empresa\" SET logotipo = X'%1' WHERE codigo_empresa = 1")
            .arg(QString::fromLatin1(enterprise::demoLogoBmp(62, 33).toHex())));
    const auto images = [](const rw::Document &d) {
        int n = 0;
        for (const rw::PageItem &i : d.pages[0].items)
            n += i.kind == rw::PageItem::Kind::Image && i.name == QLatin1String("ppImage2");
        return n;
    };
    EXPECT_EQ(images(generate(0)), 1);
    // Removed from the database after the first print: the form keeps the picture it loaded.
    raw(QStringLiteral("UPDATE \"korva_fis.empresa\" SET logotipo = NULL"));
    EXPECT_EQ(images(generate(0)), 1);

    // On a new form: no logo, or a logo that cannot be read, print an empty box without a message.
    for (const char *logo : {"NULL", "X'00112233'"}) {
        raw(QStringLiteral("UPDATE \"korva_fis.empresa\" SET logotipo = %1").arg(QLatin1String(logo)));
        form_.reset(createForm<TF_RPesagemConferenciaCarcaca>());
        form_->FormShow(form_.get());
        form_->edtDataAbate->setDate(day());
        EXPECT_EQ(images(generate(0)), 0) << logo;
    }
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(ReportLayoutTest, PdfIsA4LandscapeWithEmbeddedFontsAndTheTotals)
{
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("analitico.pdf"));
    form_->rgTipo->setItemIndex(1);
    rw::Report *r = form_->AbreRelatorio();
    rw::writePdf(r->generate(), file, r->page.documentName);
    const auto tool = [&](const QString &name, QStringList args) {
        args << file;
        if (name == QLatin1String("pdftotext")) args << QStringLiteral("-");
        return hosttools::output(name, args);
    };
    const QString info = tool(QStringLiteral("pdfinfo"), {});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info;
    EXPECT_TRUE(info.contains(QStringLiteral("841.89 x 595.276 pts (A4)"))) << info;
    // The document's title is the report's (the print dialog proposes it as the file name).
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Title:\\s+Conferência de Frio \\(Analítico\\)\\n"))))
        << info;
    const QString fonts = tool(QStringLiteral("pdffonts"), {});
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString &row : rows)
        EXPECT_TRUE(row.contains(
            QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+.*\\s+yes\\s+yes\\s+yes\\s+\\d+"))))
            << "embedded as a tagged subset: " << row;
    const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout")});
    for (const char *s : {"Conferência de Frio (Analítico)", "Linha de Produção:", "Data de Abate:", "ABT15",
                          "Total", "11,2", "2.020,0", "1.410,8", "Usuário:", "Emissão:", "Pag.:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

} // namespace

// The plant's month drawn and printed: the overview first, worst first; the gap and the axis marks of the
// days without checks; a partial day outside the band ringed red; continuation pages headed again; the page
// count.
TEST(TrendLayoutTest, ThePlantMonthAsAManagerReadsIt)
{
    rw::RowsDataSource rows(PlantMonth::rows()), history(PlantMonth::history());
    report::TrendModel model;
    model.pricePerKg = 20;
    rw::Report r;
    report::buildRelatorioTendencia(r, model);
    r.setDataSource(&rows);
    r.variables[QStringLiteral("DATA_INICIAL")] = QDateTime(PlantMonth::first(), QTime(0, 0));
    r.variables[QStringLiteral("DATA_FINAL")] = QDateTime(PlantMonth::last(), QTime(0, 0));
    r.variables[QStringLiteral("META_MINIMA")] = 0.4;
    r.variables[QStringLiteral("META_MAXIMA")] = 2.5;
    model.load(rows, PlantMonth::first(), PlantMonth::last(), &history);
    const rw::Document &doc = r.generate();
    ASSERT_GE(doc.pages.size(), 3u);

    // The overview: 103 first with its first day and cost, the plant's total last.
    const QStringList overview = textsOf(doc, QStringLiteral("ppResumoCamara"));
    ASSERT_EQ(overview.size(), 8);
    EXPECT_EQ(overview.first(), QStringLiteral("103 CAMARA 103"));
    const rw::Page &first = doc.pages.front();
    QStringList firstPage;
    for (const rw::PageItem &i : first.items)
        if (i.kind == rw::PageItem::Kind::Text) firstPage << i.text;
    EXPECT_TRUE(firstPage.contains(QStringLiteral("alta desde 21/11/2026 (acima do limite de controle)")))
        << firstPage.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Total da planta")));

    // 107's line breaks at its four unchecked days; their marks stand on the axis.
    int pieces107 = 0, crosses107 = 0;
    for (const rw::PageItem &i : first.items) {
        if (i.kind != rw::PageItem::Kind::Polyline) continue;
        if (i.name.startsWith(QLatin1String("serie_107"))) ++pieces107;
    }
    EXPECT_EQ(pieces107, 2) << "a gap where the days were not checked";
    const QColor colour107 = [&] {
        for (const rw::PageItem &i : first.items)
            if (i.name == QLatin1String("serie_107")) return i.color;
        return QColor();
    }();
    double axis = 0;
    for (const rw::PageItem &i : first.items)
        if (i.kind == rw::PageItem::Kind::Polyline && i.color == colour107 && i.points.size() == 2 &&
            std::abs(i.points[0].x() - i.points[1].x()) > 0.5 && i.rect.height() > 0.5) {
            axis = std::max(axis, i.rect.bottom());
            ++crosses107;
        }
    EXPECT_EQ(crosses107, 2 * 4) << "two strokes for each unchecked day";

    // 106's partial day outside the band (04/12) is ringed red, its mark hollow; the days in an alarm
    // (103's from 21/11, 108's 08/12) have a wider red ring, inside the band too.
    int redRings = 0, alarmRings = 0, alarmDays = 0;
    for (const rw::PageItem &i : first.items)
        if (i.kind == rw::PageItem::Kind::Polyline && i.color == kRed && i.points.size() == 5)
            ++(i.rect.width() > 4.5 ? alarmRings : redRings);
    for (const report::TrendDay &d : model.days)
        alarmDays += d.signal == report::TrendDirection::High ? 1 : 0;
    EXPECT_EQ(redRings, 1 + 1) << "the partial day, and the legend's";
    EXPECT_EQ(alarmDays, 25 + 1);
    EXPECT_EQ(alarmRings, alarmDays + 1) << "each day in an alarm, and the legend's";
    // 105's gain has its own mark (a triangle, not the filled square of a loss outside the band): in grey
    // print the two differ by their shape.
    int gainMarks = 0;
    for (const rw::PageItem &i : first.items)
        if (i.kind == rw::PageItem::Kind::Polyline && i.color == QColor(0, 70, 200) && i.points.size() == 4)
            ++gainMarks;
    EXPECT_EQ(gainMarks, 1 + 1) << "the gain, and the legend's";

    // Table: no figures on a day without checks; statuses; continuation pages headed again.
    QStringList statuses = textsOf(doc, QStringLiteral("ppTendenciaSituacao"));
    EXPECT_EQ(statuses.count(QStringLiteral("sem conferência (33.000 kg)")), 4) << "the hot weight unchecked";
    EXPECT_EQ(statuses.count(QStringLiteral("ganho de peso")), 1);
    for (size_t p = 1; p < doc.pages.size(); ++p) {
        const std::vector<Line> lines = linesOf(doc.pages[p], 6.35 + 30.5, 210);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().count(QStringLiteral("ppTendenciaCamara")) ||
                    lines.front().count(QStringLiteral("ppTendenciaDescricao")) ||
                    lines.front().count(QStringLiteral("ppTendenciaGrafico")))
            << "page " << p + 1 << " starts without its chamber";
    }
    const QStringList pages = textsOf(doc, QStringLiteral("ppSystemVariablePagina"));
    EXPECT_EQ(pages.first(), QStringLiteral("1 de %1").arg(doc.pages.size()));
    // A summary never opens a page.
    for (size_t p = 1; p < doc.pages.size(); ++p) {
        const std::vector<Line> lines = linesOf(doc.pages[p], 6.35 + 30.5, 210);
        EXPECT_FALSE(lines.front().count(QStringLiteral("ppTendenciaResumo"))) << p + 1;
    }

    // The PDF as a reader gets it.
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("tendencia.pdf"));
    rw::writePdf(doc, file, r.page.documentName);
    if (qEnvironmentVariableIsSet("KORVA_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("KORVA_KEEP_PDF"));
    const QString text = hosttools::output(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // Each chamber's baseline and limits, its episodes with their kg and R$ at R$ 20 a kg, the period before
    // and the rules.
    const report::TrendSummary &s108 = model.summary(QStringLiteral("108"));
    ASSERT_EQ(s108.episodes.size(), 1u);
    const QString spike =
        QStringLiteral("alta: início 08/12/2026, detecção 08/12/2026, fim 08/12/2026; acima do "
                       "limite de controle; %1 kg (R$ %2) acima da linha central")
            .arg(text::formatFloat(QStringLiteral("#,0"), s108.episodes[0].kg),
                 text::formatFloat(QStringLiteral("#,0.00"), s108.episodes[0].kg * 20));
    for (const QString &s :
         {QStringLiteral("Resumo por câmara"), QStringLiteral("alta desde 21/11/2026"),
          QStringLiteral("Meta:"), QStringLiteral("0,40"), QStringLiteral("2,50"),
          QStringLiteral("sem conferência"), QStringLiteral("ganho de peso"),
          QStringLiteral("Total da planta"), QStringLiteral("LC 1,21 %"),
          QStringLiteral("base: 17/10/2026 a 15/11/2026, 30 dias"),
          QStringLiteral("alta: início 21/11/2026, detecção 21/11/2026, em curso"), spike,
          QStringLiteral("Período anterior (17/10/2026 a 15/11/2026)"), QStringLiteral("Regras por câmara")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("limites provisórios")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pag\\.:\\s+2 de %1").arg(doc.pages.size()))))
        << "the page count";
}

// Past 60 days the chart shows a point per week (its days' loss over their hot weight) and month labels with
// their year; the table stays daily.
TEST(TrendLayoutTest, ALongRangeChartsWeeks)
{
    // 19/10/2026 (a Monday) to 13/12/2026: eight full weeks of chamber 101; the week of 26/10 loses 2 % on
    // one day of 20,000 kg and 1 % on the others (10,000 kg): (400 + 6 * 100) / 80,000 = 1.25 %.
    const QDate first(2026, 10, 19), last(2026, 12, 13);
    std::vector<QVariantMap> rows;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const bool heavy = d == QDate(2026, 10, 28);
        const double hot = heavy ? 20000 : 10000;
        rows.push_back(trendRow(QStringLiteral("101"), d, 100, 100, hot, hot * (heavy ? 0.98 : 0.99)));
    }
    rw::RowsDataSource source(rows);
    report::TrendModel model;
    rw::Report r;
    report::buildRelatorioTendencia(r, model);
    r.setDataSource(&source);
    model.load(source, first.addDays(-10), last); // 66 days asked for
    const rw::Document &doc = r.generate();
    const rw::PageItem *series = nullptr;
    QStringList labels;
    for (const rw::PageItem &i : doc.pages.front().items) {
        if (i.name == QLatin1String("serie_101")) series = &i;
        if (i.kind == rw::PageItem::Kind::Text) labels << i.text;
    }
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->points.size(), 8) << "a point per week";
    EXPECT_TRUE(labels.contains(QStringLiteral("11/2026")) && labels.contains(QStringLiteral("12/2026")))
        << labels.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(textsOf(doc, QStringLiteral("ppTendenciaPercentual")).size(), static_cast<int>(rows.size()))
        << "the table stays daily";
    // The week of 26/10 (1.25 %) stands above the others (1 %).
    const double y1 = series->points[0].y(), y2 = series->points[1].y(), y3 = series->points[2].y();
    EXPECT_NEAR(y1, y3, 1e-9);
    EXPECT_LT(y2, y1);
}
