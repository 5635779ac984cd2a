// The preview on a real X server with a window manager (Xvfb + openbox, tests/support/with-desktop.sh), on
// the screen sizes the plants have: what the offscreen platform cannot show (frames, minimising, activation).

#include "forms/U_Preview.h"
#include "modal.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

struct SmallReport {
    rw::Report report;
    rw::RowsDataSource rows;
    SmallReport()
    {
        for (int i = 0; i < 40; ++i)
            rows.append({{QStringLiteral("NOME"), QStringLiteral("Linha %1").arg(i)}});
        report.setDataSource(&rows);
        report.header()->height = 20;
        report.detail()->height = 10;
        auto *n = report.detail()->add<rw::DBText>(QStringLiteral("nome"));
        n->dataField = QStringLiteral("NOME");
        n->box = QRectF(3, 0.5, 60, 4);
    }
};

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Runs checks on the modal preview while it is open.
void whileOpen(rw::Report &report, const std::function<void(TF_Preview *)> &checks)
{
    TF_Preview preview;
    bool ran = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        ASSERT_EQ(p, &preview);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p));
        checks(p);
        ran = true;
        p->close();
    });
    preview.Execute(&report);
    EXPECT_TRUE(ran);
}

// Never larger than the screen's available area; restored, wholly on it, its title bar included.
TEST(Desktop, ThePreviewFitsTheScreen)
{
    SmallReport r;
    whileOpen(r.report, [](TF_Preview *p) {
        const QRect available = p->screen()->availableGeometry();
        SCOPED_TRACE(text(available).toStdString());
        EXPECT_LE(p->minimumSizeHint().width(), available.width());
        EXPECT_LE(p->minimumWidth(), available.width());
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->isMaximized(); }));
        p->showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !p->isMaximized() && available.contains(p->frameGeometry());
        })) << text(p->frameGeometry()).toStdString();
    });
}

// A minimised modal preview takes its owner along, so that no form is left looking alive but dead; restoring
// the owner (the task bar, as the window manager does it) brings the preview back.
TEST(Desktop, AMinimisedModalPreviewGoesAndComesBackWithItsOwner)
{
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("owner"));
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    SmallReport r;
    TF_Preview preview(&owner);
    bool ran = false;
    onNextModal([&](QWidget *w) {
        auto *p = qobject_cast<TF_Preview *>(w);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
        p->showMinimized();
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->isMinimized() && owner.isMinimized(); }, 3000))
            << "the owner stays on the screen, taking no input";
        owner.showNormal(); // as a click on its task bar entry has the window manager do
        owner.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !owner.isMinimized(); }, 3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p->isMinimized() && p->isVisible(); }, 3000))
            << "the owner is back, its preview not";
        ran = true;
        p->close();
    });
    preview.Execute(&r.report);
    EXPECT_TRUE(ran);
}

} // namespace
