/*
 * Runs the report preview window in its own modal loop and checks paging, zoom, shortcuts, the
 * outline and thumbnail panel, and the text search. Execute blocks until the window closes, so the
 * checks are queued beforehand and run from inside the loop. The reports are built from rows in
 * memory with fixed band heights, which makes the page of each row known in advance. Layout,
 * outline and thumbnails are produced in slices by the event loop, so tests either force the
 * layout to its end or wait for the result.
 */
#include "forms/U_Preview.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "reportwriter/pagemodel.h"
#include "reportwriter/report.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A report of `pages` pages: 17 lines a page on A4 landscape.
struct PagedReport {
    rw::Report report;
    rw::RowsDataSource rows;
    explicit PagedReport(int pages)
    {
        // Five pages give rows 0 to 84, which fill the last page exactly.
        for (int i = 0; i < pages * 17; ++i)
            rows.append({{QStringLiteral("N"), i}});
        report.setDataSource(&rows);
        report.header()->height = 20;
        report.footer()->height = 5;
        report.detail()->height = 10;
        auto *n = report.detail()->add<rw::DBText>(QStringLiteral("n"));
        n->dataField = QStringLiteral("N");
        n->box = QRectF(3, 0.5, 20, 4);
    }
};

// Runs the checks inside the preview's modal loop, then closes it with Escape.
void withPreview(rw::Report &report, const std::function<void(TF_Preview *)> &checks)
{
    TF_Preview preview;
    // Shows that the callback got to the end of the checks; if the modal loop never called it, the
    // test would otherwise pass without checking anything.
    bool ran = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        ASSERT_EQ(p, &preview);
        QApplication::setActiveWindow(p);
        checks(p);
        ran = true;
        QTest::keyClick(p->NumEdit1, Qt::Key_Escape);
        // A window still open here would keep Execute waiting for ever.
        if (p->isVisible()) p->close();
    });
    preview.Execute(&report);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(preview.isVisible()) << "Escape closes the preview";
}

TEST(Preview, ShowsTheFirstPageAndGoesToTypedPages)
{
    PagedReport r(5);
    withPreview(r.report, [](TF_Preview *p) {
        EXPECT_EQ(p->windowTitle(), QStringLiteral("Visualização"));
        EXPECT_TRUE(p->executed()) << "the page box took the focus and produced the pages";
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(p->AdrockComboBox1->currentIndex(), 0);
        // Pages are laid out on demand, so the page count is final only once the last page has
        // been reached.
        p->ppViewer1->lastPage(); // finish the layout
        EXPECT_EQ(p->ppViewer1->pageCount(), 5);
        EXPECT_EQ(p->L_Status->text(), QStringLiteral("Página 5 de 5"));
        EXPECT_EQ(p->NumEdit1->Value(), 5) << "the page box follows the page";

        p->NumEdit1->setFocus();
        // The typed digit has to replace the number in the box; without the selection, 3 would be
        // added to the 5 already there.
        p->NumEdit1->selectAll();
        QTest::keyClick(p->NumEdit1, '3');
        QTest::keyClick(p->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 3);

        p->NumEdit1->selectAll();
        QTest::keyClick(p->NumEdit1, '2');
        p->AdrockComboBox1->setFocus(); // leaving the box goes to the page too
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 2);

        p->NumEdit1->setFocus();
        p->NumEdit1->selectAll();
        // Page 9 of 5 is brought back to 5 rather than refused.
        QTest::keyClick(p->NumEdit1, '9');
        QTest::keyClick(p->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 5) << "outside the report: the nearest page";
    });
}

TEST(Preview, KeyTableOfThePageBox)
{
    PagedReport r(4);
    withPreview(r.report, [](TF_Preview *p) {
        // The scrolling keys need a vertical range, and the scroll bar gets it once the pending
        // events have been handled. Without a range the remaining checks would mean nothing, hence
        // the ASSERT.
        p->ppViewer1->setZoomPercentage(150); // a page taller than the window
        QApplication::processEvents();
        QScrollBar *v = p->ppViewer1->verticalScrollBar();
        ASSERT_GT(v->maximum(), 0);
        TNumEdit *box = p->NumEdit1;
        box->setFocus();

        // The page box keeps the focus and passes these keys on to the viewer. Page Down scrolls
        // by ten single steps and turns the page only when the view is already at the bottom.
        QTest::keyClick(box, Qt::Key_PageDown);
        EXPECT_EQ(v->value(), 10 * v->singleStep());
        QTest::keyClick(box, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(box, Qt::Key_PageDown); // at the bottom of page 1
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), 0);
        // Turning back lands at the bottom of the previous page, so reading upwards continues
        // without a gap.
        QTest::keyClick(box, Qt::Key_PageUp); // at the top of page 2
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(v->value(), v->maximum());
        QTest::keyClick(box, Qt::Key_Home);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(v->value(), v->singleStep());
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(v->value(), 0);
        // With Ctrl, End and Home go to the last and first page; without it they move within the
        // shown page.
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 4);
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1) << "Ctrl+Shift+End is End";
        EXPECT_EQ(v->value(), v->maximum());
        QScrollBar *h = p->ppViewer1->horizontalScrollBar();
        // Whether the page is wider than the view depends on the window's size, so the sideways
        // keys are checked only when there is something to scroll.
        if (h->maximum() > 0) {
            QTest::keyClick(box, Qt::Key_Right);
            EXPECT_EQ(h->value(), h->singleStep());
            QTest::keyClick(box, Qt::Key_Left);
            EXPECT_EQ(h->value(), 0);
        }
    });
}

TEST(Preview, ZoomItemsAndShortcuts)
{
    RecordingUiServices ui;
    // The print dialog is answered with a refusal; the test needs to know just that it was asked
    // for.
    ui.printDialogAnswer = false;
    PagedReport r(2);
    withPreview(r.report, [&](TF_Preview *p) {
        EXPECT_GE(p->AdrockComboBox1->width(), p->AdrockComboBox1->sizeHint().width())
            << "the zoom box shows its longest item whole";
        // The order matters: the positions of the items are used below as zoom choices, 1 for the
        // whole page and 3 to 8 for the percentages.
        const QStringList items{QStringLiteral("Largura da Página"),
                                QStringLiteral("Página Inteira"),
                                QStringLiteral("Tamanho Normal"),
                                QStringLiteral("10%"),
                                QStringLiteral("25%"),
                                QStringLiteral("50%"),
                                QStringLiteral("75%"),
                                QStringLiteral("100%"),
                                QStringLiteral("150%")};
        QStringList shown;
        for (int i = 0; i < p->AdrockComboBox1->count(); ++i)
            shown << p->AdrockComboBox1->itemText(i);
        EXPECT_EQ(shown, items);

        QTest::keyClick(p->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(p->AdrockComboBox1->hasFocus());
        p->AdrockComboBox1->setCurrentIndex(1);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the test sends
        // the signal itself.
        Q_EMIT p->AdrockComboBox1->activated(1);
        EXPECT_EQ(p->ppViewer1->zoomSetting(), rw::Viewer::ZoomSetting::WholePage);
        EXPECT_TRUE(p->NumEdit1->hasFocus()) << "choosing a zoom puts the focus in the page box";
        const QSize room = p->ppViewer1->viewport()->size();
        // One pixel is allowed for rounding the scaled page size.
        EXPECT_LE(p->ppViewer1->widget()->width(), room.width() + 1);
        EXPECT_LE(p->ppViewer1->widget()->height(), room.height() + 1);
        // The expected zoom is read from the item's own text: "75%" without its last character is
        // 75.
        for (int i = 3; i < 9; ++i) {
            p->AdrockComboBox1->setCurrentIndex(i);
            Q_EMIT p->AdrockComboBox1->activated(i);
            EXPECT_EQ(p->ppViewer1->zoomPercentage(), items[i].chopped(1).toInt());
        }
        p->AdrockComboBox1->setFocus();
        EXPECT_TRUE(p->AdrockComboBox1->hasFocus());
        QTest::keyClick(p->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(p->NumEdit1->hasFocus());
        QTest::keyClick(p->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(ui.printDialogs, 1) << "Ctrl+P prints through the print dialog";
    });
}

} // namespace

namespace
{

// Closing the preview stops the layout in slices: afterwards the rows stay put and the report can be freed.
TEST(Preview, NothingIsLaidOutAfterTheWindowCloses)
{
    // 3000 pages are 51000 rows, enough for the layout to be still under way when the window
    // closes.
    auto r = std::make_unique<PagedReport>(3000);
    TF_Preview preview;
    bool wasGenerating = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        p->ppViewer1->printToDevices();
        // Read before close(), because closing ends the generation.
        wasGenerating = p->ppViewer1->generating();
        p->close();
    });
    preview.Execute(&r->report);
    EXPECT_TRUE(wasGenerating) << "a long report was still being laid out when the window closed";
    EXPECT_FALSE(preview.ppViewer1->generating());
    // Page count and data row are noted after closing, then events run for 100 ms. A slice still
    // queued would lay out more pages or move the row in that time.
    const int pages = preview.ppViewer1->pageCount();
    const int row = r->rows.current();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100)
        QCoreApplication::processEvents();
    EXPECT_EQ(preview.ppViewer1->pageCount(), pages);
    EXPECT_EQ(r->rows.current(), row) << "the caller's row does not move";

    // A report freed while its preview still exists: the viewer lets go of it.
    TF_Preview again;
    auto other = std::make_unique<PagedReport>(3000);
    // The viewer gets this report directly, without Execute, so no closing window stops the layout
    // before the report is freed.
    again.ppViewer1->setReport(&other->report);
    again.ppViewer1->printToDevices();
    // Freed in the middle of the layout. The events that follow would reach a dead report if the
    // viewer still held it; instead it stops generating and shows no pages.
    other.reset();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(again.ppViewer1->generating());
    EXPECT_EQ(again.ppViewer1->pageCount(), 0);
}

} // namespace

namespace
{

// Three chambers over four pages (17 lines a page): A on pages 1-2, B on 2-3, C from the last line of page 3.
struct GroupedReport {
    rw::Report report;
    rw::RowsDataSource rows;
    GroupedReport()
    {
        for (int i = 0; i < 60; ++i) {
            const QString chamber = i < 20   ? QStringLiteral("A")
                                    : i < 50 ? QStringLiteral("B")
                                             : QStringLiteral("C");
            // Two names differ in case and accents but match the same search. Row 3 lies on page 1
            // and row 45 on page 3, leaving page 2 without a match.
            const QString name = i == 3    ? QStringLiteral("Lote Açaí 3")
                                 : i == 45 ? QStringLiteral("lote acai 45")
                                           : QStringLiteral("Linha %1").arg(i);
            rows.append({{QStringLiteral("CAMARA"), chamber}, {QStringLiteral("NOME"), name}});
        }
        report.setDataSource(&rows);
        report.header()->height = 20;
        report.footer()->height = 5;
        report.detail()->height = 10;
        auto *n = report.detail()->add<rw::DBText>(QStringLiteral("nome"));
        n->dataField = QStringLiteral("NOME");
        n->box = QRectF(3, 0.5, 60, 4);
        rw::Group *g = report.addGroup(QStringLiteral("CAMARA"), 0);
        // The caption is read from the current row when it is asked for. The lambda keeps this, so
        // the object must not be copied or moved.
        g->outlineCaption = [this] {
            return QStringLiteral("Câmara ") + rows.value(QStringLiteral("CAMARA")).toString();
        };
    }
};

// The outline has a node per chamber with the pages it lies on; a click on a node or a thumbnail moves the
// viewer; hiding the panel changes nothing printed.
TEST(PreviewAids, OutlineAndThumbnails)
{
    GroupedReport r;
    const rw::Document &whole = r.report.generate();
    ASSERT_EQ(whole.pages.size(), 4u);
    const std::vector<rw::OutlineNode> outline = rw::outlineOf(whole);
    ASSERT_EQ(outline.size(), 3u);
    // Outline pages count from 0, while absolutePageNo counts from 1: {2, 3} stands for pages 3
    // and 4.
    const struct {
        const char *caption;
        std::vector<int> pages;
    } expected[] = {{"Câmara A", {0, 1}}, {"Câmara B", {1, 2}}, {"Câmara C", {2, 3}}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outline[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(outline[i].pages, expected[i].pages) << expected[i].caption;
    }

    withPreview(r.report, [](TF_Preview *p) {
        // Forces the whole layout, then waits with the event loop running, since the panel fills
        // only while events are handled.
        p->ppViewer1->finishGeneration();
        // The outline follows the pages a moment later; thumbnails render in slices.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return p->Outline->topLevelItemCount() == 3 && p->Thumbnails->count() == 4; }));
        // The items are used without a null check below, so a missing node has to end the checks
        // here.
        ASSERT_EQ(p->Outline->topLevelItemCount(), 3);
        EXPECT_EQ(p->Outline->topLevelItem(1)->text(0), QStringLiteral("Câmara B"));
        EXPECT_EQ(p->Outline->topLevelItem(1)->childCount(), 2);
        // A chamber's node leads to its first page, and its children stand for its pages in order:
        // C goes to page 3, its second child to page 4.
        Q_EMIT p->Outline->itemClicked(p->Outline->topLevelItem(2), 0);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 3);
        Q_EMIT p->Outline->itemClicked(p->Outline->topLevelItem(2)->child(1), 0);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 4);
        ASSERT_EQ(p->Thumbnails->count(), 4);
        // The signal is sent by hand, so the test does not depend on where the thumbnail is drawn.
        Q_EMIT p->Thumbnails->itemClicked(p->Thumbnails->item(1));
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(p->Thumbnails->currentRow(), 1) << "the current page is marked";
        p->B_Painel->setChecked(false);
        EXPECT_FALSE(p->SidePanel->isVisible());
    });
    EXPECT_EQ(r.report.generate().dump(), whole.dump()) << "the panel changes nothing on paper";
}

// A chamber's long name shows whole: the panel widens for it (up to a third of the window), and its tip has
// it.
TEST(PreviewAids, TheOutlineShowsALongChamberNameWhole)
{
    GroupedReport r;
    // arg replaces both %1 marks, giving for A "Câmara A - CÂMARA DE RESFRIAMENTO A". The report r
    // outlives the preview, so the captured reference stays valid.
    r.report.groups()[0]->outlineCaption = [&r] {
        return QStringLiteral("Câmara %1 - CÂMARA DE RESFRIAMENTO %1")
            .arg(r.rows.value(QStringLiteral("CAMARA")).toString());
    };
    withPreview(r.report, [](TF_Preview *p) {
        p->ppViewer1->finishGeneration();
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->Outline->topLevelItemCount() == 3; }));
        QTreeWidgetItem *item = p->Outline->topLevelItem(0);
        EXPECT_EQ(item->toolTip(0), item->text(0));
        p->B_Painel->setChecked(true); // hidden at first on a small screen
        EXPECT_TRUE(p->SidePanel->isVisible());
        // Measures the text alone, without the indentation of the tree, so this is the least width
        // that can show it.
        const int needed = p->Outline->fontMetrics().horizontalAdvance(item->text(0));
        EXPECT_GE(p->Outline->viewport()->width(), needed) << "the entry is cut";
        // The panel may not grow past a third of the window, however long the name; the extra
        // pixel covers rounding.
        EXPECT_LE(p->SidePanel->width(), p->width() / 3 + 1);
    });
}

// Search: case and accents do not matter, matches are highlighted on the shown page, F3 and Shift+F3 move
// across pages and wrap.
TEST(PreviewAids, SearchAcrossPages)
{
    GroupedReport r;
    withPreview(r.report, [](TF_Preview *p) {
        // Starting on page 2 tells a search from the shown page apart from one from the start: the
        // former finds page 3 first, the latter page 1.
        p->ppViewer1->gotoPage(2);
        // Sent to the window rather than to a control, because the shortcut belongs to the whole
        // preview.
        QTest::keyClick(p, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(p->E_Localizar->hasFocus());
        QTest::keyClicks(p->E_Localizar, QStringLiteral("LOTE ACAI"));
        QTest::keyClick(p->E_Localizar, Qt::Key_Return);
        EXPECT_EQ(p->matchCount(), 2);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 3) << "the first match from the shown page on";
        // The position counts the matches of the whole report, so the first one found from page 2
        // is already number 2.
        EXPECT_EQ(p->L_Localizar->text(), QStringLiteral("2 de 2"));
        // Highlights cover the shown page only: two matches in all, but one on page 3.
        EXPECT_EQ(p->ppViewer1->highlights().size(), 1u);
        QTest::keyClick(p, Qt::Key_F3);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1) << "wraps to the first";
        EXPECT_EQ(p->L_Localizar->text(), QStringLiteral("1 de 2"));
        // Going back from the first match wraps to the last.
        QTest::keyClick(p, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 3);
        p->ppViewer1->gotoPage(2);
        EXPECT_TRUE(p->ppViewer1->highlights().empty()) << "no match on page 2";
        p->findText(QStringLiteral("não há"));
        EXPECT_EQ(p->L_Localizar->text(), QStringLiteral("Texto não encontrado"));
        EXPECT_EQ(p->matchCount(), 0);
    });
}

// The current match is marked apart from the others of its page and scrolled into view, at any zoom.
TEST(PreviewAids, TheCurrentMatchIsMarkedAndInView)
{
    GroupedReport r;
    withPreview(r.report, [](TF_Preview *p) {
        p->ppViewer1->finishGeneration();
        // At 400% the page is much larger than the window, so a match is visible only if the
        // viewer scrolled to it.
        p->ppViewer1->setZoomPercentage(400);
        p->E_Localizar->setText(QStringLiteral("Linha 1"));
        QTest::keyClick(p->E_Localizar, Qt::Key_Return);
        // Rows 1 and 10 to 19 give 11 matches: eight on page 1, up to row 16, and three on page 2.
        ASSERT_GT(p->matchCount(), 3); // Linha 1, 10 ... 19 on pages 1 and 2
        const auto inView = [&] {
            rw::Viewer *v = p->ppViewer1;
            const std::vector<QRectF> &boxes = v->highlights();
            // Fails without a current match, and also when it is alone on its page, since there
            // would be no others to tell it from.
            if (v->currentHighlight() < 0 || boxes.size() < 2) return false;
            // The highlight is in page units; canvasRect turns it into pixels of the zoomed
            // canvas, the same system as the scroll bar values. The centre decides, so a box cut
            // at its edge still counts as in view.
            const QRectF box = v->canvasRect(boxes[v->currentHighlight()]);
            const QRect visible(v->horizontalScrollBar()->value(), v->verticalScrollBar()->value(),
                                v->viewport()->width(), v->viewport()->height());
            return visible.contains(box.center().toPoint());
        };
        // Checks the first match and the five after it, all among the eight on page 1, so each F3
        // has to scroll within the page instead of turning it.
        for (int step = 0; step < 6; ++step) {
            SCOPED_TRACE(step);
            EXPECT_TRUE(inView()) << p->L_Localizar->text().toStdString();
            QTest::keyClick(p, Qt::Key_F3);
        }
    });
}

} // namespace
