/*
 * Checks the report writer from data rows to finished pages and files. A Fixture feeds rows
 * through header, detail and footer bands, generate() lays them out as a Document of pages with
 * positioned items, and the first tests compare the texts and millimetre positions of those items.
 * The device tests send such documents, generated or built by hand, through writePdf or print()
 * and judge the file by what command-line PDF tools and rendered pixels show. The tests at the end
 * return to the page model for nested and repeated groups. Components and handlers have to be set
 * before generation starts, since the pages keep the values of that moment.
 */
#include "files/outputfiles.h"
#include "hosttools.h"
#include "recordinguiservices.h"
#include "reportwriter/devices.h"
#include "reportwriter/generator.h"
#include "reportwriter/pagemodel.h"
#include "reportwriter/pagepainter.h"
#include "reportwriter/report.h"
#include "tempdir.h"
#include "text/dateformat.h"

#include <QFile>
#include <QImage>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <limits>
#endif

using namespace rw;

namespace
{

// Items of one kind and component on a page, in order.
std::vector<const PageItem *> itemsOf(const Page &page, const QString &name)
{
    // The pointers lead into page.items, so they hold only while that page lives and its item list
    // is left alone.
    std::vector<const PageItem *> out;
    for (const PageItem &i : page.items)
        if (i.name == name) out.push_back(&i);
    return out;
}

// A value that prints nothing leaves no entry here, so the length of the list is the number of
// printed items, not of rows.
QStringList textsOf(const Page &page, const QString &name)
{
    QStringList out;
    for (const PageItem *i : itemsOf(page, name))
        out << i->text;
    return out;
}

// A4 landscape, margins 6.35: a header of 20 mm and a footer of 5 mm leave 172.3 mm, 17 detail lines of 10
// mm.
struct Fixture {
    Report report;
    RowsDataSource rows;
    // Borrowed pointers to the two detail components, kept so that a test can change their
    // settings before it generates.
    DBText *code = nullptr;
    DBText *weight = nullptr;

    // Calls row once for each index from 0 to count - 1 and stores the results, so whatever the
    // callback captures by reference need only live until the constructor returns.
    explicit Fixture(int count, const std::function<QVariantMap(int)> &row)
    {
        for (int i = 0; i < count; ++i)
            rows.append(row(i));
        // The report is given the address of rows, not its content; a test may refill rows
        // afterwards and generate from the new content.
        report.setDataSource(&rows);
        Band *h = report.header();
        h->height = 20;
        auto *title = h->add<Label>(QStringLiteral("title"));
        title->caption = QStringLiteral("Conferência de Frio");
        title->box = QRectF(100, 5, 80, 6);
        Band *d = report.detail();
        d->height = 10;
        code = d->add<DBText>(QStringLiteral("code"));
        code->dataField = QStringLiteral("CODIGO");
        code->box = QRectF(3, 0.5, 13, 4);
        // A code equal to the one printed on the line above is left out, until a new page starts.
        code->suppressRepeatedValues = true;
        weight = d->add<DBText>(QStringLiteral("weight"));
        weight->dataField = QStringLiteral("PESO");
        // The part after the semicolon is for negative values. One decimal is printed, with a
        // point for thousands and a comma for decimals: 1234.56 becomes 1.234,6.
        weight->displayFormat = QStringLiteral("#,0.0;-#,0.0");
        weight->alignment = Align::Right;
        weight->box = QRectF(140, 0.5, 12, 4);
        weight->blankWhenZero = true;
        Band *f = report.footer();
        f->height = 5;
        // With no variable chosen this prints the plain page number; two tests below switch it to
        // the "x de y" form.
        auto *page = f->add<SystemVariable>(QStringLiteral("page"));
        page->box = QRectF(270, 0.5, 13, 4);
    }
};

TEST(ReportWriter, PaginationHeaderFooterAndPageNumbers)
{
    Fixture f(40, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 100.0 + i}};
    });
    const Document doc = f.report.generate();
    ASSERT_EQ(doc.pages.size(), 3u);
    EXPECT_EQ(doc.pageSizeMm, QSizeF(297, 210));
    // 40 rows at 17 lines a page: 17 + 17 fill two pages and 6 are left for the third.
    const int perPage[] = {17, 17, 6};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(textsOf(doc.pages[p], QStringLiteral("title")),
                  QStringList{QStringLiteral("Conferência de Frio")});
        EXPECT_EQ(textsOf(doc.pages[p], QStringLiteral("page")), QStringList{QString::number(p + 1)});
        EXPECT_EQ(static_cast<int>(textsOf(doc.pages[p], QStringLiteral("weight")).size()), perPage[p]);
        // The footer stands at the page's bottom: 210 - 6.35 - 5 + 0.5.
        EXPECT_NEAR(itemsOf(doc.pages[p], QStringLiteral("page"))[0]->rect.top(), 199.15, 1e-6);
    }
    // The second line of page 1 lies below the top margin, the header and one detail band, plus
    // the component's own offset in its band: 36.85 mm.
    EXPECT_NEAR(itemsOf(doc.pages[0], QStringLiteral("weight"))[1]->rect.top(), 6.35 + 20 + 10 + 0.5, 1e-6);
}

TEST(ReportWriter, FormatsBlankWhenZeroAndNulls)
{
    // Five rows of which three print: the true zero and the null stay blank, while -0.04 is not
    // zero and shows as 0,0 without a minus sign.
    const QVariant values[] = {1234.56, -0.04, 0.0, QVariant(), -1234.56};
    Fixture f(5, [&](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), values[i]}};
    });
    auto *date = f.report.detail()->add<DBText>(QStringLiteral("date"));
    date->dataField = QStringLiteral("DATA");
    date->displayFormat = QStringLiteral("dd/mm/yyyy h:nn");
    date->box = QRectF(80, 0.5, 22, 4);
    // The rows made by the constructor have no DATA field, so they are replaced. The report still
    // points at the same rows object and sees the new ones.
    f.rows = RowsDataSource();
    for (int i = 0; i < 5; ++i)
        f.rows.append({{QStringLiteral("CODIGO"), i},
                       {QStringLiteral("PESO"), values[i]},
                       {QStringLiteral("DATA"), text::wallClock(QDate(2026, 12, 16), QTime(6, 7))}});
    const Document doc = f.report.generate();
    EXPECT_EQ(textsOf(doc.pages[0], QStringLiteral("weight")),
              (QStringList{QStringLiteral("1.234,6"), QStringLiteral("0,0"), QStringLiteral("-1.234,6")}))
        << "zero and null print nothing; -0.04 rounds to 0,0 and is not zero";
    // In this format mm is the month and nn the minutes, and a single h gives the hour without a
    // leading zero: 06:07 prints as 6:07.
    EXPECT_EQ(textsOf(doc.pages[0], QStringLiteral("date")).value(0), QStringLiteral("16/12/2026 6:07"));
}

// A report variable is printed as a field is, on every page, whatever the rows hold.
TEST(ReportWriter, VariablesPrintBesideTheRows)
{
    // Each row also has a DATA_INICIAL field holding "row". If the component read the field
    // instead of the variable, that word would show up in the header.
    Fixture f(20, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i},
                           {QStringLiteral("DATA_INICIAL"), QStringLiteral("row")}};
    });
    auto *from = f.report.header()->add<DBText>(QStringLiteral("from"));
    from->variable = QStringLiteral("DATA_INICIAL");
    from->displayFormat = QStringLiteral("dd/mm/yyyy");
    from->box = QRectF(10, 12, 20, 4);
    auto *missing = f.report.header()->add<DBText>(QStringLiteral("missing"));
    // A name never put into report.variables; it must print as empty and not stop the report.
    missing->variable = QStringLiteral("NONE");
    missing->box = QRectF(40, 12, 20, 4);
    f.report.variables[QStringLiteral("DATA_INICIAL")] = text::wallClock(QDate(2026, 11, 17));
    const Document doc = f.report.generate();
    ASSERT_EQ(doc.pages.size(), 2u);
    for (const Page &page : doc.pages) {
        EXPECT_EQ(textsOf(page, QStringLiteral("from")), QStringList{QStringLiteral("17/11/2026")});
        // Joining makes no item and one empty item look the same, so the test accepts either.
        EXPECT_EQ(textsOf(page, QStringLiteral("missing")).join(QString()), QString());
    }
}

TEST(ReportWriter, SuppressedRepeatsPrintAgainOnANewPage)
{
    // Rows 0 to 18 have code 7 and row 19 has 8. Page 1 takes 17 rows and prints 7 once; page 2
    // starts with rows 17 and 18, so 7 is printed once more before the 8.
    Fixture f(20, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i < 19 ? 7 : 8}, {QStringLiteral("PESO"), 1.0}};
    });
    const Document doc = f.report.generate();
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(textsOf(doc.pages[0], QStringLiteral("code")), QStringList{QStringLiteral("7")});
    EXPECT_EQ(textsOf(doc.pages[1], QStringLiteral("code")),
              (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
}

TEST(ReportWriter, GroupFootersSummaryAndBandEvents)
{
    // Groups of two, one and two rows, with weights from -1.5 to 2.5. The single-row group B shows
    // that a footer is not lost when a group opens and closes on the same line.
    const char *keys[] = {"A", "A", "B", "C", "C"};
    Fixture f(5, [&](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), QString::fromLatin1(keys[i])},
                           {QStringLiteral("PESO"), i - 1.5}};
    });
    Group *g = f.report.addGroup(QStringLiteral("CODIGO"), 5);
    // The group footer prints the group's own key. A break is known only when the next row
    // differs, so the footer must still read the last row of the group it closes and not the new
    // one.
    auto *sub = g->footer->add<DBText>(QStringLiteral("subtotal"));
    sub->dataField = QStringLiteral("CODIGO");
    sub->box = QRectF(3, 0.5, 20, 4);
    auto *total = f.report.summary()->add<DBText>(QStringLiteral("total"));
    total->dataField = QStringLiteral("PESO");
    total->box = QRectF(140, 1.9, 12, 4);
    f.report.summary()->height = 13.758;
    // Negative weights in red: the handler reads the row being printed.
    f.report.detail()->beforePrint = [&] {
        f.weight->font.color =
            f.rows.value(QStringLiteral("PESO")).toDouble() < 0 ? QColor(255, 0, 0) : QColor(0, 185, 0);
    };
    int reportEvents = 0;
    f.report.beforePrint = [&] { ++reportEvents; };
    const Document doc = f.report.generate();
    ASSERT_EQ(doc.pages.size(), 1u);
    // The report's own handler runs once for the whole generation, unlike the detail band's, which
    // has to run for each row for the colours below to differ.
    EXPECT_EQ(reportEvents, 1);
    const Page &p = doc.pages[0];
    EXPECT_EQ(textsOf(p, QStringLiteral("subtotal")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // Each footer right after the last line of its group, the one-line group B included.
    const auto lines = itemsOf(p, QStringLiteral("weight"));
    const auto subs = itemsOf(p, QStringLiteral("subtotal"));
    EXPECT_GT(subs[0]->rect.top(), lines[1]->rect.top());
    EXPECT_LT(subs[0]->rect.top(), lines[2]->rect.top());
    EXPECT_GT(subs[1]->rect.top(), lines[2]->rect.top());
    EXPECT_LT(subs[1]->rect.top(), lines[3]->rect.top());
    // The last row weighs 4 - 1.5 = 2.5. With no display format set, the number still prints with
    // a decimal comma.
    EXPECT_EQ(textsOf(p, QStringLiteral("total")), QStringList{QStringLiteral("2,5")})
        << "the summary reads the last row";
    EXPECT_GT(itemsOf(p, QStringLiteral("total"))[0]->rect.top(), subs[2]->rect.top());
    // Row 0 weighs -1.5 and row 3 weighs 1.5. Both items come from the same component, so each
    // must have kept the colour of its own moment; otherwise the last row's green would show on
    // both.
    EXPECT_EQ(lines[0]->font.color, QColor(255, 0, 0));
    EXPECT_EQ(lines[3]->font.color, QColor(0, 185, 0));
}

TEST(ReportWriter, ABandThatDoesNotFitGoesToTheNextPage)
{
    // 17 lines take 170 of the 172.3 mm, and the remaining 2.3 mm cannot hold the 13.758 mm
    // summary.
    Fixture f(17, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 1.0}};
    });
    f.report.summary()->height = 13.758;
    auto *caption = f.report.summary()->add<Label>(QStringLiteral("caption"));
    caption->caption = QStringLiteral("Total");
    const Document doc = f.report.generate();
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_TRUE(textsOf(doc.pages[0], QStringLiteral("caption")).isEmpty());
    EXPECT_EQ(textsOf(doc.pages[1], QStringLiteral("caption")), QStringList{QStringLiteral("Total")});
    // The extra page carries only the summary, yet it gets its footer and its number like any
    // other.
    EXPECT_EQ(textsOf(doc.pages[1], QStringLiteral("page")), QStringList{QStringLiteral("2")});
}

TEST(ReportWriter, MemoStretchesItsBandAndImagesKeepTheirAspect)
{
    Fixture f(2, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i},
                           {QStringLiteral("PESO"), 1.0},
                           {QStringLiteral("TEXTO"),
                            i == 0 ? QStringLiteral("uma descrição bastante longa que não cabe numa "
                                                    "única linha de quarenta milímetros e por isso "
                                                    "quebra em várias linhas seguidas")
                                   : QStringLiteral("curta")}};
    });
    // A memo becomes one page item for each printed line, which is why the lines are counted below
    // and none may contain a line break.
    auto *memo = f.report.detail()->add<Memo>(QStringLiteral("memo"));
    memo->dataField = QStringLiteral("TEXTO");
    memo->box = QRectF(20, 0.5, 40, 4);
    auto *logo = f.report.header()->add<Image>(QStringLiteral("logo"));
    logo->box = QRectF(5, 0.5, 31, 16.4);
    // The picture is twice as wide as high. In a box of 31 x 16.4 mm the width is the limit, so it
    // prints 31 mm wide and 31 / 2 = 15.5 mm high instead of filling the box.
    logo->picture = QImage(200, 100, QImage::Format_RGB32);
    const Document doc = f.report.generate();
    const Page &p = doc.pages[0];
    const auto memoLines = itemsOf(p, QStringLiteral("memo"));
    ASSERT_GE(memoLines.size(), 4u); // at least three lines for the first row, one for the second
    // Both weights sit at the same offset in their bands, so the distance between them is the
    // height of the first band. Without stretching it would be exactly 10 mm.
    const auto weights = itemsOf(p, QStringLiteral("weight"));
    EXPECT_GT(weights[1]->rect.top() - weights[0]->rect.top(), 10.0) << "the first band grew";
    for (const PageItem *line : memoLines)
        EXPECT_FALSE(line->text.contains(QLatin1Char('\n')));
    const auto image = itemsOf(p, QStringLiteral("logo"));
    ASSERT_EQ(image.size(), 1u);
    EXPECT_NEAR(image[0]->rect.width(), 31, 1e-6);
    EXPECT_NEAR(image[0]->rect.height(), 15.5, 1e-6);
    EXPECT_NEAR(image[0]->rect.left(), 6.35 + 5, 1e-6);
}

QString run(const QString &program, const QStringList &args)
{
    return hosttools::output(program, args);
}

class ReportDevices : public TempDirTest
{
protected:
    RecordingUiServices ui_;
};

TEST_F(ReportDevices, PdfFileIsA4LandscapeWithItsTextsAndEmbeddedFonts)
{
    Fixture f(40, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 1000.0 + i}};
    });
    // print() picks its output by this name; with PDFFile the file goes to textFileName.
    f.report.deviceType = QStringLiteral("PDFFile");
    f.report.textFileName = path(QStringLiteral("report.pdf"));
    f.report.print();
    const QString info = run(QStringLiteral("pdfinfo"), {f.report.textFileName});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << info.toStdString();
    // 297 x 210 mm in points of 1/72 inch: 297 / 25.4 * 72 = 841.89 and 210 / 25.4 * 72 = 595.276.
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Page size:\\s+841.89 x 595.276 pts \\(A4\\)"))))
        << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("Encrypted:      yes")));
    const QString texts = run(QStringLiteral("pdftotext"),
                              {QStringLiteral("-layout"), f.report.textFileName, QStringLiteral("-")});
    // The title, the first weight and the last one, row 39 with 1000 + 39, so the check spans the
    // first page and the last.
    for (const char *t : {"Conferência de Frio", "1.000,0", "1.039,0"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    const QString fonts = run(QStringLiteral("pdffonts"), {f.report.textFileName});
    // Which of the two families is used depends on the fonts installed on the machine.
    EXPECT_TRUE(fonts.contains(QStringLiteral("Liberation")) || fonts.contains(QStringLiteral("Arial")))
        << fonts.toStdString();
    // pdffonts lists embedded, subset and Unicode map side by side; the pattern matches a font
    // that has "no" in all three.
    EXPECT_FALSE(fonts.contains(QRegularExpression(QStringLiteral("\\sno\\s+no\\s+no")))) << "fonts embedded";
}

// The PDF device read back against the page it was given: each text where the page model puts it (left,
// centred, right, in three styles), a name with characters outside Latin-1 (one only a fallback font has)
// extracted as written, colours, a box, a polyline, one lossless picture however many pages show it, fonts
// embedded as tagged subsets, and a bookmark per outermost group at its page.
TEST_F(ReportDevices, PdfReadBackAgainstThePageModel)
{
    // Built by hand instead of generated, so the expected place of each item is known exactly and
    // a difference can only come from the PDF side.
    rw::Document document;
    document.pageSizeMm = QSizeF(297, 210);
    const auto text = [](const QString &t, QRectF r, double size, bool bold, bool italic, rw::Align align,
                         QColor colour = Qt::black) {
        rw::PageItem i;
        i.kind = rw::PageItem::Kind::Text;
        i.text = t;
        i.rect = r;
        i.font.pointSize = size;
        i.font.bold = bold;
        i.font.italic = italic;
        i.font.color = colour;
        i.align = align;
        return i;
    };
    // "✓" is not in Liberation Sans: DejaVu Sans (installed with the test's packages) has it.
    const QString name = QStringLiteral("Câmara Łódź – Ωmega “frio” € ✓ 10°C");
    // One pixel per millimetre of its box, far below the resolution at which the writer scales
    // pictures down, so it is stored as it is.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(0, 128, 0));
    rw::Page first;
    first.number = 1;
    first.items = {text(QStringLiteral("Esquerda"), {20, 20, 60, 5}, 10, false, false, rw::Align::Left),
                   text(QStringLiteral("Direita"), {100, 20, 60, 6}, 12, true, false, rw::Align::Right),
                   text(QStringLiteral("Centro"), {180, 20, 60, 5}, 9, false, true, rw::Align::Center),
                   text(name, {20, 40, 200, 5}, 10, false, false, rw::Align::Left),
                   text(QStringLiteral("VERMELHO"), {20, 60, 100, 10}, 24, true, false, rw::Align::Left,
                        QColor(200, 0, 0))};
    rw::PageItem box;
    box.kind = rw::PageItem::Kind::Box;
    box.rect = QRectF(150, 60, 20, 10);
    box.color = QColor(0, 0, 200);
    rw::PageItem line;
    line.kind = rw::PageItem::Kind::Polyline;
    line.points << QPointF(20, 100) << QPointF(120, 140) << QPointF(220, 100);
    line.rect = line.points.boundingRect();
    line.thicknessPt = 3;
    line.color = QColor(0, 160, 0);
    rw::PageItem picture;
    picture.kind = rw::PageItem::Kind::Image;
    picture.rect = QRectF(240, 10, 40, 20);
    picture.image = logo;
    first.items.push_back(box);
    first.items.push_back(line);
    first.items.push_back(picture);
    // Level 0 is the outermost group. The level 1 entry is there to be left out of the bookmarks.
    first.groupStarts = {{0, QStringLiteral("101 CÂMARA FRIA 01"), 20}, {1, QStringLiteral("dentro"), 20}};
    rw::Page second;
    second.number = 2;
    // The same picture item goes on both pages. Copies of a QImage share their pixel data, so for
    // the model it is one picture shown twice.
    second.items = {text(QStringLiteral("Segunda"), {20, 20, 60, 5}, 10, false, false, rw::Align::Left),
                    picture};
    second.groupStarts = {{0, QStringLiteral("102 CÂMARA FRIA 02"), 50}};
    document.pages = {first, second};

    const QString pdf = path(QStringLiteral("readback.pdf"));
    rw::writePdf(document, pdf, QStringLiteral("readback"));

    // Positions: pdftotext's word boxes (points from the top-left corner) against the model's boxes.
    const QString boxes =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Finds the box of one word and converts it from points to millimetres, or gives a null
    // rectangle when the word is missing. The tool lists single words, so a text with spaces can
    // never be found this way.
    const auto word = [&](const QString &w) {
        const QRegularExpression re(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                                   "yMax=\"([\\d.]+)\">%1</word>")
                                        .arg(QRegularExpression::escape(w)));
        const QRegularExpressionMatch m = re.match(boxes);
        return m.hasMatch()
                   ? QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()) / kPointsPerMm,
                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()) / kPointsPerMm)
                   : QRectF();
    };
    for (const rw::PageItem &i : first.items) {
        // The name with spaces is left out here and checked further down as a whole in the plain
        // extraction.
        if (i.kind != rw::PageItem::Kind::Text || i.text == name) continue;
        const QRectF found = word(i.text);
        ASSERT_FALSE(found.isNull()) << i.text.toStdString() << "\n" << boxes.toStdString();
        // Compares the edge that the alignment fixes, since the other one depends on font widths.
        // "Direita" in a box from 100 to 160 mm must end at 160, and "Centro" must have its middle
        // at 210.
        const double edge = i.align == rw::Align::Left    ? found.left() - i.rect.left()
                            : i.align == rw::Align::Right ? found.right() - i.rect.right()
                                                          : found.center().x() - i.rect.center().x();
        EXPECT_NEAR(edge, 0, 0.3) << i.text.toStdString();
        // The tool derives a word's top from the font's metrics rather than from its ink, hence
        // the wider tolerance than for the horizontal edge.
        EXPECT_NEAR(found.top(), i.rect.top(), 0.6) << i.text.toStdString();
    }
    const QString texts = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Exact extraction needs a correct character map in each font used, the fallback font for the
    // check mark included.
    EXPECT_TRUE(texts.contains(name)) << texts.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Segunda")));

    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    // The first two lines are the column titles and a row of dashes.
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_GE(rows.size(), 4) << "regular, bold, italic and the fallback font: " << fonts.toStdString();
    // A subset font carries a tag of six capitals and a plus sign before its name. The three "yes"
    // columns are embedded, subset and Unicode map.
    for (const QString &row : rows)
        EXPECT_TRUE(
            row.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+.*\\syes\\s+yes\\s+yes\\s"))))
            << "a tagged subset, embedded, with its character map: " << row.toStdString();

    // One picture, stored once and losslessly, shown on both pages.
    const QStringList images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 2) << images.join(QLatin1Char('\n')).toStdString();
    // The eleventh column of pdfimages -list is the number of the PDF object that holds the
    // picture; equal numbers mean that the data is stored once.
    const auto objectOf = [](const QString &row) {
        return row.simplified().split(QLatin1Char(' ')).value(10);
    };
    EXPECT_EQ(objectOf(images[0]), objectOf(images[1])) << "the same object on both pages";
    // A picture stored with loss would show jpeg in the encoding column.
    for (const QString &row : images)
        EXPECT_FALSE(row.contains(QStringLiteral("jpeg"))) << row.toStdString();

    // Colours, from a rendering at 4 pixels a millimetre.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("102"), QStringLiteral("-png"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, path(QStringLiteral("readback"))});
    const QImage page(path(QStringLiteral("readback.png")));
    ASSERT_FALSE(page.isNull());
    // Takes millimetres and finds the pixel at 102 dots per inch, about 4.016 pixels a millimetre:
    // (160, 65) becomes pixel (643, 261).
    const auto at = [&](double xMm, double yMm) {
        return page.pixelColor(qRound(xMm * 102 / 25.4), qRound(yMm * 102 / 25.4));
    };
    EXPECT_EQ(at(160, 65), QColor(0, 0, 200)) << "the box";
    EXPECT_EQ(at(260, 20), QColor(0, 128, 0)) << "the picture";
    // (70, 120) is halfway along the first segment, from (20, 100) to (120, 140). The line is
    // drawn with smoothed edges, so the colour is tested by range and not for equality.
    const QColor onLine = at(70, 120);
    EXPECT_TRUE(onLine.green() > 120 && onLine.red() < 60)
        << "the polyline passes (70,120): " << onLine.name().toStdString();
    // Samples the area of the large red word every quarter millimetre, about one pixel, which
    // makes 200 x 40 = 8000 points. Pale pink edges count as neither red nor other.
    int red = 0, other = 0;
    for (double x = 20; x < 70; x += 0.25)
        for (double y = 60; y < 70; y += 0.25) {
            const QColor c = at(x, y);
            if (c.red() > 150 && c.green() < 60 && c.blue() < 60)
                ++red;
            else if (qGray(c.rgb()) < 200 && c.red() - c.green() < 40) // not a red edge on white
                ++other;
        }
    EXPECT_GT(red, 500) << "the red text";
    EXPECT_LT(other, red / 10) << "no ink of another colour";

    // Bookmarks: the outermost groups, each at its page.
    const QString outline =
        run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"),
                                          QStringLiteral("-stdout"), QStringLiteral("-q"), pdf});
    EXPECT_TRUE(outline.contains(QStringLiteral("<item page=\"1\">101 CÂMARA FRIA 01</item>")))
        << outline.toStdString();
    EXPECT_TRUE(outline.contains(QStringLiteral("<item page=\"2\">102 CÂMARA FRIA 02</item>")));
    EXPECT_FALSE(outline.contains(QStringLiteral("dentro"))) << "an inner group is no bookmark";
}

// A text wider than its box is cut at the box on every device (all paint the same page), and the page model
// keeps the whole text for search. Ink is looked for right of each box, where the neighbour would print.
TEST_F(ReportDevices, TextsWiderThanTheirBoxAreCutAtTheBox)
{
    rw::Document document;
    document.pageSizeMm = QSizeF(297, 210);
    rw::Page page;
    page.number = 1;
    // Much longer than 40 mm at 10 points, and ending in digits: a cut at the right hides the very
    // part the search below looks for.
    const QString wide = QStringLiteral("CÂMARA DE RESFRIAMENTO COM NOME LONGO 0123456789");
    // The alignment decides where the excess would go: to the right, to the left, or to both
    // sides.
    for (const auto &[align, top] : {std::pair{rw::Align::Left, 20.0}, std::pair{rw::Align::Right, 40.0},
                                     std::pair{rw::Align::Center, 60.0}}) {
        rw::PageItem text;
        text.kind = rw::PageItem::Kind::Text;
        text.rect = QRectF(100, top, 40, 5);
        text.text = wide;
        text.font.family = QStringLiteral("Arial");
        text.font.pointSize = 10;
        text.align = align;
        page.items.push_back(text);
    }
    // A short text in an equal box, left aligned like the first item, to show that a text which
    // fits is still written.
    rw::PageItem fits = page.items[0];
    fits.text = QStringLiteral("cabe");
    fits.rect.moveTop(80);
    page.items.push_back(fits);
    document.pages.push_back(page);
    // One hit for each of the three long texts; the short one has no digits.
    EXPECT_EQ(rw::findText(document, QStringLiteral("0123456789")).size(), 3u)
        << "search finds the whole text";

    // Ink per millimetre column at 4 px/mm, from a rendering.
    const auto inkOutside = [](const QImage &image, double pxPerMm) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double mm = x / pxPerMm;
                // The boxes run from 100 to 140 mm. Both sides are checked, because right-aligned
                // text would spill to the left, and one millimetre at each edge is left for
                // smoothing.
                if ((mm < 99 || mm > 141) && qGray(image.pixel(x, y)) < 128) ++dark;
            }
        return dark;
    };
    QImage screen(297 * 4, 210 * 4, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        // The painter is confined to this block because it has to finish before the image is read.
        QPainter painter(&screen);
        // One point is 25.4 / 72 = 0.353 mm, so at 4 pixels a millimetre it covers about 1.411
        // pixels.
        const double scale = 4 * 25.4 / 72.0; // page model points to pixels at 4 px/mm
        painter.scale(scale, scale);
        rw::paintPage(painter, document.pages[0]);
    }
    EXPECT_EQ(inkOutside(screen, 4), 0) << "the screen rendering runs past a box";

    const QString pdf = path(QStringLiteral("cut.pdf"));
    rw::writePdf(document, pdf, QStringLiteral("cut"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("102"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, path(QStringLiteral("cut"))});
    QImage rendered(path(QStringLiteral("cut.png")));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(inkOutside(rendered, 102 / 25.4), 0) << "the PDF runs past a box";
    const QString texts =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(texts.contains(QStringLiteral("cabe")));
    // Cutting hides ink but must not shorten the text stored in the file.
    EXPECT_EQ(texts.count(wide), 3) << "a reader's search finds the whole cut text: " << texts.toStdString();
}

// A title band prints once, below the first page's header; a polyline reaches the PDF as a vector path (no
// picture), drawn where its points are.
TEST_F(ReportDevices, TitleBandAndPolylines)
{
    Fixture f(40, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 100.0 + i}};
    });
    Band *t = f.report.title();
    t->height = 50;
    auto *line = t->add<rw::Polyline>(QStringLiteral("serie"));
    // The points are in millimetres from the band's own corner; generation moves them to page
    // positions.
    line->points << QPointF(10, 10) << QPointF(100, 40) << QPointF(200, 10);
    line->thicknessPt = 2;
    line->font.color = QColor(200, 0, 0);
    const Document doc = f.report.generate();
    ASSERT_GE(doc.pages.size(), 2u);
    const auto lines = itemsOf(doc.pages[0], QStringLiteral("serie"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->points.size(), 3);
    // The peak at (100, 40) gains the left margin across, and the top margin and header down:
    // (106.35, 66.35).
    EXPECT_EQ(lines[0]->points[1], QPointF(6.35 + 100, 6.35 + 20 + 40)) << "below the 20 mm header";
    // The title pushes the first detail line down by its full 50 mm, to 76.85 mm.
    EXPECT_NEAR(itemsOf(doc.pages[0], QStringLiteral("weight"))[0]->rect.top(), 6.35 + 20 + 50 + 0.5, 1e-6)
        << "the first line follows the title";
    EXPECT_TRUE(itemsOf(doc.pages[1], QStringLiteral("serie")).empty()) << "the title prints once";

    const QString pdf = path(QStringLiteral("line.pdf"));
    rw::writePdf(doc, pdf, QStringLiteral("line"));
    const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // pdfimages prints two heading lines even when it finds nothing, so exactly two lines mean no
    // picture.
    EXPECT_EQ(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2)
        << "a header, no picture: " << images.toStdString();
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, path(QStringLiteral("line"))});
    const QImage page(path(QStringLiteral("line.png")));
    ASSERT_FALSE(page.isNull());
    const double pxPerMm = 72 / 25.4;
    // At 72 dots per inch a pixel is one point, and the peak falls on pixel (301, 188).
    const QColor corner = page.pixelColor(qRound((6.35 + 100) * pxPerMm), qRound((6.35 + 60) * pxPerMm));
    // A line of 2 points is only about two pixels wide here and blends with the white page, so the
    // limits are loose.
    EXPECT_GT(corner.red(), 150);
    EXPECT_LT(corner.green(), 100) << "the red line passes its middle point";
}

// The run without windows writes each page into the PDF as it is laid out and lets it go; a page whose
// "x de y" waits for the count stays until the end, and the file is the one the whole document gives.
TEST_F(ReportDevices, PagesGoToThePdfAsTheyAreLaidOut)
{
    // The two rounds need opposite behaviour: a plain page number is known as soon as the page is
    // laid out, while the count of "x de y" is known only after the last page.
    for (const bool pageOfPages : {false, true}) {
        SCOPED_TRACE(pageOfPages ? "x de y" : "page numbers");
        Fixture f(40, [](int i) {
            return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 1000.0 + i}};
        });
        if (pageOfPages)
            static_cast<SystemVariable *>(f.report.findComponent(QStringLiteral("page")))->variable =
                SystemVariable::Variable::PageOfPages;
        // The codes are all different, so each of the 40 rows starts a group and gives one outline
        // entry. Height 0 keeps the group footers from changing the pagination.
        f.report.addGroup(QStringLiteral("CODIGO"), 0);
        auto generator = f.report.startGeneration();
        std::vector<size_t> itemsWhenLaidOut; // items still held by the first page after each page
        const QString streamed = path(QStringLiteral("streamed.pdf"));
        // The callback looks at page 1 after each page is laid out, so the list shows when its
        // items are dropped.
        rw::writePdf(*generator, streamed, QStringLiteral("t"), {}, [&](int) {
            itemsWhenLaidOut.push_back(generator->document().pages.front().items.size());
        });
        const rw::Document &kept = generator->document();
        // Written pages stay in the document; only their items are let go. The page count and the
        // outline can therefore still be read at the end.
        ASSERT_EQ(kept.pages.size(), 3u);
        ASSERT_EQ(itemsWhenLaidOut.size(), 3u);
        // After the third page the first must still hold its items if it waits for the count.
        // Otherwise it must already be empty when the second page is done.
        if (pageOfPages)
            EXPECT_GT(itemsWhenLaidOut[2], 0u) << "held for its count";
        else
            EXPECT_EQ(itemsWhenLaidOut[1], 0u) << "let go once written";
        EXPECT_EQ(rw::outlineOf(kept).size(), 40u) << "the outline outlives the items";

        const QString whole = path(QStringLiteral("whole.pdf"));
        // Generates the same report a second time, which reads the rows again from the first, and
        // writes the finished document in one go for comparison.
        rw::writePdf(f.report.generate(), whole, QStringLiteral("t"));
        const auto text = [&](const QString &pdf) {
            return run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        };
        EXPECT_EQ(text(streamed), text(whole));
        // "2 de 3" proves that the held pages received the final count; 1.039,0 is the weight of
        // the last row.
        EXPECT_TRUE(
            text(streamed).contains(pageOfPages ? QStringLiteral("2 de 3") : QStringLiteral("1.039,0")));
        const QString bookmarks =
            run(QStringLiteral("pdftohtml"), {QStringLiteral("-xml"), QStringLiteral("-i"),
                                              QStringLiteral("-stdout"), QStringLiteral("-q"), streamed});
        // One bookmark per group, although the pages' items were dropped while the file was being
        // written.
        EXPECT_EQ(bookmarks.count(QStringLiteral("<item page=")), 40);
    }
}

// A company's picture of any size prints in its box: one wider or taller than cairo takes (32,767 pixels) is
// scaled to its box first, as is any picture finer than the file needs. A text whose font cannot be made
// fails the file, naming it, instead of leaving its place empty.
TEST_F(ReportDevices, PicturesOfAnySizeAndTextsThatCannotBeDrawn)
{
    const auto pictureOf = [](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(0, 128, 0));
        rw::PageItem picture;
        picture.kind = rw::PageItem::Kind::Image;
        picture.rect = QRectF(5, 0.5, 31, 16.4);
        picture.image = image;
        return picture;
    };
    struct Case {
        int width, height;
    };
    // The first is over the limit in width only, the second in height only, and the third is small
    // enough to stay as it is.
    for (const Case &c : {Case{40000, 20}, Case{20, 33000}, Case{40, 20}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        rw::Document document;
        document.pageSizeMm = QSizeF(297, 210);
        rw::Page page;
        page.number = 1;
        page.items = {pictureOf(c.width, c.height)};
        document.pages = {page};
        const QString pdf = path(QStringLiteral("picture.pdf"));
        rw::writePdf(document, pdf, QStringLiteral("picture"));
        // 31 x 16.4 mm at 300 dpi: 367 x 194 pixels at most.
        const QStringList rows =
            run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
        ASSERT_GE(rows.size(), 3);
        // The row after the two heading lines describes the only picture; columns 3 and 4, counted
        // from 0, are its width and height in pixels.
        const QStringList columns = rows[2].simplified().split(QLatin1Char(' '));
        ASSERT_GE(columns.size(), 5) << rows.join(QLatin1Char('\n')).toStdString();
        // 31 / 25.4 * 300 = 366.1 and 16.4 / 25.4 * 300 = 193.7, both rounded up. Each side is
        // limited by itself: 40000 x 20 becomes 367 x 20 and 20 x 33000 becomes 20 x 194, so a
        // side that is already small is not shrunk further.
        EXPECT_EQ(columns[3].toInt(), std::min(c.width, 367));
        EXPECT_EQ(columns[4].toInt(), std::min(c.height, 194));
    }

    rw::Document document;
    document.pageSizeMm = QSizeF(297, 210);
    rw::PageItem text;
    text.kind = rw::PageItem::Kind::Text;
    text.text = QStringLiteral("Total");
    text.rect = QRectF(20, 20, 60, 5);
    text.font.pointSize = std::numeric_limits<double>::quiet_NaN(); // no font is made at this size
    rw::Page page;
    page.number = 1;
    page.items = {text};
    document.pages = {page};
    try {
        // The last argument is the name used in messages. It differs from the path being written,
        // as it does when a file is staged under another name, and the user must be told the name
        // they know.
        rw::writePdf(document, path(QStringLiteral("text.pdf")), QStringLiteral("t"),
                     QStringLiteral("noite.pdf"));
        ADD_FAILURE() << "a text that could not be drawn left the file without it";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("noite.pdf"))) << e.what();
    }
}

#ifndef _WIN32
// A disk that fills while the PDF is written: one message with the system's reason and the target's name,
// nothing from cairo on standard error. A file size limit in a child process stands in for the full disk
// (POSIX only).
TEST_F(ReportDevices, AFullDiskSaysWhyNamingTheTarget)
{
    // Enough rows for the PDF to outgrow the 16 KiB limit set below.
    Fixture f(400, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 1000.0 + i}};
    });
    const rw::Document &document = f.report.generate();
    const QString errors = path(QStringLiteral("stderr.txt")), said = path(QStringLiteral("message.txt"));
    // The limit cannot be allowed to hit the test program itself, so only a forked copy gets it.
    // The report was laid out before the fork, and the child has nothing to do but write.
    const pid_t child = ::fork();
    if (child == 0) {
        // Standard error is sent to a file first, so that anything a library prints during the
        // failure is caught and can be compared with nothing.
        const int err = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child. That gives writePdf an ordinary write error to report.
        const rlimit limit{16 * 1024, 16 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child leaves by _exit on each path, so it neither runs the rest of the tests nor
        // removes the temporary folder the parent still needs. Code 10 means that no error was
        // raised, 11 that the message could not be saved.
        try {
            rw::writePdf(document, path(QStringLiteral("staged.pdf")), QStringLiteral("t"),
                         QStringLiteral("noite.pdf"));
            ::_exit(10);
        } catch (const std::runtime_error &e) {
            // The message travels through a file, because a result recorded by the test library in
            // the child would never reach the parent. It is far shorter than the limit.
            const int out = ::open(QFile::encodeName(said).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::_exit(out >= 0 && ::write(out, e.what(), std::strlen(e.what())) > 0 ? 0 : 11);
        }
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    // Only a normal exit with 0 counts: the error was raised and its text was saved.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    QFile message(said), stderrFile(errors);
    ASSERT_TRUE(message.open(QIODevice::ReadOnly) && stderrFile.open(QIODevice::ReadOnly));
    // The reason is compared with the system's own text for EFBIG, whatever the language of the
    // machine.
    const QString text = QString::fromUtf8(message.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("noite.pdf")) &&
                text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << text.toStdString();
    EXPECT_EQ(stderrFile.readAll(), QByteArray());
}
#endif

TEST_F(ReportDevices, PrinterDeviceAndBadDevices)
{
    Fixture f(3, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i}, {QStringLiteral("PESO"), 1.0}};
    });
    f.report.deviceType = QStringLiteral("Printer");
    f.report.printerOutputFileName = path(QStringLiteral("printed.pdf"));
    // The signal is counted to tell a finished print from one that was cancelled or refused.
    int printed = 0;
    QObject::connect(&f.report, &rw::Report::printed, [&] { ++printed; });
    ui_.printDialogAnswer = false;
    f.report.print();
    EXPECT_EQ(ui_.printDialogs, 1);
    EXPECT_FALSE(QFile::exists(f.report.printerOutputFileName)) << "cancelled in the print dialog";
    EXPECT_EQ(printed, 0) << "a cancel is no print";
    // Without the dialog the same report goes straight to the file, which shows that the cancel
    // above left it usable.
    f.report.showPrintDialog = false;
    f.report.print();
    EXPECT_TRUE(QFile::exists(f.report.printerOutputFileName));
    EXPECT_EQ(printed, 1);
    // A page list naming no page of the report prints nothing, and says so (an empty job says nothing).
    f.report.showPrintDialog = true;
    ui_.printDialogAnswer = true;
    // The report has three rows and so a single page; pages 7 and 9 lie outside it.
    ui_.printChoice = [](QPrinter *p) {
        p->setPrintRange(QPrinter::PageRange);
        p->setPageRanges(QPageRanges::fromString(QStringLiteral("7,9")));
    };
    // Removes the file of the successful print, so that its absence afterwards shows that the
    // refused one wrote nothing.
    QFile::remove(f.report.printerOutputFileName);
    try {
        f.report.print();
        ADD_FAILURE() << "printed pages the report does not have";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("7,9"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(f.report.printerOutputFileName));
    EXPECT_EQ(printed, 1);
    // Drops the page choice and the dialog again, so the next refusal can only come from the
    // protected file.
    ui_.printChoice = nullptr;
    f.report.showPrintDialog = false;
    // Printing to a file follows the output files' rules: never over the open database, whole or not at all.
    const QString database = path(QStringLiteral("aberto.db"));
    {
        QFile db(database);
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write("SQLite format 3");
    }
    // print() offers no set on which to call protect, so the database is registered for every set.
    files::OutputSet::protectInEverySet(database);
    f.report.printerOutputFileName = database;
    try {
        f.report.print();
        ADD_FAILURE() << "printed over the database";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("banco de dados em uso")))
            << e.what();
    }
    // A refusal is not enough: the content must be untouched, and no print may have been
    // signalled.
    QFile db(database);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), QByteArray("SQLite format 3"));
    EXPECT_EQ(printed, 1);

    f.report.deviceType = QStringLiteral("PDFFile");
    // Three mistakes that must raise an error rather than pass in silence: no file name, a folder
    // that does not exist and a device name that is not known.
    f.report.textFileName.clear();
    EXPECT_THROW(f.report.print(), std::runtime_error);
    f.report.textFileName = path(QStringLiteral("no/such/folder/x.pdf"));
    EXPECT_THROW(f.report.print(), std::runtime_error);
    f.report.deviceType = QStringLiteral("Fax");
    EXPECT_THROW(f.report.print(), std::runtime_error);
}

} // namespace

namespace
{

// Nested groups: when the outer group breaks, the inner group starts again (header and footer) even where
// its own key stays the same.
TEST(ReportGroups, AnOuterBreakStartsTheInnerGroupAgain)
{
    // LOTE is 7 in each row, so only the change of CODIGO at the third row can start the inner
    // group again.
    Fixture f(3, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i < 2 ? 1 : 2},
                           {QStringLiteral("LOTE"), 7},
                           {QStringLiteral("PESO"), 1.0}};
    });
    // The order of the calls sets the nesting: CODIGO is added first and is the outer group, LOTE
    // the inner one.
    for (const char *field : {"CODIGO", "LOTE"}) {
        Group *g = f.report.addGroup(QString::fromLatin1(field), 5);
        g->header->height = 5;
        auto *h = g->header->add<DBText>(QStringLiteral("header ") + QString::fromLatin1(field));
        h->dataField = QString::fromLatin1(field);
        h->box = QRectF(3, 0, 20, 4);
        auto *foot = g->footer->add<Label>(QStringLiteral("footer ") + QString::fromLatin1(field));
        foot->caption = QString::fromLatin1(field);
        foot->box = QRectF(3, 0, 20, 4);
    }
    const Document &d = f.report.generate();
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(textsOf(d.pages[0], QStringLiteral("header CODIGO")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Two headings with the same value: one at the start, one after CODIGO goes from 1 to 2.
    EXPECT_EQ(textsOf(d.pages[0], QStringLiteral("header LOTE")),
              (QStringList{QStringLiteral("7"), QStringLiteral("7")}));
    // The inner group is closed once by the outer break and once by the end of the data.
    EXPECT_EQ(textsOf(d.pages[0], QStringLiteral("footer LOTE")).size(), 2);
}

// A group's header again on the page its lines go on to, its last line taken along with its footer rather
// than leave the footer alone on the next page, a header never last on a page, a group kept out of the
// outline, and "x de y" once the count is known.
TEST(ReportGroups, HeadersRepeatFootersKeepTheirLastLineAndPagesCount)
{
    // 16 lines of chamber 1 and 2 of chamber 2; 172.3 mm of body: the header (10) and 15 lines leave 12.3 mm,
    // room for the 16th line but not for it and its footer (10 + 10).
    Fixture f(18, [](int i) {
        return QVariantMap{{QStringLiteral("CODIGO"), i < 16 ? 1 : 2}, {QStringLiteral("PESO"), 1.0}};
    });
    f.code->suppressRepeatedValues = false;
    static_cast<SystemVariable *>(f.report.findComponent(QStringLiteral("page")))->variable =
        SystemVariable::Variable::PageOfPages;
    // A second group on the same field, outside the visible one. It prints no footer and asks to
    // be left out of the outline.
    Group *hidden = f.report.addGroup(QStringLiteral("CODIGO"), 0);
    hidden->inOutline = false;
    hidden->footer->visible = false;
    Group *g = f.report.addGroup(QStringLiteral("CODIGO"), 10);
    // repeatHeader prints the heading again on page 2, where chamber 1 goes on.
    // keepFooterWithLastLine moves the 16th line there, because line and footer together need 20
    // mm and only 12.3 are left.
    g->repeatHeader = true;
    g->keepFooterWithLastLine = true;
    g->header->height = 10;
    auto *h = g->header->add<DBText>(QStringLiteral("heading"));
    h->dataField = QStringLiteral("CODIGO");
    h->box = QRectF(3, 0, 20, 4);
    auto *foot = g->footer->add<Label>(QStringLiteral("summary"));
    foot->caption = QStringLiteral("summary");
    foot->box = QRectF(3, 0, 20, 4);
    const Document &d = f.report.generate();
    ASSERT_EQ(d.pages.size(), 2u);
    // One line fewer than would fit, and no summary yet: the 16th line has gone ahead to page 2
    // with its footer.
    EXPECT_EQ(textsOf(d.pages[0], QStringLiteral("weight")).size(), 15);
    EXPECT_TRUE(textsOf(d.pages[0], QStringLiteral("summary")).isEmpty());
    // Page 2: chamber 1's heading again, its last line with its summary, then chamber 2.
    EXPECT_EQ(textsOf(d.pages[1], QStringLiteral("heading")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    const auto heading = itemsOf(d.pages[1], QStringLiteral("heading"));
    const auto lines = itemsOf(d.pages[1], QStringLiteral("weight"));
    // The moved line of chamber 1 and the two lines of chamber 2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LT(heading[0]->rect.top(), lines[0]->rect.top());
    EXPECT_EQ(textsOf(d.pages[1], QStringLiteral("summary")).size(), 2);
    // Page 1 was laid out before the total was known, so its text has to be completed afterwards.
    EXPECT_EQ(textsOf(d.pages[0], QStringLiteral("page")), QStringList{QStringLiteral("1 de 2")});
    EXPECT_EQ(textsOf(d.pages[1], QStringLiteral("page")), QStringList{QStringLiteral("2 de 2")});
    // The outline lists the shown group only, at the top level, once per chamber.
    int entries = 0;
    for (const Page &page : d.pages)
        for (const OutlineEntry &e : page.groupStarts) {
            // The visible group is the second one added, yet its level is 0: a group kept out of
            // the outline takes up no level.
            EXPECT_EQ(e.level, 0);
            ++entries;
        }
    // Chamber 1 has its heading on both pages but only one entry, so a repeated heading does not
    // count as a new start.
    EXPECT_EQ(entries, 2);
}

} // namespace
