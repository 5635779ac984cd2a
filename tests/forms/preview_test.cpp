#include "forms/U_Preview.h"
#include "modal.h"
#include "recordinguiservices.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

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
    bool ran = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        ASSERT_EQ(p, &preview);
        QApplication::setActiveWindow(p);
        checks(p);
        ran = true;
        QTest::keyClick(p->NumEdit1, Qt::Key_Escape);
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
        p->ppViewer1->lastPage(); // finish the layout
        EXPECT_EQ(p->ppViewer1->pageCount(), 5);
        EXPECT_EQ(p->L_Status->text(), QStringLiteral("Página 5 de 5"));
        EXPECT_EQ(p->NumEdit1->Value(), 5) << "the page box follows the page";

        p->NumEdit1->setFocus();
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
        QTest::keyClick(p->NumEdit1, '9');
        QTest::keyClick(p->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 5) << "outside the report: the nearest page";
    });
}

TEST(Preview, KeyTableOfThePageBox)
{
    PagedReport r(4);
    withPreview(r.report, [](TF_Preview *p) {
        p->ppViewer1->setZoomPercentage(150); // a page taller than the window
        QApplication::processEvents();
        QScrollBar *v = p->ppViewer1->verticalScrollBar();
        ASSERT_GT(v->maximum(), 0);
        TNumEdit *box = p->NumEdit1;
        box->setFocus();

        QTest::keyClick(box, Qt::Key_PageDown);
        EXPECT_EQ(v->value(), 10 * v->singleStep());
        QTest::keyClick(box, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(box, Qt::Key_PageDown); // at the bottom of page 1
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(box, Qt::Key_PageUp); // at the top of page 2
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(v->value(), v->maximum());
        QTest::keyClick(box, Qt::Key_Home);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(v->value(), v->singleStep());
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 4);
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(p->ppViewer1->absolutePageNo(), 1) << "Ctrl+Shift+End is End";
        EXPECT_EQ(v->value(), v->maximum());
        QScrollBar *h = p->ppViewer1->horizontalScrollBar();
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
    ui.printDialogAnswer = false;
    PagedReport r(2);
    withPreview(r.report, [&](TF_Preview *p) {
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
        Q_EMIT p->AdrockComboBox1->activated(1);
        EXPECT_EQ(p->ppViewer1->zoomSetting(), rw::Viewer::ZoomSetting::WholePage);
        EXPECT_TRUE(p->NumEdit1->hasFocus()) << "choosing a zoom puts the focus in the page box";
        const QSize room = p->ppViewer1->viewport()->size();
        EXPECT_LE(p->ppViewer1->widget()->width(), room.width() + 1);
        EXPECT_LE(p->ppViewer1->widget()->height(), room.height() + 1);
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
    auto r = std::make_unique<PagedReport>(3000);
    TF_Preview preview;
    bool wasGenerating = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        p->ppViewer1->printToDevices();
        wasGenerating = p->ppViewer1->generating();
        p->close();
    });
    preview.Execute(&r->report);
    EXPECT_TRUE(wasGenerating) << "a long report was still being laid out when the window closed";
    EXPECT_FALSE(preview.ppViewer1->generating());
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
    again.ppViewer1->setReport(&other->report);
    again.ppViewer1->printToDevices();
    other.reset();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(again.ppViewer1->generating());
    EXPECT_EQ(again.ppViewer1->pageCount(), 0);
}

} // namespace
