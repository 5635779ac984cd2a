// The preview on a real X server with a window manager (Xvfb + openbox, tests/support/with-desktop.sh), on
// the screen sizes the plants have: what the offscreen platform cannot show (frames, minimising, activation).

#include "app/application.h"
#include "app/qtuiservices.h"
#include "forms/C_Form5.h"
#include "forms/C_Print_Form5.h"
#include "forms/U_Preview.h"
#include "modal.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"
#include "search/C_PesquisaGlobal5.h"
#include "windowframe.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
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
        SCOPED_TRACE(rectText(available).toStdString());
        EXPECT_LE(p->minimumSizeHint().width(), available.width());
        EXPECT_LE(p->minimumWidth(), available.width());
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->isMaximized(); }));
        p->showNormal();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return !p->isMaximized() && available.contains(p->frameGeometry());
        })) << rectText(p->frameGeometry()).toStdString();
    });
    // Maximised and restored again by the window manager (a double click on the title bar): the frame, as
    // the server has it, stays on the screen, so that the title bar can still be taken.
    whileOpen(r.report, [](TF_Preview *p) {
        const QRect available = p->screen()->availableGeometry();
        SCOPED_TRACE(rectText(available).toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return maximisedOnServer(p); }));
        const std::optional<QMargins> frame = windowManagerFrame(p);
        ASSERT_TRUE(frame && frame->top() > 0) << "no title bar";
        doubleClickAt(QPoint(available.center().x(), p->geometry().top() - frame->top() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !maximisedOnServer(p); }, 3000)) << "not restored";
        std::optional<QRect> outer;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (outer = framedGeometry(p)) && available.contains(*outer); }, 3000))
            << (outer ? rectText(*outer).toStdString() : "not framed");
    });
}

// A modal preview minimised by the window manager (its minimise button) takes the form it blocks along, so
// that no form is left looking alive but dead; either brought back (the form's task bar entry or a click on
// it, the preview by Alt+Tab) brings both back. Both as the library opens it (owned by the application's
// hidden window, the form beside it) and owned by the form. Read from the server: the window manager does not
// always tell the toolkit.
TEST(Desktop, AMinimisedModalPreviewGoesAndComesBackWithTheForm)
{
    for (const bool ownedByTheForm : {false, true})
        for (const bool formFirst : {true, false}) {
            SCOPED_TRACE(ownedByTheForm ? "owned by the form" : "owned by the application's window");
            SCOPED_TRACE(formFirst ? "the form activated" : "the preview activated");
            QWidget form;
            form.setWindowTitle(QStringLiteral("form"));
            form.resize(400, 300);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            SmallReport r;
            TF_Preview preview(ownedByTheForm ? &form : app::Application::instance().ownerWindow());
            bool ran = false;
            onNextModal([&](QWidget *w) {
                auto *p = qobject_cast<TF_Preview *>(w);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(p));
                ASSERT_TRUE(framedGeometry(p)) << "the window manager framed no preview";
                windowManagerDoes("windowminimize", p);
                EXPECT_TRUE(QTest::qWaitFor([&] { return iconicOnServer(p); }, 3000))
                    << "the preview was not minimised";
                EXPECT_TRUE(QTest::qWaitFor([&] { return iconicOnServer(&form); }, 3000))
                    << "the form stays on the screen, taking no input";
                windowManagerDoes("windowactivate", formFirst ? &form : static_cast<QWidget *>(p));
                EXPECT_TRUE(QTest::qWaitFor([&] { return !iconicOnServer(&form); }, 3000))
                    << "the preview is back, its form not";
                EXPECT_TRUE(QTest::qWaitFor([&] { return !iconicOnServer(p) && p->isVisible(); }, 3000))
                    << "the form is back, its preview not";
                ran = true;
                p->close();
            });
            preview.Execute(&r.report);
            EXPECT_TRUE(ran);
        }
}

// On a small screen the page gets the window's width (the side panel starts hidden), and the panel button
// still shows it.
TEST(Desktop, OnASmallScreenThePageGetsTheWidth)
{
    SmallReport r;
    whileOpen(r.report, [](TF_Preview *p) {
        const QRect available = p->screen()->availableGeometry();
        SCOPED_TRACE(rectText(available).toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->isMaximized(); }));
        const bool small = available.width() < 1000;
        EXPECT_EQ(p->SidePanel->isVisible(), !small);
        if (small) {
            EXPECT_GE(p->ppViewer1->width(), available.width() - 40);
            p->B_Painel->click();
            EXPECT_TRUE(p->SidePanel->isVisible());
        }
    });
}

// The preview's shortcuts win over the search box's own (Ctrl+Z zooms instead of undoing the search text),
// typed on the keyboard of the server.
TEST(Desktop, ThePreviewsShortcutsWinInTheSearchBox)
{
    SmallReport r;
    whileOpen(r.report, [](TF_Preview *p) {
        p->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(p));
        p->E_Localizar->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->E_Localizar->hasFocus(); }));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("Linha")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return p->E_Localizar->text() == QLatin1String("Linha"); }));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+z")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return p->AdrockComboBox1->hasFocus(); }, 3000))
            << "Ctrl+Z did not go to the zoom";
        EXPECT_EQ(p->E_Localizar->text(), QStringLiteral("Linha"));
    });
}

// Forms open centred on the screen (a second one of a kind steps aside instead of covering the first);
// dialogs centred on their owner; every one wholly on the screen.
TEST(Desktop, FormsAndDialogsOpenWhereTheyShould)
{
    const auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 40; }; // the frame's share
    OwnedForm<TF_Print_Form5> first(createForm<TF_Print_Form5>());
    first->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    const std::optional<QRect> firstOuter = framedGeometry(first.get());
    ASSERT_TRUE(firstOuter) << "the window manager framed no form";
    const QRect available = first->screen()->availableGeometry();
    EXPECT_TRUE(near(firstOuter->center(), available.center()))
        << rectText(*firstOuter).toStdString() << " on " << rectText(available).toStdString();
    OwnedForm<TF_Print_Form5> second(createForm<TF_Print_Form5>());
    second->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second.get()));
    const std::optional<QRect> secondOuter = framedGeometry(second.get());
    ASSERT_TRUE(secondOuter) << "the window manager framed no second form";
    EXPECT_NE(second->pos(), first->pos()) << "the second form covers the first exactly";
    EXPECT_TRUE(available.contains(*secondOuter)) << rectText(*secondOuter).toStdString();

    QWidget owner;
    owner.resize(300, 200);
    owner.move(available.topLeft() + QPoint(20, 40));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The window manager has framed it (as it has long done when a user opens a dialog from it).
    EXPECT_TRUE(framedGeometry(&owner));
    OwnedForm<TF_Single_Form5> dialog(createForm<TF_Single_Form5>(&owner));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Its own area (the frame the window manager adds may come a moment later).
    EXPECT_TRUE(available.contains(dialog->geometry())) << rectText(dialog->geometry()).toStdString();
    QRect centred(QPoint(), dialog->size());
    centred.moveCenter(owner.geometry().center());
    if (available.contains(centred.adjusted(-10, -40, 10, 10))) {
        EXPECT_TRUE(near(dialog->geometry().center(), owner.geometry().center()))
            << rectText(dialog->geometry()).toStdString() << " over "
            << rectText(owner.geometry()).toStdString();
    }
}

// The chamber search opens centred on the form it is opened from (its owner is the program's window, at
// the top left), wholly on the screen with its frame, wherever the form is (in the middle, at the bottom
// right).
TEST(Desktop, TheSearchDialogOpensOnItsForm)
{
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    QWidget program;
    program.resize(200, 100);
    program.move(available.topLeft() + QPoint(10, 30));
    program.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program));
    TF_PesquisaGlobal5 search(&program);
    for (const bool corner : {false, true}) {
        SCOPED_TRACE(corner ? "form at the bottom right" : "form in the middle");
        QWidget owner;
        owner.resize(std::min(700, available.width() - 40), std::min(500, available.height() - 60));
        QRect place(QPoint(), owner.size());
        if (corner)
            place.moveBottomRight(available.bottomRight() - QPoint(1, 5));
        else
            place.moveCenter(available.center());
        owner.move(place.topLeft());
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        ASSERT_TRUE(framedGeometry(&owner)) << "the window manager framed no form";
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        search.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
        const std::optional<QRect> outer = framedGeometry(&search);
        ASSERT_TRUE(outer) << "the window manager framed no search dialog";
        EXPECT_TRUE(available.contains(*outer))
            << rectText(*outer).toStdString() << " on " << rectText(available).toStdString();
        QRect centred(QPoint(), search.size());
        centred.moveCenter(owner.geometry().center());
        if (available.contains(centred.adjusted(-10, -40, 10, 10))) {
            EXPECT_LE((search.geometry().center() - owner.geometry().center()).manhattanLength(), 40)
                << rectText(search.geometry()).toStdString() << " over "
                << rectText(owner.geometry()).toStdString();
        }
        search.hide();
    }
}

// A message box is wide enough for the window manager to show its title whole.
TEST(Desktop, AMessageBoxShowsItsTitleWhole)
{
    const QString title = QStringLiteral(".:: Processo Concluído ::.");
    app::QtUiServices services;
    int width = 0, needed = 0;
    onNextModal([&](QWidget *w) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        QFont bold = w->font();
        bold.setBold(true);
        needed = QFontMetrics(bold).horizontalAdvance(title) + 100; // the title bar's buttons
        width = w->width();
        w->close();
    });
    services.messageBox(title, QStringLiteral("Exportação concluída!"), app::MsgIcon::Question,
                        app::Yes | app::No, app::NoButton);
    EXPECT_GE(width, needed);
}

} // namespace
