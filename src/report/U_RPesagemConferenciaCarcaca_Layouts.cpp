/*
 * Builds the report pages in code, component by component, in millimetres from the top left of the
 * printable area. The three weighing layouts are static: a Layout and a list of columns go through
 * pageFrame, detailLine, chamberGroup and summaryFrame, and the query supplies every subtotal and
 * total. The trend report fixes its bands once, but redraws or refills them in beforePrint
 * handlers that read the TrendModel, so that model must outlive the report and be filled before it
 * prints. Component names matter, since some are looked up later.
 */
#include "report/U_RPesagemConferenciaCarcaca_Layouts.h"

#include "report/trendchart.h"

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

// The lowest byte is red and the third byte blue, the reverse of the usual RGB notation: 0xFF0000
// gives pure blue.
QColor windowsColor(unsigned value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace
{

using rw::Align;
using rw::Band;

// 297 mm of landscape A4 less two margins of 6.35 mm.
constexpr double kPageWidth = 284.3; // printable width between the 6.35 mm margins
const QString kWeight = QStringLiteral("#,0.0;-#,0.0");
const QString kPercent = QStringLiteral("#,0.00;-#,0.00");
const QString kDateTime = QStringLiteral("dd/mm/yyyy h:nn");

// A text box's height for a font size: one line with the font's leading.
double textHeight(double points)
{
    // For 8 points: 8 * 25.4 / 72 is 2.82 mm, times 1.25 gives a box 3.53 mm high.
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

// The band owns the label. The returned pointer is for later changes, such as a caption filled in
// at print time, and is dead once the band's components are cleared.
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

// Without a name of its own the component is called "ppDB" plus the data field, for example
// ppDBLOTE. Only the vertical size follows from the font; the width is the caller's, and has to
// fit the longest value.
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
    // Built as a field to get the same font and box, then its data field is emptied so that the
    // value comes from the report variable. The component's name keeps the "ppDB" prefix, as in
    // ppDBDATA_INICIAL.
    rw::DBText *f = field(band, name, left, top, width, points, Align::Left, format);
    f->dataField.clear();
    f->variable = name;
    return f;
}

// A rule is a box without height, and in vRule one without width.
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

// Callers add the box before the text that stands on it, so that the grey lies behind.
void greyBox(Band *band, double left, double top, double width, double height, const QString &name = {})
{
    auto *s = band->add<rw::Shape>(name);
    s->brush = windowsColor(15132390); // RGB 230, 230, 230
    s->box = QRectF(left, top, width, height);
}

// One printed column: its heading group, caption, field and how the field prints.
struct Column {
    // Read as UTF-8 because captions carry accents; field and component names are read as Latin-1
    // and must stay plain ASCII.
    const char *caption;
    const char *field;
    const char *component; // empty: a generated name
    QString format;
    Align align;
    double left;
    double width;
    bool blankWhenZero;
    // Set for the chamber's code and description, so that a run of rows of one chamber names it
    // once.
    bool suppressRepeats;
};

// A caption such as "Abate" centred between two edges, over the columns it covers. `right` is an
// edge, not a width.
struct HeadingGroup {
    const char *caption;
    double left;
    double right;
};

// The measures in which the layouts differ. The builders fill it with designated initialisers,
// which C++ accepts only in the order of these members, so a member that is moved here has to move
// there too.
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
    // Only the name and the place are set here, not the picture; the name differs between layouts.
    auto *logo = h->add<rw::Image>(QString::fromLatin1(image));
    logo->box = QRectF(5.0, 0.5, 31.0, 16.4);
    // The width is worked out so that the title ends at 282.8 mm wherever it starts: from 208.5 it
    // is 74.3 mm wide. Being right-aligned, titles of any length end at the same edge.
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
    // buildRelatorioTendencia finds this label and the page number below by their names to move
    // them, so the names must not change on one side only.
    label(f, QStringLiteral("Pag.:"), 265.1, 0.5, 8.0, 9, Align::Left, false, false,
          QStringLiteral("ppLabelPagina"));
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
    // A4 landscape. kPageWidth is derived from this width and the margins below, so a change here
    // means a change there.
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
    // The separators are 9 mm tall and stop just above the header's bottom rule: 33.3 to 42.3 mm
    // in a header of 42.598. detailLine draws them on at the same positions in every row.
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
    // The grey box and the separators go in before the fields, so that the text is on top of them.
    Band *d = r.detail();
    d->height = 4.572;
    greyBox(d, l.greyLeft, 0, l.greyWidth, d->height);
    for (double x : l.separators)
        vRule(d, x, 0, d->height);
    Band *h = r.header();
    // One entry makes both the field in the row and its caption in the page header, with the same
    // left edge, width and alignment, so a column moves as a whole. The caption is 8 points and
    // bold, the value 7 points.
    for (const Column &c : columns) {
        const QString component = QString::fromLatin1(c.component);
        auto *f = field(d, QString::fromLatin1(c.field), c.left, 0.5, c.width, 7, c.align, c.format,
                        c.blankWhenZero, component);
        // Set after the field is made, because field() has no parameter for it.
        f->suppressRepeatedValues = c.suppressRepeats;
        label(h, QString::fromUtf8(c.caption), c.left, l.captionTop, c.width, 8, c.align, true);
    }
}

// A subtotal or total line: fields in the named columns with the detail's formats.
struct TotalField {
    // Nothing is added up here: the value is a column of the query's row, which already carries
    // the chamber's or the whole report's total.
    const char *field;
    const char *component;
    double left;
    double width;
    QString format;
    bool blankWhenZero;
};

// Left and width repeat those of the matching detail column so that the total stands under its
// figures; when a column moves, its entries in the totals lists have to move with it.
void totals(Band *band, double top, std::initializer_list<TotalField> fields)
{
    for (const TotalField &t : fields)
        field(band, QString::fromLatin1(t.field), t.left, top, t.width, 7, Align::Right, t.format,
              t.blankWhenZero, QString::fromLatin1(t.component));
}

// The frame of the closing band: two rules with the word "Total" between them. The figures come
// from a separate totals() call, which should be given the same top so that they share a line.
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
    // A new group starts whenever CODIGO_CAMARA changes from one row to the next, so the query has
    // to deliver the rows of a chamber together; otherwise its subtotal would print more than
    // once.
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
    // The separators run through the subtotal line as well, so that the column lines are not
    // broken between chambers.
    for (double x : separators)
        vRule(f, x, 0, f->height);
    // Each pair is a left edge and a width: the short rule over a subtotal. {147.9, 10.2} ends at
    // 158.1 mm, the right end of the subtotal field that starts at 141.3 and is 16.7 wide.
    for (const auto &[left, width] : shortRules)
        hRule(f, left, 0.3, width);
    totals(f, 0.8, fields);
}

// The two analytic layouts share their title, header and heading block; they differ in their columns.
Layout analyticLayout(std::vector<double> separators, std::vector<HeadingGroup> groups, const char *image,
                      double groupRuleLeft = -1)
{
    // The grey band starts at 256.4 mm, just past the separator before the loss columns, and is
    // the same in both layouts; the separators passed in must therefore leave the loss columns in
    // that place.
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

// One line per chamber, so there is no chamber group: the fields ending in _CAMARA are the line
// itself and those ending in _GERAL the closing total.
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
    // pageFrame sets up the header and its rules; detailLine then adds the column captions to that
    // same header and the fields to the detail band.
    pageFrame(r, l);
    // The two booleans that end an entry are blankWhenZero and suppressRepeats. The loss columns
    // do not blank a zero, because a loss of 0,0 is a result, while a zero head count or hot
    // weight is left empty.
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
    // The tops differ between the layouts: 1.9 mm here and 1.3 in the analytic ones.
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

// One line per carcass, with the weights of its two halves and their total, first at slaughter and
// then at the check. The subtotals stand under the total and loss columns only, as the halves are
// not added up separately.
void buildRelatorioAnalitico(rw::Report &r)
{
    // The heading rule starts at 87.6 mm, a little right of the first separator at 87.3, which is
    // why this layout passes a start of its own.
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
    // The subtotal fields take the lefts and widths of the detail columns "Total", "Peso" and "%"
    // above; the weights go blank at zero and the losses do not.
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

// One line per weighing of a half carcass, with the half in the BANDA column, so one half can take
// several lines. The description column is named DESCRICAO in this query, not DESCRICAO_CAMARA as
// in the other layouts.
void buildRelatorioAnaliticoTodasPesagens(rw::Report &r)
{
    // No start is given for the heading rule, so it begins at the first separator, 143.4 mm.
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

// A format of the report writer, where "mm" is the month. QDate::toString, used in dayText, wants
// "MM" for that, as "mm" means minutes to Qt; the two kinds of format cannot be exchanged.
const QString kDay = QStringLiteral("dd/mm/yyyy");

// As the layouts print percentages (the form's separators, not the machine's locale).
QString percentText(double value)
{
    return text::formatFloat(kPercent, value);
}

QString kgText(double value)
{
    // Whole kilograms with thousands separators, as decimals would only lengthen the sentences it
    // goes into.
    return text::formatFloat(QStringLiteral("#,0"), value);
}

// R$ of so many kg at the plant's price; empty without a price.
QString moneyText(const TrendModel &m, double kg)
{
    // A price of zero or less counts as none, and the empty text lets kgMoneyText leave out its
    // brackets and the overview its R$ cell.
    return m.pricePerKg > 0
               ? QStringLiteral("R$ ") + text::formatFloat(QStringLiteral("#,0.00"), kg * m.pricePerKg)
               : QString();
}

// "1.234 kg" and, with a price, " (R$ 9.876,00)".
QString kgMoneyText(const TrendModel &m, double kg)
{
    const QString money = moneyText(m, kg);
    return kgText(kg) + QStringLiteral(" kg") +
           (money.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(money));
}

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// An episode in a line: "alta: início 01/12/2026, detecção 06/12/2026, em curso; 6 dias seguidos em alta;
// 1.234 kg acima da linha central".
QString episodeText(const TrendModel &m, const TrendEpisode &e)
{
    // The kilograms of an episode are measured against the centre line for a rise or a fall; the
    // remaining direction is a gain, where the text speaks of kilograms gained.
    const QString what = e.direction == TrendDirection::High  ? QStringLiteral("acima da linha central")
                         : e.direction == TrendDirection::Low ? QStringLiteral("abaixo da linha central")
                                                              : QStringLiteral("de ganho");
    // The seven texts go in with a single arg() call, which fills all places in one pass, so a
    // percent sign inside the rule's text cannot be taken for a place. An episode still open has
    // no end day to print.
    return QStringLiteral("%1: início %2, detecção %3, %4; %5; %6 %7")
        .arg(directionText(e.direction), dayText(e.onset), dayText(e.detection),
             e.open ? QStringLiteral("em curso") : QStringLiteral("fim ") + dayText(e.end), e.rule,
             kgMoneyText(m, e.kg), what);
}

// A chamber's place in the palette and among the marks, fixed by its code (a chamber keeps its colour and
// mark whichever others are in the report).
int chamberIndex(const QString &code)
{
    bool ok = false;
    const int n = code.toInt(&ok);
    // The absolute value keeps the remainders taken below from going negative and indexing outside
    // the palette: code "-3" has the same place as "3". A code that is not a number gets a place
    // from its hash, between 0 and 999.
    return ok ? std::abs(n) : static_cast<int>(qHash(code) % 1000);
}

// Twelve colours readable on white; with the five mark shapes sixty chambers tell apart, in grey print by
// their marks.
QColor seriesColour(const QString &code)
{
    static const QColor colours[] = {QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),
                                     QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194),
                                     QColor(127, 127, 127), QColor(188, 189, 34), QColor(23, 190, 207),
                                     QColor(0, 0, 128),     QColor(128, 64, 0),   QColor(0, 96, 96)};
    // The colour comes round again after twelve codes: chambers 1 and 13 are both orange and are
    // told apart by their marks, Circle and Plus.
    return colours[chamberIndex(code) % 12];
}

// Eight shapes: eight chambers in a row never share one.
enum class Mark { Square, Circle, Triangle, Diamond, Cross, Plus, Asterisk, Bowtie };
// Has to equal the number of shapes in Mark, as markOf casts a remainder by it straight to the
// enum; a new shape needs a higher count here and a case in addMark.
constexpr int kMarks = 8;

Mark markOf(const QString &code)
{
    // Eight shapes against twelve colours: the pair of shape and colour repeats only after 24
    // codes.
    return static_cast<Mark>(chamberIndex(code) % kMarks);
}

// A step of 1, 2, 2.5 or 5 times a power of ten that gives at most so many intervals.
void addBox(Band *band, const QRectF &box, const QColor &colour)
{
    auto *s = band->add<rw::Shape>();
    s->brush = colour;
    s->box = box;
}

// The line's colour is carried in the font's colour. The name is given only to paths that have to
// be found again, such as a chamber's series.
rw::Polyline *addPath(Band *band, const QPolygonF &points, const QColor &colour, double thickness,
                      const QString &name = {})
{
    auto *l = band->add<rw::Polyline>(name);
    l->points = points;
    l->font.color = colour;
    l->thicknessPt = thickness;
    return l;
}

void addSegment(Band *band, QPointF from, QPointF to, const QColor &colour, double points)
{
    addPath(band, QPolygonF{from, to}, colour, points);
}

// A chamber's mark centred on p, its outline `r` mm from the centre; filled (a dot inside) for a complete
// day, hollow for a partial one.
void addMark(Band *band, Mark mark, QPointF p, const QColor &colour, bool filled, double r = 1.0)
{
    QPolygonF outline;
    // A polyline joins just the points it is given, so each outline ends on its first point to
    // close. Cross, Plus and Asterisk consist of strokes with no inside: they return early, and
    // show a complete day by thicker strokes instead of a dot.
    switch (mark) {
    case Mark::Square:
        outline << p + QPointF(-r, -r) << p + QPointF(r, -r) << p + QPointF(r, r) << p + QPointF(-r, r)
                << p + QPointF(-r, -r);
        break;
    case Mark::Circle:
        // An eight-sided polygon stands in for the circle. k runs to 8 and not 7 because the ninth
        // point falls on the first and closes it.
        for (int k = 0; k <= 8; ++k)
            outline << p + QPointF(r * std::cos(k * M_PI / 4), r * std::sin(k * M_PI / 4));
        break;
    case Mark::Triangle:
        outline << p + QPointF(0, -r * 1.2) << p + QPointF(r * 1.1, r * 0.8) << p + QPointF(-r * 1.1, r * 0.8)
                << p + QPointF(0, -r * 1.2);
        break;
    case Mark::Diamond:
        outline << p + QPointF(0, -r * 1.3) << p + QPointF(r * 1.3, 0) << p + QPointF(0, r * 1.3)
                << p + QPointF(-r * 1.3, 0) << p + QPointF(0, -r * 1.3);
        break;
    case Mark::Cross:
        addSegment(band, p + QPointF(-r, -r), p + QPointF(r, r), colour, filled ? 1.0 : 0.6);
        addSegment(band, p + QPointF(-r, r), p + QPointF(r, -r), colour, filled ? 1.0 : 0.6);
        return;
    case Mark::Plus:
        addSegment(band, p + QPointF(-r * 1.3, 0), p + QPointF(r * 1.3, 0), colour, filled ? 1.0 : 0.6);
        addSegment(band, p + QPointF(0, -r * 1.3), p + QPointF(0, r * 1.3), colour, filled ? 1.0 : 0.6);
        return;
    case Mark::Asterisk:
        addSegment(band, p + QPointF(-r, -r), p + QPointF(r, r), colour, filled ? 0.8 : 0.5);
        addSegment(band, p + QPointF(-r, r), p + QPointF(r, -r), colour, filled ? 0.8 : 0.5);
        addSegment(band, p + QPointF(0, -r * 1.3), p + QPointF(0, r * 1.3), colour, filled ? 0.8 : 0.5);
        return;
    case Mark::Bowtie:
        // The order of the corners makes the two diagonals cross at the centre, which gives two
        // triangles that touch at their tips.
        outline << p + QPointF(-r, -r) << p + QPointF(r, r) << p + QPointF(r, -r) << p + QPointF(-r, r)
                << p + QPointF(-r, -r);
        break;
    }
    addPath(band, outline, colour, filled ? 0.9 : 0.6);
    // The dot is a square with side r around the centre: for the usual r of 1 it covers half a
    // millimetre each way, inside the outline.
    if (filled) addBox(band, QRectF(p.x() - r / 2, p.y() - r / 2, r, r), colour);
}

// A square ring. At 1.9 mm from the centre it clears the marks, which reach 1.3 mm at most; days
// in a signal are drawn with 2.6.
void addRing(Band *band, QPointF p, const QColor &colour, double r = 1.9)
{
    addPath(band,
            QPolygonF{p + QPointF(-r, -r), p + QPointF(r, -r), p + QPointF(r, r), p + QPointF(-r, r),
                      p + QPointF(-r, -r)},
            colour, 0.8);
}

// The one blue for weight gains in the chart, the overview, the table and the episode lines; red()
// is its counterpart for alarms.
const QColor kGain(0, 70, 200);

// A weight gain: a blue triangle pointing down round the day's mark (in grey print apart from the filled
// square of a loss outside the target and the square ring of a partial day).
void addGainMark(Band *band, QPointF p, double r = 2.4)
{
    addPath(band,
            QPolygonF{p + QPointF(-r, -r * 0.7), p + QPointF(r, -r * 0.7), p + QPointF(0, r * 1.1),
                      p + QPointF(-r, -r * 0.7)},
            kGain, 1.1);
}
const QColor kBandFill(222, 240, 222);

// The chart: loss per cent per day (per week past 60 days), one line per chamber through its complete days,
// broken where days were not checked (marked on the axis); the target band shaded, the zero line firm;
// complete days as filled marks of the chamber's shape and colour, partial ones hollow, red behind a day
// outside the target, blue behind a weight gain, a red ring round a partial day outside the target or the
// limits; one chamber alone also gets its centre line and control limits. A legend at the right.
// `only`: that chamber's own chart (its line, limits and centre line, no legend), on the scale of all
// chambers' days and limits so that the chambers' charts compare at a glance.
void drawChart(Band *band, const TrendModel &s, double top0, double height, const QString &only = {})
{
    // All placing goes through this geometry. Percentages grow upwards while millimetres grow
    // downwards, so y() of a high percentage is the smaller number and `top` belongs to `hi`.
    const ChartGeometry g = chartGeometry(s, top0, height, only);
    const double left = g.left, right = g.right, top = g.top, bottom = g.bottom;
    const double lo = g.lo, hi = g.hi, step = g.step;
    const bool weekly = g.weekly;
    const std::vector<QString> chambers = only.isEmpty() ? s.chambers : std::vector<QString>{only};
    // Also true for the main chart of a plant with one chamber, which therefore gets the centre
    // line and limits that otherwise appear only in the chambers' own charts.
    const bool single = chambers.size() == 1;
    const bool legend = only.isEmpty();
    // The prefix keeps the line names of the two kinds of chart apart, as in serie_3 and camara_3
    // for chamber 3.
    const QString prefix = legend ? QStringLiteral("serie_") : QStringLiteral("camara_");
    label(band,
          legend ? QStringLiteral("Quebra de frio por %1 (% do peso quente)")
                       .arg(weekly ? QStringLiteral("semana") : QStringLiteral("dia"))
                 : QStringLiteral("Câmara %1 - %2: quebra de frio por %3 (%)")
                       .arg(only, s.summary(only).description,
                            weekly ? QStringLiteral("semana") : QStringLiteral("dia")),
          0, top0 + 1, 200, legend ? 9 : 8, Align::Left, true, false,
          legend ? QString() : QStringLiteral("ppTendenciaGrafico"));
    // Days off the scale are looked for only where the chamber has valid limits. Their value is
    // written above the plot when too high and just inside its foot when too low.
    const bool own = !only.isEmpty() && s.summary(only).limits.valid;
    const auto x = [&g](const QDate &day) { return g.x(day); };
    const auto y = [&g](double percent) { return g.y(percent); };
    // A day beyond a chamber's own scale: drawn at the edge with its value.
    if (own)
        for (const TrendDay &d : s.days)
            if (d.chamber == only && d.checked && d.hot > 0 && g.beyondScale(d.percent))
                label(band, percentText(d.percent), x(d.day) - 6, d.percent > hi ? top - 3.2 : bottom - 3.2,
                      12, 6, Align::Center, true);

    // Drawn before the grid, lines and marks so that the shading lies under them. The height is
    // y(minimum) less y(maximum), positive because y grows downwards.
    addBox(
        band,
        QRectF(left, y(s.target.maxPercent), right - left, y(s.target.minPercent) - y(s.target.maxPercent)),
        kBandFill);
    // The lines are counted by k rather than by adding the step again and again, and the tolerance
    // of a thousandth of a step saves the top one from rounding: 3 * 0.1 comes out slightly over
    // 0.3 and would be dropped.
    for (int k = 0; lo + k * step <= hi + step / 1000; ++k) {
        const double v = lo + k * step;
        addSegment(band, QPointF(left, y(v)), QPointF(right, y(v)), QColor(210, 210, 210), 0.3);
        label(band, percentText(v), 0, y(v) - 1.6, left - 1.5, 7, Align::Right);
    }
    // Drawn only if the scale goes below zero, that is when there are gains to tell from losses.
    if (lo < 0) addSegment(band, QPointF(left, y(0)), QPointF(right, y(0)), Qt::black, 0.6);
    addSegment(band, QPointF(left, top), QPointF(left, bottom), Qt::black, 0.75);
    addSegment(band, QPointF(left, bottom), QPointF(right, bottom), Qt::black, 0.75);
    if (weekly) {
        // A tick at each month's first day, labelled with its month and year.
        for (QDate day(s.from.year(), s.from.month(), 1); day <= s.to; day = day.addMonths(1)) {
            // The loop starts at the first of the opening month, which may lie before the range:
            // from 10 March the first tick is 1 April.
            if (day < s.from) continue;
            addSegment(band, QPointF(x(day), bottom), QPointF(x(day), bottom + 1), Qt::black, 0.5);
            label(band, day.toString(QStringLiteral("MM/yyyy")), x(day) - 7, bottom + 1.5, 14, 7,
                  Align::Center);
        }
    } else {
        // Rounds days / 15 up, so that at most 15 dates are written: 31 days give a step of 3 and
        // 11 labels, 60 days a step of 4 and 15 labels. Up to 15 days each one is labelled.
        const int every = std::max(1, (g.days + 14) / 15);
        for (int i = 0; i < g.days; i += every) {
            const QDate day = s.from.addDays(i);
            addSegment(band, QPointF(x(day), bottom), QPointF(x(day), bottom + 1), Qt::black, 0.5);
            label(band, day.toString(QStringLiteral("dd/MM")), x(day) - 6, bottom + 1.5, 12, 7,
                  Align::Center);
        }
    }

    if (single) {
        const TrendLimits &l = s.summary(chambers[0]).limits;
        if (l.valid) {
            const QColor colour = seriesColour(chambers[0]);
            addSegment(band, QPointF(left, y(l.centre)), QPointF(right, y(l.centre)), colour, 0.5);
            label(band, QStringLiteral("LC"), right + 0.5, y(l.centre) - 1.5, 6, 6);
            // v is an exact copy of one of the two limits, so comparing it with l.upper is enough
            // to choose the name. A limit less than 2.4 mm from the centre line keeps its line but
            // loses its name.
            for (double v : {l.lower, l.upper}) {
                addSegment(band, QPointF(left, y(v)), QPointF(right, y(v)), QColor(200, 0, 0), 0.4);
                // Named where they stand apart from the centre line's name.
                if (std::abs(y(v) - y(l.centre)) >= 2.4)
                    label(band, v == l.upper ? QStringLiteral("LSC") : QStringLiteral("LIC"), right + 0.5,
                          y(v) - 1.5, 6, 6);
            }
        }
    }

    double legendTop = top;
    const double legendLeft = single ? 240 : 236;
    struct LineEnd {
        QPointF at;
        QString chamber;
        QColor colour;
    };
    std::vector<LineEnd> ends; // where each chamber's line ends, for its label
    for (const QString &chamber : chambers) {
        const QColor colour = seriesColour(chamber);
        const Mark mark = markOf(chamber);
        std::vector<ChartPoint> partials;
        std::vector<QDate> unchecked;
        // chamberLines returns the complete days as separate pieces, one for each unbroken
        // stretch, and fills the two lists before it with the days that belong to no line: partly
        // checked ones and unchecked ones.
        const auto lines = chamberLines(s, chamber, weekly, partials, unchecked);
        // Numbers the pieces in their names: the first is plain serie_3, the second serie_3_2, the
        // third serie_3_3. Empty pieces are skipped and use up no number.
        int part = 0;
        // Stays null for a chamber without a complete day, which then gets no label at a line's
        // end.
        QPointF lastPoint;
        for (const std::vector<ChartPoint> &line : lines) {
            if (line.empty()) continue;
            QPolygonF points;
            for (const ChartPoint &p : line)
                points << QPointF(x(p.day), y(p.percent));
            // One point: its mark alone.
            addPath(band, points, colour, points.size() < 2 ? 0 : 1.2,
                    prefix + chamber + (part++ ? QStringLiteral("_%1").arg(part) : QString()));
            // A second pass over the points, after the line itself, so that the marks cover it.
            // The box or triangle goes in first, then the ring, then the chamber's own mark, which
            // thus stays visible in front.
            for (const ChartPoint &p : line) {
                const QPointF at(x(p.day), y(p.percent));
                // A gain takes precedence: the day gets the blue triangle and no red box, even if
                // it is also outside the target. The ring for a signal is decided separately and
                // may come on top of either.
                if (p.gain)
                    addGainMark(band, at);
                else if (p.outside)
                    addBox(band, QRectF(at.x() - 1.5, at.y() - 1.5, 3, 3), red());
                // A day within a signal, inside the target band or not: ringed, red for more loss, grey
                // for less.
                if (p.signal == TrendDirection::High)
                    addRing(band, at, red(), 2.6);
                else if (p.signal == TrendDirection::Low)
                    addRing(band, at, QColor(120, 120, 120), 2.6);
                addMark(band, mark, at, colour, true);
            }
            // Overwritten by each piece, so in the end it is the last point of the last one.
            lastPoint = points.back();
        }
        // Partial days are marked hollow and joined by no line, because their percentage rests on
        // part of the weight only.
        for (const ChartPoint &p : partials) {
            const QPointF at(x(p.day), y(p.percent));
            if (p.gain)
                addGainMark(band, at);
            else if (p.flagged)
                addRing(band, at, red());
            addMark(band, mark, at, colour, false);
        }
        // A small cross 1.2 mm above the axis, not at a percentage, as a day without checks has
        // none.
        for (const QDate &day : unchecked)
            addMark(band, Mark::Cross, QPointF(x(day), bottom - 1.2), colour, false, 0.8);
        // Its code at its end where lines are to be told apart.
        if (!lastPoint.isNull() && legend && !single) ends.push_back({lastPoint, chamber, colour});
        if (!legend) continue;
        // The legend line shows 6 mm of the chamber's line with its mark in the middle, drawn by
        // the same functions as the chart.
        addSegment(band, QPointF(legendLeft, legendTop + 1.6), QPointF(legendLeft + 6, legendTop + 1.6),
                   colour, 1.2);
        addMark(band, mark, QPointF(legendLeft + 3, legendTop + 1.6), colour, true, 0.9);
        label(band, chamber + QStringLiteral(" ") + s.summary(chamber).description, legendLeft + 7, legendTop,
              284.3 - legendLeft - 7, 6.5);
        legendTop += 3.6;
    }
    // Each line's code at its end, in its colour; labels that would overlap are moved apart, top to bottom.
    std::sort(ends.begin(), ends.end(),
              [](const LineEnd &a, const LineEnd &b) { return a.at.y() < b.at.y(); });
    // Low enough not to hold back the first label; from then on it is the highest place where the
    // next may start.
    double nextTop = -1e9;
    for (const LineEnd &e : ends) {
        // A label is centred on its line's end, or pushed down to 2.4 mm below the one before it.
        // Ends at 20 and 21 mm give tops of 18.4 and 20.8 rather than 19.4. This works only
        // because the ends have been sorted from top to bottom.
        const double labelTop = std::max(e.at.y() - 1.6, nextTop);
        // The label is held within 1 mm of the plot's right edge, so that a line that runs to the
        // last day does not push it into the legend.
        auto *l = label(band, e.chamber, std::min(e.at.x() + 1.5, right - 1), labelTop, 10, 6, Align::Left,
                        false, false, QStringLiteral("rotulo_") + e.chamber);
        l->font.color = e.colour;
        nextTop = labelTop + 2.4;
    }
    // A chamber's own chart ends here; what follows explains the signs once, beside the main
    // chart.
    if (!legend) return;
    legendTop += 2;
    addBox(band, QRectF(legendLeft, legendTop, 6, 2.6), kBandFill);
    label(band,
          QStringLiteral("meta %1 a %2 %")
              .arg(percentText(s.target.minPercent), percentText(s.target.maxPercent)),
          legendLeft + 7, legendTop, 40, 6.5);
    legendTop += 3.6;
    addBox(band, QRectF(legendLeft + 1.5, legendTop + 0.1, 3, 3), red());
    label(band, QStringLiteral("fora da meta"), legendLeft + 7, legendTop, 40, 6.5);
    legendTop += 3.6;
    addRing(band, QPointF(legendLeft + 3, legendTop + 1.6), red(), 2.6);
    label(band, QStringLiteral("dia em alarme (alta)"), legendLeft + 7, legendTop, 40, 6.5);
    legendTop += 3.6;
    addGainMark(band, QPointF(legendLeft + 3, legendTop + 1.6), 1.8);
    label(band, QStringLiteral("ganho de peso"), legendLeft + 7, legendTop, 40, 6.5);
    // Partial days are explained in the daily chart only; a weekly one says instead that its
    // points are weeks.
    if (!weekly) {
        legendTop += 3.6;
        addMark(band, Mark::Circle, QPointF(legendLeft + 3, legendTop + 1.6), Qt::black, false);
        label(band, QStringLiteral("conferência parcial"), legendLeft + 7, legendTop, 40, 6.5);
        legendTop += 3.6;
        addRing(band, QPointF(legendLeft + 3, legendTop + 1.6), red(), 1.5);
        label(band, QStringLiteral("parcial fora da meta/limites"), legendLeft + 7, legendTop, 40, 6.5);
    } else {
        legendTop += 3.6;
        label(band, QStringLiteral("pontos semanais"), legendLeft + 7, legendTop, 40, 6.5);
    }
    legendTop += 3.6;
    addMark(band, Mark::Cross, QPointF(legendLeft + 3, legendTop + 1.6), Qt::black, false, 0.8);
    label(band, QStringLiteral("dia sem conferência"), legendLeft + 7, legendTop, 40, 6.5);
    // The same condition under which the limit lines were drawn, so the legend does not explain
    // lines that are absent.
    if (single && s.summary(chambers[0]).limits.valid) {
        legendTop += 3.6;
        addSegment(band, QPointF(legendLeft, legendTop + 1.6), QPointF(legendLeft + 6, legendTop + 1.6),
                   QColor(200, 0, 0), 0.4);
        label(band, QStringLiteral("limites de controle"), legendLeft + 7, legendTop, 40, 6.5);
    }
}

// The overview under the chart: each chamber worst first, then the plant.
double drawOverview(Band *band, const TrendModel &s, double top, int rows)
{
    // Draws downwards from `top`, at most `rows` chambers, and returns the position under the last
    // line, from which drawTitle sets the band's height. One more line here must also be counted
    // in drawTitle's row limit.
    const double lineHeight = 3.8;
    label(band, QStringLiteral("Resumo por câmara (pior primeiro)"), 0, top, 150, 8, Align::Left, true);
    struct Column {
        const char *caption;
        double left, width;
        Align align;
    };
    // These twelve columns and the twelve texts in `values` below are matched by position, so one
    // cannot be added or moved without the other.
    const Column columns[] = {{"Câmara", 0, 44, Align::Left},        {"Média %", 45, 13, Align::Right},
                              {"Acima", 59, 10, Align::Right},       {"Abaixo", 70, 11, Align::Right},
                              {"Ganhos", 82, 11, Align::Right},      {"Sem conf.", 94, 14, Align::Right},
                              {"Parciais", 109, 13, Align::Right},   {"Alarmes", 123, 13, Align::Right},
                              {"kg em alta", 137, 18, Align::Right}, {"kg ganho", 156, 16, Align::Right},
                              {"R$", 173, 22, Align::Right},         {"Em curso", 197, 87, Align::Left}};
    double y = top + 4.5;
    for (const Column &c : columns)
        label(band, QString::fromUtf8(c.caption), c.left, y, c.width, 7, c.align, true);
    y += lineHeight;
    hRule(band, 0, y - 0.3, 284.3);
    // Writes one row and moves y on for the next. The chambers and the plant's total go through it
    // alike, so both have the same columns.
    const auto line = [&](const TrendSummary &t, const QString &name, bool bold, const QString &rowName) {
        // What goes on at the range's last day: an alarm first, then a gain.
        const TrendEpisode *open = t.openEpisode(TrendDirection::High);
        // A fall that is still going on is not mentioned in this column.
        if (!open) open = t.openEpisode(TrendDirection::Gain);
        const QString going = open
                                  ? QStringLiteral("%1 desde %2 (%3)")
                                        .arg(directionText(open->direction), dayText(open->onset), open->rule)
                                  : QString();
        // A mean without a complete day is a dash, not 0,00, which would read as no loss. The
        // kilogram and money cells stay empty unless there is an alarm or a gain, and the money
        // covers both together.
        const QStringList values = {
            name,
            t.days > 0 ? percentText(t.meanPercent) : QStringLiteral("-"),
            QString::number(t.above),
            QString::number(t.below),
            QString::number(t.gains),
            QString::number(t.unchecked),
            QString::number(t.partial),
            QString::number(t.alarms),
            t.alarms ? kgText(t.alarmKg) : QString(),
            t.gainEpisodes ? kgText(t.gainKg) : QString(),
            t.alarms || t.gainEpisodes ? moneyText(s, t.alarmKg + t.gainKg) : QString(),
            going,
        };
        // Only the first cell carries the row's name, so a row can be found once by it. From
        // column 7, the alarms, the figures are bold when the chamber has an alarm or a gain.
        for (int k = 0; k < values.size(); ++k) {
            auto *l =
                label(band, values[k], columns[k].left, y, columns[k].width, 7, columns[k].align,
                      bold || (k >= 7 && (t.alarms || t.gainEpisodes)), false, k == 0 ? rowName : QString());
            // The numbers are positions in `columns`: 7 and 8 are the alarms and their kilograms,
            // 9 the kilograms gained, 11 what is still going on.
            if ((k == 7 || k == 8) && t.alarms) l->font.color = red();
            if (k == 9 && t.gainEpisodes) l->font.color = kGain;
            if (k == 11 && open) l->font.color = open->direction == TrendDirection::High ? red() : kGain;
        }
        y += lineHeight;
    };
    const auto worst = s.overview();
    int shown = 0;
    for (const TrendSummary *t : worst) {
        // The list comes ordered by overview(), so cutting it after `rows` drops the chambers at
        // its end, not those with the worst results.
        if (shown == rows) break;
        line(*t, t->chamber + QStringLiteral(" ") + t->description, false, QStringLiteral("ppResumoCamara"));
        ++shown;
    }
    // With 20 chambers and room for 16, the line announces 4 more.
    if (shown < static_cast<int>(worst.size())) {
        label(band,
              QStringLiteral("... e mais %1 câmaras (ver seus resumos abaixo)").arg(worst.size() - shown), 0,
              y, 150, 7, Align::Left, false, true);
        y += lineHeight;
    }
    hRule(band, 0, y - 0.3, 284.3);
    line(s.plant(), QStringLiteral("Total da planta"), true, QStringLiteral("ppResumoPlanta"));
    // The period of the same length just before, for the plant.
    const TrendPrevious before = previousPeriod(s);
    const TrendSummary &plant = s.plant();
    QString compare =
        QStringLiteral("Período anterior (%1 a %2): ").arg(dayText(before.from), dayText(before.to));
    // Without checked days in the earlier period there is no mean to compare with, and the
    // sentence says so instead of printing zeros.
    if (before.valid)
        compare += QStringLiteral("média %1 %, quebra %2 kg; este período: média %3 %, quebra %4 kg")
                       .arg(percentText(before.meanPercent), kgText(before.loss),
                            percentText(plant.meanPercent), kgText(plant.loss));
    else
        compare += QStringLiteral("sem dias conferidos.");
    if (plant.uncheckedHot > 0)
        compare += QStringLiteral("   kg sem conferência: %1").arg(kgText(plant.uncheckedHot));
    label(band, compare, 0, y, 284.3, 7, Align::Left, false, false, QStringLiteral("ppTendenciaComparacao"));
    y += lineHeight;
    // Only the two run lengths come from the model's rules. The rest is fixed wording, so a change
    // in how the model works out its limits or alarms needs a change of this text.
    label(band,
          QStringLiteral(
              "Regras por câmara: limites (LSC/LIC) = média ± 2,66 amplitudes móveis médias da base (mais se "
              "curta); alarme (alta): dia acima do LSC, %1 dias seguidos acima da linha central ou "
              "%2 em alta; ganho de peso: peso frio acima do quente; queda: o mesmo abaixo, sem alarme.")
              .arg(s.rules.sideRun)
              .arg(s.rules.trendRun),
          0, y, 284.3, 6.5, Align::Left, false, true, QStringLiteral("ppTendenciaRegras"));
    y += lineHeight;
    return y;
}

// The title: the chart and the overview on the first page's body (162 mm under the header and over the
// footer); with many chambers the chart gives room and the overview lists the worst.
void drawTitle(Band *band, const TrendModel &s)
{
    // The title is drawn anew at every print; without clearing, a second print would lay another
    // chart over the first.
    band->components.clear();
    // 210 mm less both margins, the header, the footer and 1 mm to spare: 161.04 mm.
    const double body = 210 - 2 * 6.35 - 30.5 - 4.763 - 1;
    const int chambers = static_cast<int>(s.chambers.size());
    const double chart = chambers > 10 ? 70 : 96;
    // Takes off the chart, the 4.5 mm heading, five lines of 3.8 mm (column captions, the "more"
    // line, the plant, the comparison, the rules) and the 3 mm at the foot. A 96 mm chart leaves
    // room for 10 chambers, which is why more than 10 switch to the 70 mm chart, with room for 16.
    const int rows = std::min<int>(chambers, static_cast<int>((body - chart - 4.5 - 5 * 3.8 - 3) / 3.8));
    drawChart(band, s, 0, chart);
    band->height = drawOverview(band, s, chart, rows) + 3;
}

} // namespace

// Sets up the bands once and leaves the model's figures to the beforePrint handlers. They hold `r`
// and `model` by reference, so both must stay alive and in place until printing ends. The rows of
// the data source must match model.days one for one and in order, because the detail band finds
// its day by row number.
void buildRelatorioTendencia(rw::Report &r, const TrendModel &model)
{
    r.page.paperMm = QSizeF(297, 210);
    r.page.marginLeft = r.page.marginTop = r.page.marginRight = r.page.marginBottom = 6.35;
    r.page.documentName = QStringLiteral("Conferência de Frio (Tendência)");

    // Every page: the range and the target.
    Band *h = r.header();
    h->height = 30.5;
    headerTop(h, QStringLiteral("Conferência de Frio (Tendência)"), 180.0, 128.9, 141.8, "ppImage3");
    label(h, QStringLiteral("Período:"), 8.5, 23.5, 19.3, 8, Align::Right, false, true);
    variable(h, QStringLiteral("DATA_INICIAL"), 28.8, 23.5, 16, 8, kDay)->font.italic = true;
    label(h, QStringLiteral("a"), 45, 23.5, 3, 8, Align::Center, false, true);
    variable(h, QStringLiteral("DATA_FINAL"), 48.5, 23.5, 16, 8, kDay)->font.italic = true;
    label(h, QStringLiteral("Meta:"), 68, 23.5, 10, 8, Align::Right, false, true);
    variable(h, QStringLiteral("META_MINIMA"), 78.5, 23.5, 9, 8, kPercent)->font.italic = true;
    label(h, QStringLiteral("a"), 87.5, 23.5, 3, 8, Align::Center, false, true);
    variable(h, QStringLiteral("META_MAXIMA"), 91, 23.5, 9, 8, kPercent)->font.italic = true;
    label(h, QStringLiteral("%"), 100, 23.5, 4, 8, Align::Left, false, true);

    // The chart and the overview, once, above the days.
    Band *title = r.title();
    // A first value only: drawTitle replaces it with the height really used.
    title->height = 104;
    r.beforePrint = [&r, &model] { drawTitle(r.title(), model); };

    // Each chamber's own chart (with more than one chamber), on the common scale: its line, the target, its
    // centre line and limits. Never alone at a page's foot: its table's headings and first day come along.
    rw::Group *charts = r.addGroup(QStringLiteral("CODIGO_CAMARA"), 0);
    // Both groups break on the same field; this one comes first and holds the chart, the next the
    // table. It stays out of the outline so that a chamber is listed there once, and its footer is
    // hidden because the summary belongs to the table's group.
    charts->inOutline = false;
    charts->footer->visible = false;
    charts->header = std::make_unique<Band>(Band::Type::GroupHeader, 42);
    // Runs for each chamber and redraws the band from nothing. With a single chamber it is hidden,
    // as the main chart already shows that chamber's centre line and limits. The chart takes 40 mm
    // from a top of 1, inside the band's 42.
    charts->header->beforePrint = [&r, &model, band = charts->header.get()] {
        band->components.clear();
        band->visible = model.chambers.size() > 1;
        if (band->visible)
            drawChart(band, model, 1, 40, r.dataSource()->value(QStringLiteral("CODIGO_CAMARA")).toString());
    };

    // The days of each chamber, under its name and the table's column headings (again on each page it goes
    // on to); its summary stays with its last day.
    rw::Group *g = r.addGroup(QStringLiteral("CODIGO_CAMARA"), 14.5);
    g->repeatHeader = true;
    g->keepFooterWithLastLine = true;
    g->outlineCaption = [&r] {
        const rw::DataSource *d = r.dataSource();
        return QStringLiteral("Câmara %1 - %2")
            .arg(d->value(QStringLiteral("CODIGO_CAMARA")).toString(),
                 d->value(QStringLiteral("DESCRICAO_CAMARA")).toString());
    };
    // Replaces the group's header with one of a set height: the chamber's name above, the column
    // captions below and a rule at 10.6 mm.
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
    // Left, width and alignment are those of the detail fields further down and must change
    // together with them. The heading "Situação" alone is narrower, 60 mm, than the 100 mm kept
    // for the text under it.
    const Heading headings[] = {{"Data", 6, 22, Align::Left},         {"Cabeças", 30, 20, Align::Right},
                                {"Conferidas", 52, 20, Align::Right}, {"P. Quente", 74, 26, Align::Right},
                                {"P. Frio", 102, 26, Align::Right},   {"Quebra", 130, 22, Align::Right},
                                {"%", 154, 16, Align::Right},         {"Situação", 176, 60, Align::Left}};
    for (const Heading &c : headings)
        label(gh, QString::fromUtf8(c.caption), c.left, 5.6, c.width, 7, c.align, true, false,
              QStringLiteral("ppTendenciaTitulo"));
    hRule(gh, 0, 10.6, 236);

    Band *d = r.detail();
    d->height = 4.2;
    field(d, QStringLiteral("DATA_ABATE"), 6, 0.3, 22, 7, Align::Left, kDay);
    field(d, QStringLiteral("QUANTIDADE_CB_ABATE_CAMARA"), 30, 0.3, 20, 7, Align::Right,
          QStringLiteral("#,0.0"));
    field(d, QStringLiteral("QUANTIDADE_CONFERIDA_CAMARA"), 52, 0.3, 20, 7, Align::Right,
          QStringLiteral("#,0.0"));
    field(d, QStringLiteral("PESO_ABATE_TOTAL_CAMARA"), 74, 0.3, 26, 7, Align::Right, kWeight);
    // These fields are kept in variables because the handler below hides, colours and emboldens
    // them from row to row.
    auto *check =
        field(d, QStringLiteral("PESO_CONFERENCIA_TOTAL_CAMARA"), 102, 0.3, 26, 7, Align::Right, kWeight);
    auto *loss = field(d, QStringLiteral("QUEBRA_CAMARA"), 130, 0.3, 22, 7, Align::Right, kWeight);
    auto *percent = field(d, QStringLiteral("PERCENTUAL_QUEBRA_CAMARA"), 154, 0.3, 16, 7, Align::Right,
                          kPercent, false, QStringLiteral("ppTendenciaPercentual"));
    auto *situation = label(d, QString(), 176, 0.3, 100, 7, Align::Left, false, false,
                            QStringLiteral("ppTendenciaSituacao"));
    // The same components print every row, so each property is set both ways on each call; a red
    // or bold left by one day would otherwise carry over to the next.
    d->beforePrint = [&r, &model, check, loss, percent, situation] {
        const int row = r.dataSource()->current();
        // A row number outside the model gives a null day, which prints no figures, no status and
        // no colour.
        const TrendDay *day =
            row >= 0 && row < static_cast<int>(model.days.size()) ? &model.days[row] : nullptr;
        // A day without checks has no check weight, loss or per cent to print (not 0,00); its hot weight
        // that went unchecked stands in its status.
        const bool figures = day && day->checked;
        check->visible = loss->visible = percent->visible = figures;
        // Red is for a day outside the target as well as for one inside it that belongs to a
        // rising signal. A gain is tested before it, so such a day is blue.
        const bool alarm = day && (day->outside || day->signal == TrendDirection::High);
        percent->font.color = !day ? black() : day->gain ? kGain : alarm ? red() : black();
        // Flagged rows in bold: they stand out in grey print too.
        const bool flagged = day && (day->gain || alarm);
        for (rw::Component *c : {check, loss, percent})
            c->font.bold = flagged;
        situation->font.bold = flagged;
        // A day without checks has its status in grey; any other day takes the colour already
        // chosen for the percentage.
        situation->font.color = day && !day->checked ? QColor(128, 128, 128) : percent->font.color;
        situation->caption = !day ? QString()
                             : day->checked
                                 ? day->status()
                                 : QStringLiteral("sem conferência (%1 kg)").arg(kgText(day->uncheckedHot));
    };

    // Each chamber's summary over its complete checked days, and what went wrong.
    Band *f = g->footer.get();
    hRule(f, 0, 0.5, 236);
    auto *summary =
        label(f, QString(), 6, 1.5, 278, 8, Align::Left, true, false, QStringLiteral("ppTendenciaResumo"));
    auto *more =
        label(f, QString(), 6, 5.5, 278, 7, Align::Left, false, false, QStringLiteral("ppTendenciaSinal"));
    // Room for a year's episodes; a footer grows with the chamber's.
    std::vector<rw::Label *> episodes;
    // The labels are created once, 3.6 mm apart from 9.5 mm down; the handler only fills, colours
    // or hides them, so the band's list of components does not change while printing.
    for (int k = 0; k < 40; ++k)
        episodes.push_back(label(f, QString(), 10, 9.5 + 3.6 * k, 274, 7, Align::Left, false, false,
                                 QStringLiteral("ppTendenciaEpisodio")));
    // Runs at the end of each chamber. The label pointers are copied into the handler and stay
    // valid because this band, unlike the title and the chart header, is never cleared.
    f->beforePrint = [&r, &model, summary, more, episodes, band = f] {
        const QString chamber = r.dataSource()->value(QStringLiteral("CODIGO_CAMARA")).toString();
        const TrendSummary &s = model.summary(chamber);
        // Counts of zero are left out, so a chamber without trouble has only its limits on this
        // line.
        QStringList counts;
        if (s.unchecked) counts << QStringLiteral("Dias sem conferência: %1").arg(s.unchecked);
        if (s.partial) counts << QStringLiteral("Dias parciais: %1").arg(s.partial);
        if (s.gains) counts << QStringLiteral("Ganhos de peso: %1").arg(s.gains);
        if (s.uncheckedHot > 0)
            counts << QStringLiteral("kg sem conferência: %1").arg(kgText(s.uncheckedHot));
        const TrendLimits &l = s.limits;
        QString limits = QStringLiteral("Sem limites de controle (menos de 5 dias completos)");
        // The first arg() fills %1 to %5 together; each later call takes the lowest place left, so
        // their order decides what goes to %6, %7 and %8. The last two become empty when no day
        // was dropped and the limits are not provisional.
        if (l.valid)
            limits = QStringLiteral("LSC %1 %   LC %2 %   LIC %3 %   (base: %4 a %5, %6 dias%7)%8")
                         .arg(percentText(l.upper), percentText(l.centre), percentText(l.lower),
                              dayText(l.first), dayText(l.last))
                         .arg(l.days)
                         .arg(l.dropped ? QStringLiteral(", %1 fora dos limites retirados").arg(l.dropped)
                                        : QString())
                         .arg(l.provisional ? QStringLiteral("   limites provisórios") : QString());
        // trimmed() removes the gap at the front when there are no counts before the limits.
        more->caption = (counts.join(QStringLiteral("   ")) + QStringLiteral("   ") + limits).trimmed();
        more->font.color = black();
        // Each episode in the range on its own line.
        for (size_t k = 0; k < episodes.size(); ++k) {
            const bool shown = k < s.episodes.size();
            episodes[k]->visible = shown;
            if (!shown) continue;
            const TrendEpisode &e = s.episodes[k];
            // With more episodes than labels, the last label gives the number left over, its own
            // place included: of 45 episodes 39 are written out and the fortieth line says 6 more.
            if (k + 1 == episodes.size() && s.episodes.size() > episodes.size()) {
                episodes[k]->caption =
                    QStringLiteral("... e mais %1 episódios").arg(s.episodes.size() - episodes.size() + 1);
                episodes[k]->font.color = black();
                episodes[k]->font.bold = false;
                continue;
            }
            episodes[k]->caption = episodeText(model, e);
            // Red for a rise and blue for a gain, both bold, and grey for a fall, which raises no
            // alarm.
            episodes[k]->font.color = e.direction == TrendDirection::High   ? red()
                                      : e.direction == TrendDirection::Gain ? kGain
                                                                            : QColor(90, 90, 90);
            episodes[k]->font.bold =
                e.direction == TrendDirection::High || e.direction == TrendDirection::Gain;
        }
        // The footer grows with its lines: 10.5 mm without episodes, 17.7 with two and 154.5 with
        // all 40 labels in use.
        band->height = 10 + 3.6 * std::min(s.episodes.size(), episodes.size()) + 0.5;
        // Without a complete day there is no lowest or highest day to point to, so the handler has
        // to leave before reading them. Episodes and height are set above this point because they
        // are needed in that case too.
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
    // Needs pageFooter to have run, and relies on the component of that name being the system
    // variable it created there, as the cast is not checked.
    auto *page = static_cast<rw::SystemVariable *>(r.findComponent(QStringLiteral("ppSystemVariablePagina")));
    page->variable = rw::SystemVariable::Variable::PageOfPages;
    // "12 de 12" takes more room than "12": the issue time and the page's label move left.
    auto *pageLabel = r.findComponent(QStringLiteral("ppLabelPagina"));
    // Of the footer's components only the issue label and time start beyond 200 mm besides the two
    // left out, so these move 9 mm: the label from 220.9 to 211.9 and the time from 236.3 to
    // 227.3.
    for (const auto &c : r.footer()->components)
        if (c->box.left() > 200 && c.get() != page && c.get() != pageLabel) c->box.translate(-9, 0);
    pageLabel->box.translate(-5, 0);
    // The label, moved to 260.1 mm, ends at 268.1, and the number takes the rest up to the page's
    // edge: 16.2 mm instead of 10.
    page->box = QRectF(pageLabel->box.right(), page->box.top(), kPageWidth - pageLabel->box.right(),
                       page->box.height());
}

} // namespace report
