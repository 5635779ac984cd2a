/*
 * Shows the rows of the accounting inconsistency table in a grid and prints the same query as a
 * report. The constructor builds the toolbar, the grid and the report around one query object and
 * then opens it; the query's afterOpen signal sets up the columns and the footer count. FormCreate
 * runs later and fetches the company name and the period text, which reach the report's labels
 * when printing starts. Because the report reads the form's query, it has to be destroyed first.
 */
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"

#include "app/application.h"
#include "data/U_FuncoesBanco.h"
#include "db/field.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "forms/DBGrid.h"
#include "forms/FormParts.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"
#include "text/dateformat.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace
{

// A grid column: the query field, its title in UTF-8 and its width in pixels.
struct Column {
    const char *field, *title;
    int width; // 0: the rest
};
// showColumns uses the position in this table as the grid's column number, so the order here has
// to agree with the order in which the model lists the visible fields. A row added or moved here
// shifts the widths with it.
const Column kColumns[] = {
    {"CODIGO_EMPRESA", "Empresa", 76},
    {"DATA", "Data", 74},
    {"CHAVE", "Chave", 69},
    {"ESPECIE", "Espécie", 126},
    {"DOCUMENTO", "Documento", 146},
    {"DESCRICAO", "Descrição", 0},
};

} // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *owner)
    : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(885, 560);

    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedWidth(8);
    auto *bar = static_cast<QHBoxLayout *>(ToolBar1->layout());
    // The base form ends the toolbar layout with a stretch, so inserting at count() - 1 puts the
    // gap after the existing buttons and before that stretch. The print button added next goes in
    // by the same rule and lands to the right of the gap.
    bar->insertWidget(bar->count() - 1, ToolButton1);
    B_Imprime = addToolButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                              QStringLiteral("Imprimir o relatório"));
    B_Imprime->setFixedSize(65, 26);

    Q_Inconsistencia = new db::Query(QStringLiteral("Data_Base"), this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    // The alias descricao holds the first 250 characters of the error text for the one-line grid
    // cell, and it comes after i.*, so it is the last field. The report's memo reads the uncut
    // DESCRICAO_ERRO instead.
    Q_Inconsistencia->setSql(QStringLiteral("select i.*, substr(i.descricao_erro, 1, 250) descricao\n"
                                            "  from korva_fis.inconsistencia_contabilizacao i\n"
                                            " order by i.data, i.especie"));

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    cxGrid1 = new TDBGrid(body);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    column->addWidget(cxGrid1);
    footerCount = new QLabel(body);
    footerCount->setObjectName(QStringLiteral("cxGrid1DBTableView1Footer"));
    footerCount->setMargin(3);
    column->addWidget(footerCount);
    // Without a vertical layout the body is placed by hand below a 45 pixel toolbar strip: 45 +
    // 515 gives the 560 pixel height set above.
    if (auto *layout = qobject_cast<QVBoxLayout *>(this->layout()))
        layout->addWidget(body, 1);
    else
        body->setGeometry(0, 45, 885, 515);
    cxGrid1->setQuery(Q_Inconsistencia);
    // Connected before the open at the end of the constructor, because that first open is what
    // triggers the column set-up.
    connect(Q_Inconsistencia, &db::Query::afterOpen, this, [this] { showColumns(); });

    // The report's data source is built on Q_Inconsistencia, so the query must exist by now,
    // though it need not be open.
    buildReport();
    connect(B_Imprime, &QToolButton::clicked, this, app::guarded([this] { B_ImprimeClick(B_Imprime); }));
    // Stored open: the list is read as the form is created.
    app::Application::instance().run([this] { Q_Inconsistencia->open(); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // Neither object is given an owner when it is created, so both are freed by hand, while the
    // query belongs to the form and is still there at this point.
    delete Relatorio; // reads the pipeline over the query
    delete Q_Relatorio;
}

// Runs after each open of the query. It hides all the fields and then shows the listed ones, so a
// column that select i.* brings in later stays out of the grid until kColumns names it.
void TF_ProcessarContabilizacaoInconsistencia::showColumns()
{
    for (int f = 0; f < Q_Inconsistencia->fieldCount(); ++f)
        Q_Inconsistencia->field(f).setVisible(false);
    for (const Column &c : kColumns) {
        db::Field &f = Q_Inconsistencia->fieldByName(QString::fromLatin1(c.field));
        f.setVisible(true);
        f.setDisplayLabel(QString::fromUtf8(c.title));
    }
    // The refresh comes after the visibility and the labels are set and before the alignment and
    // widths, which address the model's columns by number.
    cxGrid1->queryModel()->refresh();
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        cxGrid1->model()->setHeaderData(i, Qt::Horizontal, Qt::AlignCenter, Qt::TextAlignmentRole);
        // Column 0 gets 76 pixels and column 4 gets 146; the width 0 of the last one is skipped
        // here, and the stretch set below gives it the remaining room.
        if (kColumns[i].width > 0) cxGrid1->setColumnWidth(i, kColumns[i].width);
    }
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    // The count is written only here, so it is the one taken at the latest open.
    footerCount->setText(text::formatFloat(QStringLiteral("Total:,0"), Q_Inconsistencia->recordCount()));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *sender)
{
    TF_Single_Form5::FormCreate(sender);
    // A failure reaches the exception dialog; the form is created all the same.
    app::Application::instance().run([this] {
        // The lookups share one guarded run: if the company lookup throws, the period stays empty
        // as well, and the report prints both labels blank.
        sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
        const QString format = text::formatSettings().shortDateFormat;
        // Each end of the period is a separate reading of the server's clock in the short date
        // format. The text is only a label: the query has no date condition.
        sPeriodoContabil = text::formatDateTime(format, DataHoraServidor()) + QStringLiteral(" a ");
        sPeriodoContabil += text::formatDateTime(format, DataHoraServidor());
    });
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *sender)
{
    TF_Single_Form5::FormShow(sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    Relatorio->deviceType = QStringLiteral("Printer");
    Relatorio->print();
}

// Called through the report's beforePrint hook. The captions are copied here and not in
// buildReport, because that runs in the constructor, before FormCreate has filled the two strings.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject *)
{
    pplbEmpresa->caption = sEmpresaContabil;
    pplbPeriodo->caption = sPeriodoContabil;
}

// Builds the page in code, with positions in millimetres and font sizes in points.
void TF_ProcessarContabilizacaoInconsistencia::buildReport()
{
    Q_Relatorio = new rw::QueryDataSource(Q_Inconsistencia);
    Relatorio = new rw::Report();
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    Relatorio->setDataSource(Q_Relatorio);
    Relatorio->page.paperMm = QSizeF(210.079, 296.863);
    Relatorio->page.marginTop = Relatorio->page.marginLeft = Relatorio->page.marginRight = 6.35;
    Relatorio->page.marginBottom = 19.05;
    Relatorio->page.documentName = QStringLiteral("Relação Inconsistências Contabilização");
    Relatorio->beforePrint = [this] { RelatorioBeforePrint(Relatorio); };

    const auto font = [](double size, bool bold = false, bool italic = false) {
        rw::Font f;
        f.pointSize = size;
        f.bold = bold;
        f.italic = italic;
        return f;
    };
    const auto label = [&](rw::Band *band, const QString &text, double left, double top, double width,
                           double size, bool bold = false, bool italic = false,
                           rw::Align align = rw::Align::Left) {
        auto *l = band->add<rw::Label>();
        l->caption = text;
        l->font = font(size, bold, italic);
        // A point is about 0.3528 mm and the factor 1.25 leaves room for the line spacing: a 14
        // point title gets a box 14 * 0.3528 * 1.25 = 6.17 mm high, and an 8 point one 3.53 mm.
        l->box = QRectF(left, top, width, size * 0.3528 * 1.25);
        l->alignment = align;
        return l;
    };
    const auto line = [](rw::Band *band, double top) {
        auto *l = band->add<rw::Line>();
        l->box = QRectF(0.265, top, 202.142, 0);
        l->thicknessPt = 0.75;
    };

    rw::Band *header = Relatorio->header();
    header->height = 38.1;
    label(header, QStringLiteral("Relação Inconsistências Contabilização"), 99.748, 11.377, 97.102, 14, true,
          false, rw::Align::Right);
    line(header, 18.256);
    label(header, QStringLiteral("Empresa:"), 0.794, 20.638, 14, 9, false, true);
    // This label and the period's start empty and are kept as members so that RelatorioBeforePrint
    // can fill them.
    pplbEmpresa = label(header, QString(), 15.610, 20.638, 113.242, 9, false, true);
    pplbEmpresa->name = QStringLiteral("pplbEmpresa");
    label(header, QStringLiteral("Período:"), 2.117, 25.4, 13, 9, false, true);
    pplbPeriodo = label(header, QString(), 15.610, 25.4, 67.733, 9, false, true);
    pplbPeriodo->name = QStringLiteral("pplbPeriodo");
    line(header, 32.808);
    line(header, 37.306);
    // The two arrays and the loop's 6 must stay in step. A title need not start where its field
    // does: the Chave field is right-aligned and ends at 30.956 + 17.463 = 48.419 mm, so its title
    // starts at 40.217, over the end of the values.
    const double titleLefts[] = {0.794, 13.229, 40.217, 49.477, 86.519, 107.95};
    const char *const titles[] = {"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
    for (int i = 0; i < 6; ++i)
        label(header, QString::fromUtf8(titles[i]), titleLefts[i], 33.338, 25, 8);

    rw::Band *detail = Relatorio->detail();
    detail->height = 3.704;
    const struct {
        const char *field;
        double left, width;
        rw::Align align;
    } fields[] = {
        {"CODIGO_EMPRESA", 0.529, 11.113, rw::Align::Right}, {"DATA", 13.229, 16.933, rw::Align::Left},
        {"CHAVE", 30.956, 17.463, rw::Align::Right},         {"ESPECIE", 49.213, 35.983, rw::Align::Left},
        {"DOCUMENTO", 86.519, 20.638, rw::Align::Left},
    };
    for (const auto &f : fields) {
        auto *t = detail->add<rw::DBText>(QStringLiteral("pp") + QString::fromLatin1(f.field));
        t->dataField = QString::fromLatin1(f.field);
        t->box = QRectF(f.left, 0, f.width, 3.704);
        t->font = font(8);
        t->alignment = f.align;
        // The date has a fixed format here, whereas the period in the header follows the session's
        // short date format.
        if (t->dataField == QLatin1String("DATA")) t->displayFormat = QStringLiteral("dd/mm/yyyy");
    }
    // The description is added apart from the table above because it needs a memo object, not a
    // DBText.
    auto *memo = detail->add<rw::Memo>(QStringLiteral("ppDBMemo1"));
    memo->dataField = QStringLiteral("DESCRICAO_ERRO");
    memo->box = QRectF(107.95, 0, 85.461, 3.704);
    memo->font = font(8);

    rw::Band *footer = Relatorio->footer();
    footer->height = 5.027;
    auto *top = footer->add<rw::Line>();
    top->box = QRectF(0, 0, 202.142, 0);
    top->thicknessPt = 0.75;
    label(footer, QStringLiteral("Emissão:"), 138.377, 0.529, 15, 9);
    auto *printed = footer->add<rw::SystemVariable>(QStringLiteral("ppSystemVariable1"));
    printed->variable = rw::SystemVariable::Variable::PrintDateTime;
    printed->displayFormat = QStringLiteral("dd/mm/yyyy");
    printed->box = QRectF(153.723, 0.529, 22, 4);
    printed->font = font(9);
    label(footer, QStringLiteral("Pag.:"), 178.859, 0.529, 10, 9);
    auto *page = footer->add<rw::SystemVariable>(QStringLiteral("ppSystemVariable2"));
    page->variable = rw::SystemVariable::Variable::PageNumber;
    page->box = QRectF(189.0, 0.529, 13.1, 4);
    page->alignment = rw::Align::Right;
    page->font = font(9);
}
