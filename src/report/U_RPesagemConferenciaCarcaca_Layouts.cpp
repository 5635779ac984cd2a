#include "report/U_RPesagemConferenciaCarcaca_Layouts.h"

#include "reportwriter/datasource.h"
#include "reportwriter/report.h"
#include "text/numberformat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace report
{

QColor windowsColor(unsigned value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace
{

using rw::Align;
using rw::Band;

constexpr double kPageWidth = 284.3; // printable width between the 6.35 mm margins
const QString kWeight = QStringLiteral("#,0.0;-#,0.0");
const QString kPercent = QStringLiteral("#,0.00;-#,0.00");
const QString kDateTime = QStringLiteral("dd/mm/yyyy h:nn");

// A text box's height for a font size: one line with the font's leading.
double textHeight(double points)
{
    return points * 25.4 / 72.0 * 1.25;
}

rw::Font font(double points, bool bold = false, bool italic = false)
{
    rw::Font f;
    f.family = QStringLiteral("Arial");
    f.pointSize = points;
    f.bold = bold;
    f.italic = italic;
    return f;
}

rw::Label *label(Band *band, const QString &caption, double left, double top, double width, double points,
                 Align align = Align::Left, bool bold = false, bool italic = false, const QString &name = {})
{
    auto *l = band->add<rw::Label>(name);
    l->caption = caption;
    l->font = font(points, bold, italic);
    l->alignment = align;
    l->box = QRectF(left, top, width, textHeight(points));
    return l;
}

rw::DBText *field(Band *band, const QString &dataField, double left, double top, double width, double points,
                  Align align, const QString &format = {}, bool blankWhenZero = false,
                  const QString &name = {})
{
    auto *f = band->add<rw::DBText>(name.isEmpty() ? QStringLiteral("ppDB") + dataField : name);
    f->dataField = dataField;
    f->displayFormat = format;
    f->blankWhenZero = blankWhenZero;
    f->font = font(points);
    f->alignment = align;
    f->box = QRectF(left, top, width, textHeight(points));
    return f;
}

// A report variable (set by the caller), shown as a field is.
rw::DBText *variable(Band *band, const QString &name, double left, double top, double width, double points,
                     const QString &format)
{
    rw::DBText *f = field(band, name, left, top, width, points, Align::Left, format);
    f->dataField.clear();
    f->variable = name;
    return f;
}

void hRule(Band *band, double left, double top, double width)
{
    auto *l = band->add<rw::Line>();
    l->orientation = rw::Line::Orientation::Horizontal;
    l->box = QRectF(left, top, width, 0);
}

void vRule(Band *band, double left, double top, double height)
{
    auto *l = band->add<rw::Line>();
    l->orientation = rw::Line::Orientation::Vertical;
    l->box = QRectF(left, top, 0, height);
}

void greyBox(Band *band, double left, double top, double width, double height, const QString &name = {})
{
    auto *s = band->add<rw::Shape>(name);
    s->brush = windowsColor(15132390); // RGB 230, 230, 230
    s->box = QRectF(left, top, width, height);
}

// One printed column: its heading group, caption, field and how the field prints.
struct Column {
    const char *caption;
    const char *field;
    const char *component; // empty: a generated name
    QString format;
    Align align;
    double left;
    double width;
    bool blankWhenZero;
    bool suppressRepeats;
};

struct HeadingGroup {
    const char *caption;
    double left;
    double right;
};

struct Layout {
    QString title;
    double titleLeft;
    double camaraLeft;
    double camaraValueLeft;
    double headerHeight;
    double groupRuleTop;  // the rule over the heading groups, from the first separator to the right edge
    double separatorsTop; // the separators' top in the heading block
    double groupTop;      // first heading row
    double captionTop;    // second heading row
    double fullRuleTop;   // the full-width rule between the two heading rows
    std::vector<double> separators;
    std::vector<HeadingGroup> groups;
    double greyLeft;
    double greyWidth;
    const char *image;
    double groupRuleLeft = -1; // -1: from the first separator
};

// The top of every layout's header: logo, title, line, chamber, the ABT15 mark and the rules; each layout
// adds its date line (at 23.5 mm).
void headerTop(Band *h, const QString &title, double titleLeft, double camaraLeft, double camaraValueLeft,
               const char *image)
{
    auto *logo = h->add<rw::Image>(QString::fromLatin1(image));
    logo->box = QRectF(5.0, 0.5, 31.0, 16.4);
    label(h, title, titleLeft, 11.9, 282.8 - titleLeft, 14, Align::Right, true, false,
          QStringLiteral("ppTitulo"));
    hRule(h, 0, 17.7, kPageWidth);
    label(h, QStringLiteral("Linha de Produção:"), 2.6, 19.1, 25.1, 8, Align::Right, false, true);
    field(h, QStringLiteral("ID_LINHA_PRODUCAO"), 28.8, 19.1, 90.5, 8, Align::Left)->font.italic = true;
    label(h, QStringLiteral("Câmara: "), camaraLeft, 19.1, 11.9, 8, Align::Right, false, true);
    field(h, QStringLiteral("DESCRICAO_FILTRO_CAMARA"), camaraValueLeft, 19.1, 90.5, 8, Align::Left)
        ->font.italic = true;
    greyBox(h, 270.1, 24.1, 14.6, 5.0);
    label(h, QStringLiteral("ABT15"), 271.7, 24.3, 13.0, 10, Align::Left, true);
    hRule(h, 0, 28.8, kPageWidth);
}

// The footer of every layout: the user, the print time and the page number.
void pageFooter(rw::Report &r)
{
    Band *f = r.footer();
    f->height = 4.763;
    hRule(f, 0, 0, kPageWidth);
    label(f, QStringLiteral("Usuário:"), 106.4, 0.5, 20.3, 9, Align::Right);
    field(f, QStringLiteral("USUARIO_EMISSAO"), 128.1, 0.5, 28.3, 9, Align::Left);
    label(f, QStringLiteral("Emissão:"), 220.9, 0.5, 15.0, 9);
    auto *when = f->add<rw::SystemVariable>(QStringLiteral("ppSystemVariableEmissao"));
    when->variable = rw::SystemVariable::Variable::PrintDateTime;
    when->displayFormat = kDateTime;
    when->font = font(9);
    when->box = QRectF(236.3, 0.5, 24.9, textHeight(9));
    label(f, QStringLiteral("Pag.:"), 265.1, 0.5, 8.0, 9);
    auto *page = f->add<rw::SystemVariable>(QStringLiteral("ppSystemVariablePagina"));
    page->variable = rw::SystemVariable::Variable::PageNumber;
    page->font = font(9);
    page->alignment = Align::Right;
    page->box = QRectF(283.1 - 10.0, 0.5, 10.0, textHeight(9));
}

// The page frame shared by the three layouts: page setup, the common header, the column heading block, the
// footer and the total band's frame.
void pageFrame(rw::Report &r, const Layout &l)
{
    r.page.paperMm = QSizeF(297, 210);
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 6.35;
    r.page.documentName = l.title; // the PDF's title and the print dialog's file name

    Band *h = r.header();
    h->height = l.headerHeight;
    headerTop(h, l.title, l.titleLeft, l.camaraLeft, l.camaraValueLeft, l.image);
    label(h, QStringLiteral("Data de Abate:"), 8.5, 23.5, 19.3, 8, Align::Right, false, true);
    field(h, QStringLiteral("DATA_ABATE"), 28.8, 23.5, 90.5, 8, Align::Left)->font.italic = true;

    // Column heading block: the groups' rule, the separators, the full-width rules and the group captions.
    const double ruleLeft = l.groupRuleLeft >= 0 ? l.groupRuleLeft : *l.separators.begin();
    hRule(h, ruleLeft, l.groupRuleTop, kPageWidth - ruleLeft);
    hRule(h, 0, l.fullRuleTop, kPageWidth);
    hRule(h, 0, l.headerHeight, kPageWidth);
    for (double x : l.separators)
        vRule(h, x, l.separatorsTop, 9.0);
    for (const HeadingGroup &g : l.groups)
        label(h, QString::fromUtf8(g.caption), g.left, l.groupTop, g.right - g.left, 8, Align::Center, true);

    pageFooter(r);
}

// The detail band: one line of fields over the separators and the grey box behind the loss columns; the
// second heading row carries the columns' captions.
void detailLine(rw::Report &r, const Layout &l, std::initializer_list<Column> columns)
{
    Band *d = r.detail();
    d->height = 4.572;
    greyBox(d, l.greyLeft, 0, l.greyWidth, d->height);
    for (double x : l.separators)
        vRule(d, x, 0, d->height);
    Band *h = r.header();
    for (const Column &c : columns) {
        const QString component = QString::fromLatin1(c.component);
        auto *f = field(d, QString::fromLatin1(c.field), c.left, 0.5, c.width, 7, c.align, c.format,
                        c.blankWhenZero, component);
        f->suppressRepeatedValues = c.suppressRepeats;
        label(h, QString::fromUtf8(c.caption), c.left, l.captionTop, c.width, 8, c.align, true);
    }
}

// A subtotal or total line: fields in the named columns with the detail's formats.
struct TotalField {
    const char *field;
    const char *component;
    double left;
    double width;
    QString format;
    bool blankWhenZero;
};

void totals(Band *band, double top, std::initializer_list<TotalField> fields)
{
    for (const TotalField &t : fields)
        field(band, QString::fromLatin1(t.field), t.left, top, t.width, 7, Align::Right, t.format,
              t.blankWhenZero, QString::fromLatin1(t.component));
}

void summaryFrame(rw::Report &r, double totalsTop)
{
    Band *s = r.summary();
    s->height = 13.758;
    hRule(s, 0, 0, kPageWidth);
    hRule(s, 0, 5.8, kPageWidth);
    label(s, QStringLiteral("Total"), 2.9, totalsTop, 11.9, 8, Align::Right, true);
}

// The chamber group of the analytic layouts: no header, a footer of subtotals after each chamber.
void chamberGroup(rw::Report &r, std::initializer_list<double> separators,
                  std::initializer_list<std::pair<double, double>> shortRules,
                  std::initializer_list<TotalField> fields)
{
    rw::Group *g = r.addGroup(QStringLiteral("CODIGO_CAMARA"), 4.233);
    // The preview's outline names each chamber as the page does.
    g->outlineCaption = [&r] {
        const rw::DataSource *d = r.dataSource();
        QVariant description = d->value(QStringLiteral("DESCRICAO_CAMARA"));
        if (!description.isValid())
            description = d->value(QStringLiteral("DESCRICAO")); // the all-weighings rows
        return QStringLiteral("Câmara %1 - %2")
            .arg(d->value(QStringLiteral("CODIGO_CAMARA")).toString(), description.toString());
    };
    Band *f = g->footer.get();
    for (double x : separators)
        vRule(f, x, 0, f->height);
    for (const auto &[left, width] : shortRules)
        hRule(f, left, 0.3, width);
    totals(f, 0.8, fields);
}

// The two analytic layouts share their title, header and heading block; they differ in their columns.
Layout analyticLayout(std::vector<double> separators, std::vector<HeadingGroup> groups, const char *image,
                      double groupRuleLeft = -1)
{
    return Layout{.title = QStringLiteral("Conferência de Frio (Analítico)"),
                  .titleLeft = 190.2,
                  .camaraLeft = 128.9,
                  .camaraValueLeft = 141.8,
                  .headerHeight = 42.598,
                  .groupRuleTop = 33.1,
                  .separatorsTop = 33.3,
                  .groupTop = 33.9,
                  .captionTop = 38.2,
                  .fullRuleTop = 37.6,
                  .separators = std::move(separators),
                  .groups = std::move(groups),
                  .greyLeft = 256.4,
                  .greyWidth = 28.3,
                  .image = image,
                  .groupRuleLeft = groupRuleLeft};
}

} // namespace

void buildRelatorioSintetico(rw::Report &r)
{
    const Layout l{
        .title = QStringLiteral("Conferência de Frio (Sintético)"),
        .titleLeft = 208.5,
        .camaraLeft = 134.1,
        .camaraValueLeft = 147.1,
        .headerHeight = 43.921,
        .groupRuleTop = 34.4,
        .separatorsTop = 34.7,
        .groupTop = 35.2,
        .captionTop = 39.5,
        .fullRuleTop = 38.9,
        .separators = {80.7, 155.3, 265.9, 284.4},
        .groups = {{"Abate", 81.2, 154.3}, {"Conferência", 155.8, 265.1}, {"Quebra", 266.7, 283.6}},
        .greyLeft = 265.9,
        .greyWidth = 18.5,
        .image = "ppImage2"};
    pageFrame(r, l);
    detailLine(
        r, l,
        {
            {"Câmara", "CODIGO_CAMARA", "", {}, Align::Left, 2.9, 13.2, false, true},
            {"Descrição", "DESCRICAO_CAMARA", "", {}, Align::Left, 17.2, 63.0, false, true},
            {"Primeira", "DATA_HORA_ABATE_MENOR_CAMARA", "", kDateTime, Align::Center, 81.5, 21.7, true,
             false},
            {"Última", "DATA_HORA_ABATE_MAIOR_CAMARA", "", kDateTime, Align::Center, 104.8, 21.7, true,
             false},
            {"Cabeças", "QUANTIDADE_CB_ABATE_CAMARA", "", {}, Align::Right, 128.1, 12.7, true, false},
            {"Peso", "PESO_ABATE_TOTAL_CAMARA", "", kWeight, Align::Right, 142.3, 11.9, true, false},
            {"Primeira", "DATA_CONFERENCIA_MENOR_CAMARA", "", kDateTime, Align::Center, 156.1, 21.7, true,
             false},
            {"Última", "DATA_CONFERENCIA_MAIOR_CAMARA", "", kDateTime, Align::Center, 178.9, 21.7, true,
             false},
            {"Cabeças", "QUANTIDADE_CONFERIDA_CAMARA", "", {}, Align::Right, 201.3, 17.2, true, false},
            {"P. Quente", "PESO_QUENTE_TOTAL_CAMARA", "lblPeso_QuenteSintetico", kWeight, Align::Right, 219.9,
             14.8, true, false},
            {"P. Frio", "PESO_CONFERENCIA_TOTAL_CAMARA", "lblPeso_FrioSintetico", kWeight, Align::Right,
             235.7, 15.3, false, false},
            {"% Conf.", "PERCENTUAL_CONFERIDA_CAMARA", "", kWeight, Align::Right, 252.1, 11.9, true, false},
            {"Peso", "QUEBRA_CAMARA", "lblPeso_QuebraSintetico", kWeight, Align::Right, 266.4, 9.3, false,
             false},
            {"%", "PERCENTUAL_QUEBRA_CAMARA", "lblPeso_PercentualQuebraSintetico", kPercent, Align::Right,
             276.5, 6.9, false, false},
        });
    summaryFrame(r, 1.9);
    totals(r.summary(), 1.9,
           {
               {"QUANTIDADE_CB_ABATE_GERAL", "", 128.1, 12.7, {}, true},
               {"PESO_ABATE_TOTAL_GERAL", "", 142.3, 11.9, kWeight, true},
               {"QUANTIDADE_CONFERIDA_GERAL", "", 201.3, 17.2, {}, true},
               {"PESO_QUENTE_TOTAL_GERAL", "lblPeso_QuenteSinteticoTotal", 219.9, 14.8, kWeight, true},
               {"PESO_CONFERENCIA_TOTAL_GERAL", "lblPeso_FrioSinteticoTotal", 235.7, 14.8, kWeight, true},
               {"PERCENTUAL_CONFERIDA_GERAL", "", 252.1, 11.9, kWeight, true},
               {"QUEBRA_GERAL", "lblPeso_QuebraSinteticoTotal", 266.4, 9.3, kWeight, false},
               {"PERCENTUAL_QUEBRA_GERAL", "lblPeso_PercentualQuebraSinteticoTotal", 276.5, 6.9, kPercent,
                false},
           });
}

void buildRelatorioAnalitico(rw::Report &r)
{
    const Layout l = analyticLayout(
        {87.3, 181.5, 256.1, 284.4},
        {{"Abate", 88.1, 180.4}, {"Conferência", 182.3, 254.8}, {"Quebra", 257.2, 282.8}}, "ppImage1", 87.6);
    pageFrame(r, l);
    detailLine(r, l,
               {
                   {"Câmara", "CODIGO_CAMARA", "", {}, Align::Left, 2.9, 13.2, false, true},
                   {"Descrição", "DESCRICAO_CAMARA", "", {}, Align::Left, 17.2, 51.3, false, true},
                   {"Lote", "LOTE", "", {}, Align::Center, 87.8, 10.6, true, false},
                   {"Seq.", "SEQUENCIA_ABATE", "", {}, Align::Center, 100.0, 7.4, true, false},
                   {"Banda 1", "PESO1", "lblPesoAnalitico_banda1Quente", kWeight, Align::Right, 108.5, 15.1,
                    true, false},
                   {"Banda 2", "PESO2", "lblPesoAnalitico_banda2Quente", kWeight, Align::Right, 124.6, 15.3,
                    true, false},
                   {"Total", "PESO_ABATE_TOTAL_EXIBICAO", "lblPesoAnalitico_TotalQuente", kWeight,
                    Align::Right, 141.3, 16.7, true, false},
                   {"Data/Hora", "DATA", "", kDateTime, Align::Center, 159.0, 21.7, true, false},
                   {"Banda 1", "PESO_CONFERENCIA_BANDA1", "lblPesoAnalitico_banda1Frio", kWeight,
                    Align::Right, 182.0, 15.6, true, false},
                   {"Banda 2", "PESO_CONFERENCIA_BANDA2", "lblPesoAnalitico_banda2Frio", kWeight,
                    Align::Right, 199.5, 15.3, true, false},
                   {"Total", "PESO_CONFERENCIA_TOTAL", "lblPesoAnalitico_TotalFrio", kWeight, Align::Right,
                    216.2, 15.3, true, false},
                   {"Data/Hora", "DATA_CONFERENCIA", "", kDateTime, Align::Center, 233.1, 21.7, true, false},
                   {"Peso", "QUEBRA", "lblPesoAnalitico_PesoQuebraFrio", kWeight, Align::Right, 257.2, 14.6,
                    false, false},
                   {"%", "PERCENTUAL_QUEBRA", "lblPesoAnalitico_PesoPercentualQuebraFrio", kPercent,
                    Align::Right, 274.4, 8.2, false, false},
               });
    chamberGroup(r, {87.3, 181.2, 255.9, 284.2}, {{147.9, 10.2}, {221.2, 10.2}, {262.5, 8.9}, {277.5, 5.1}},
                 {
                     {"PESO_ABT_TOTAL_CAMARA_EXIBICAO", "", 141.3, 16.7, kWeight, true},
                     {"PESO_CONFERENCIA_TOTAL_CAMARA", "", 216.2, 15.3, kWeight, true},
                     {"QUEBRA_CAMARA", "", 257.2, 14.6, kWeight, false},
                     {"PERCENTUAL_QUEBRA_CAMARA", "", 274.4, 8.2, kPercent, false},
                 });
    summaryFrame(r, 1.3);
    totals(r.summary(), 1.3,
           {
               {"PESO_ABATE_TOTAL_GERAL_EXIBIC", "", 141.3, 16.7, kWeight, true},
               {"PESO_CONFERENCIA_TOTAL_GERAL", "", 216.2, 15.3, kWeight, true},
               {"QUEBRA_GERAL", "", 257.2, 14.6, kWeight, false},
               {"PERCENTUAL_QUEBRA_GERAL", "", 274.4, 8.2, kPercent, false},
           });
}

void buildRelatorioAnaliticoTodasPesagens(rw::Report &r)
{
    const Layout l = analyticLayout(
        {143.4, 214.8, 256.1, 284.4},
        {{"Abate", 144.5, 213.0}, {"Conferência", 216.2, 254.5}, {"Quebra", 257.2, 282.8}}, "ppImage3");
    pageFrame(r, l);
    detailLine(
        r, l,
        {
            {"Câmara", "CODIGO_CAMARA", "", {}, Align::Left, 2.9, 13.2, false, true},
            {"Descrição", "DESCRICAO", "", {}, Align::Left, 17.2, 78.6, false, true},
            {"Lote", "LOTE", "", {}, Align::Center, 144.7, 8.5, true, false},
            {"Seq.", "SEQUENCIA_ABATE", "", {}, Align::Center, 155.3, 7.4, true, false},
            {"Banda", "BANDA", "", {}, Align::Right, 163.5, 9.5, true, false},
            {"Peso", "PESO_QUENTE", "pplbl_pesoquente", kWeight, Align::Right, 173.8, 16.7, true, false},
            {"Data/Hora", "DATA", "", kDateTime, Align::Center, 191.6, 21.7, true, false},
            {"Peso", "PESO_CONFERENCIA", "pplbl_pesoconferencia_pesagens", kWeight, Align::Right, 216.2, 15.3,
             true, false},
            {"Data/Hora", "DATA_CONFERENCIA", "", kDateTime, Align::Center, 233.1, 21.7, true, false},
            {"Peso", "PESO_QUEBRA", "pplbl_pesoquebra_pesagens", kWeight, Align::Right, 257.2, 14.6, false,
             false},
            {"%", "PERCENTUAL_QUEBRA", "pplbl_percentualquebra_pesagens", kPercent, Align::Right, 274.4, 8.2,
             false, false},
        });
    chamberGroup(r, {143.4, 214.8, 255.9, 284.2}, {{180.2, 10.2}, {221.2, 10.2}, {262.5, 8.9}, {277.5, 5.1}},
                 {
                     {"PESO_QUENTE_CAMARA", "", 173.8, 16.7, kWeight, true},
                     {"PESO_CONFERENCIA_CAMARA", "", 216.2, 15.3, kWeight, true},
                     {"PESO_QUEBRA_CAMARA", "", 257.2, 14.6, kWeight, false},
                     {"PERCENTUAL_QUEBRA_CAMARA", "", 274.4, 8.2, kPercent, false},
                 });
    summaryFrame(r, 1.3);
    totals(r.summary(), 1.3,
           {
               {"PESO_QUENTE_TOTAL", "", 173.8, 16.7, kWeight, true},
               {"PESO_CONFERENCIA_TOTAL", "", 216.2, 15.3, kWeight, true},
               {"PESO_QUEBRA_GERAL", "", 257.2, 14.6, kWeight, false},
               {"PERCENTUAL_QUEBRA_GERAL", "", 274.4, 8.2, kPercent, false},
           });
}

} // namespace report

// ---------------------------------------------------------------------------------------------------------
// The chill-loss trend.

namespace report
{

namespace
{

const QString kDay = QStringLiteral("dd/mm/yyyy");

// As the layouts print percentages (the form's separators, not the machine's locale).
QString percentText(double value)
{
    return text::formatFloat(kPercent, value);
}

// Distinct colours for up to twelve chambers, readable on white and in grey print.
QColor seriesColour(int k)
{
    static const QColor colours[] = {QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),
                                     QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194),
                                     QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207),
                                     QColor(0, 0, 128),     QColor(128, 64, 0),   QColor(0, 96, 96)};
    return colours[k % 12];
}

// A step of 1, 2, 2.5 or 5 times a power of ten that gives at most ten intervals.
double niceStep(double span)
{
    const double raw = span / 10;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

void addBox(Band *band, const QRectF &box, const QColor &colour)
{
    auto *s = band->add<rw::Shape>();
    s->brush = colour;
    s->box = box;
}

void addSegment(Band *band, QPointF from, QPointF to, const QColor &colour, double points)
{
    auto *l = band->add<rw::Polyline>();
    l->points << from << to;
    l->font.color = colour;
    l->thicknessPt = points;
}

// The chart: loss per cent per day, one polyline per chamber through its complete days, the target band
// shaded, days outside it marked red, partial days drawn apart as hollow grey marks; a legend at the right.
void drawChart(Band *band, const TrendModel &s)
{
    band->components.clear();
    const double left = 16, right = 232, top = 9, bottom = 92;
    label(band, QStringLiteral("Quebra de frio por dia (% do peso quente)"), 0, 1, 150, 9, Align::Left, true);
    const int n = std::max<qint64>(1, s.from.daysTo(s.to) + 1);
    double lo = std::min(0.0, s.target.minPercent), hi = s.target.maxPercent;
    for (const TrendDay &d : s.days)
        if (d.checked) lo = std::min(lo, d.percent), hi = std::max(hi, d.percent);
    const double step = niceStep(hi - lo);
    lo = std::floor(lo / step) * step;
    hi = std::max(lo + step, std::ceil(hi / step) * step);
    const auto x = [&](const QDate &day) { return left + (s.from.daysTo(day) + 0.5) * (right - left) / n; };
    const auto y = [&](double percent) { return bottom - (percent - lo) / (hi - lo) * (bottom - top); };

    addBox(
        band,
        QRectF(left, y(s.target.maxPercent), right - left, y(s.target.minPercent) - y(s.target.maxPercent)),
        QColor(222, 240, 222));
    for (int k = 0; lo + k * step <= hi + step / 1000; ++k) {
        const double v = lo + k * step;
        addSegment(band, QPointF(left, y(v)), QPointF(right, y(v)), QColor(210, 210, 210), 0.3);
        label(band, percentText(v), 0, y(v) - 1.6, left - 1.5, 7, Align::Right);
    }
    addSegment(band, QPointF(left, top), QPointF(left, bottom), Qt::black, 0.75);
    addSegment(band, QPointF(left, bottom), QPointF(right, bottom), Qt::black, 0.75);
    const int every = std::max(1, (n + 14) / 15);
    for (int i = 0; i < n; i += every) {
        const QDate day = s.from.addDays(i);
        addSegment(band, QPointF(x(day), bottom), QPointF(x(day), bottom + 1), Qt::black, 0.5);
        label(band, day.toString(QStringLiteral("dd/MM")), x(day) - 6, bottom + 1.5, 12, 7, Align::Center);
    }

    const std::vector<QString> &chambers = s.chambers;
    double legendTop = top;
    for (int k = 0; k < static_cast<int>(chambers.size()); ++k) {
        const QColor colour = seriesColour(k);
        auto *line = band->add<rw::Polyline>(QStringLiteral("serie_") + chambers[k]);
        line->font.color = colour;
        line->thicknessPt = 1.2;
        QString description;
        for (const TrendDay &d : s.days) {
            if (d.chamber != chambers[k]) continue;
            description = d.description;
            if (!d.checked || d.hot == 0) continue;
            const QPointF p(x(d.day), y(d.percent));
            if (d.partial) {
                addBox(band, QRectF(p.x() - 0.9, p.y() - 0.9, 1.8, 1.8), QColor(150, 150, 150));
                addBox(band, QRectF(p.x() - 0.5, p.y() - 0.5, 1.0, 1.0), Qt::white);
                continue;
            }
            line->points << p;
            if (d.outside) addBox(band, QRectF(p.x() - 1.1, p.y() - 1.1, 2.2, 2.2), red());
            addBox(band, QRectF(p.x() - 0.6, p.y() - 0.6, 1.2, 1.2), colour);
        }
        if (line->points.size() < 2) line->thicknessPt = 0; // one point: its mark alone
        addSegment(band, QPointF(236, legendTop + 1.6), QPointF(242, legendTop + 1.6), colour, 1.5);
        label(band, chambers[k] + QStringLiteral(" ") + description, 243, legendTop, 41, 6.5);
        legendTop += 3.6;
    }
    legendTop += 2;
    addBox(band, QRectF(236, legendTop, 6, 2.6), QColor(222, 240, 222));
    label(band,
          QStringLiteral("meta %1 a %2 %")
              .arg(percentText(s.target.minPercent), percentText(s.target.maxPercent)),
          243, legendTop, 41, 6.5);
    legendTop += 3.6;
    addBox(band, QRectF(237.9, legendTop + 0.5, 2.2, 2.2), red());
    label(band, QStringLiteral("fora da meta"), 243, legendTop, 41, 6.5);
    legendTop += 3.6;
    addBox(band, QRectF(238.1, legendTop + 0.7, 1.8, 1.8), QColor(150, 150, 150));
    addBox(band, QRectF(238.5, legendTop + 1.1, 1.0, 1.0), Qt::white);
    label(band, QStringLiteral("dia com conferência parcial"), 243, legendTop, 41, 6.5);
}

} // namespace

void buildRelatorioTendencia(rw::Report &r, const TrendModel &model)
{
    r.page.paperMm = QSizeF(297, 210);
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 6.35;
    r.page.documentName = QStringLiteral("Conferência de Frio (Tendência)");

    Band *h = r.header();
    h->height = 30.5;
    headerTop(h, QStringLiteral("Conferência de Frio (Tendência)"), 180.0, 128.9, 141.8, "ppImage3");
    label(h, QStringLiteral("Período:"), 8.5, 23.5, 19.3, 8, Align::Right, false, true);
    variable(h, QStringLiteral("DATA_INICIAL"), 28.8, 23.5, 16, 8, kDay)->font.italic = true;
    label(h, QStringLiteral("a"), 45, 23.5, 3, 8, Align::Center, false, true);
    variable(h, QStringLiteral("DATA_FINAL"), 48.5, 23.5, 16, 8, kDay)->font.italic = true;

    // The chart, once, above the table.
    Band *title = r.title();
    title->height = 104;
    r.beforePrint = [&r, &model] { drawChart(r.title(), model); };

    // The days of each chamber, under its name and the table's column headings.
    rw::Group *g = r.addGroup(QStringLiteral("CODIGO_CAMARA"), 10.5);
    g->outlineCaption = [&r] {
        const rw::DataSource *d = r.dataSource();
        return QStringLiteral("Câmara %1 - %2")
            .arg(d->value(QStringLiteral("CODIGO_CAMARA")).toString(),
                 d->value(QStringLiteral("DESCRICAO_CAMARA")).toString());
    };
    g->header = std::make_unique<Band>(Band::Type::GroupHeader, 11);
    Band *gh = g->header.get();
    field(gh, QStringLiteral("CODIGO_CAMARA"), 0, 1.2, 14, 8, Align::Left, {}, false,
          QStringLiteral("ppTendenciaCamara"))
        ->font.bold = true;
    field(gh, QStringLiteral("DESCRICAO_CAMARA"), 14, 1.2, 150, 8, Align::Left, {}, false,
          QStringLiteral("ppTendenciaDescricao"))
        ->font.bold = true;
    struct Heading {
        const char *caption;
        double left, width;
        Align align;
    };
    const Heading headings[] = {{"Data", 6, 22, Align::Left},         {"Cabeças", 30, 20, Align::Right},
                                {"Conferidas", 52, 20, Align::Right}, {"P. Quente", 74, 26, Align::Right},
                                {"P. Frio", 102, 26, Align::Right},   {"Quebra", 130, 22, Align::Right},
                                {"%", 154, 16, Align::Right},         {"Situação", 176, 60, Align::Left}};
    for (const Heading &c : headings)
        label(gh, QString::fromUtf8(c.caption), c.left, 5.6, c.width, 7, c.align, true);
    hRule(gh, 0, 10.6, 236);

    Band *d = r.detail();
    d->height = 4.2;
    field(d, QStringLiteral("DATA_ABATE"), 6, 0.3, 22, 7, Align::Left, kDay);
    field(d, QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA"), 30, 0.3, 20, 7, Align::Right,
          QStringLiteral("#,0.0"));
    field(d, QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA"), 52, 0.3, 20, 7, Align::Right,
          QStringLiteral("#,0.0"));
    field(d, QStringLiteral("PESO_ABATE_TOTAL_CAMARA"), 74, 0.3, 26, 7, Align::Right, kWeight);
    field(d, QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA"), 102, 0.3, 26, 7, Align::Right, kWeight);
    field(d, QStringLiteral("QUEBRA_CAMARA"), 130, 0.3, 22, 7, Align::Right, kWeight);
    auto *percent = field(d, QStringLiteral("PERCENTUAL_QUEBRA_CAMARA"), 154, 0.3, 16, 7, Align::Right,
                          kPercent, false, QStringLiteral("ppTendenciaPercentual"));
    auto *situation = label(d, QString(), 176, 0.3, 100, 7, Align::Left, false, false,
                            QStringLiteral("ppTendenciaSituacao"));
    d->beforePrint = [&r, &model, percent, situation] {
        const int row = r.dataSource()->current();
        const TrendDay *day =
            row >= 0 && row < static_cast<int>(model.days.size()) ? &model.days[row] : nullptr;
        percent->font.color = day && day->outside ? red() : black();
        situation->font.color = percent->font.color;
        situation->caption = !day || !day->checked ? QStringLiteral("sem conferência")
                             : day->partial        ? QStringLiteral("conferência parcial")
                             : day->outside        ? QStringLiteral("fora da meta")
                                                   : QString();
    };

    // Each chamber's summary over its complete checked days.
    Band *f = g->footer.get();
    hRule(f, 0, 0.5, 236);
    auto *summary =
        label(f, QString(), 6, 1.5, 230, 8, Align::Left, true, false, QStringLiteral("ppTendenciaResumo"));
    f->beforePrint = [&r, &model, summary] {
        const QString chamber = r.dataSource()->value(QStringLiteral("CODIGO_CAMARA")).toString();
        const TrendSummary &s = model.summary(chamber);
        if (s.days == 0) {
            summary->caption = QStringLiteral("Câmara %1: nenhum dia com conferência completa.").arg(chamber);
            return;
        }
        summary->caption =
            // The chamber is named: the line may stand alone at the top of a page.
            QStringLiteral(
                "Câmara %1 -   Média: %2 %   Mínima: %3 % (%4)   Máxima: %5 % (%6)   Dias fora da meta: %7")
                .arg(chamber, percentText(s.meanPercent), percentText(s.lowest->percent),
                     s.lowest->day.toString(QStringLiteral("dd/MM/yyyy")), percentText(s.highest->percent),
                     s.highest->day.toString(QStringLiteral("dd/MM/yyyy")))
                .arg(s.outside);
    };

    pageFooter(r);
}

} // namespace report
