// The report form and its dialogs on a real X server with a window manager, in each of the session's
// languages: wholly on the screen with their frames, dialogs over the form, no caption cut.

#include "../report/reportfixture.h"
#include "app/uiservices.h"
#include "forms/C_Form5.h"
#include "forms/U_RelatorioExportar.h"
#include "lang/langcomponent.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "report/U_RPesagemConferenciaCarcaca_Tendencia.h"
#include "search/C_PesquisaGlobal5.h"
#include "windowframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>

#include <memory>

namespace
{

class ReportFormDesktop : public ReportDbTest
{
protected:
    void SetUp() override
    {
        ReportDbTest::SetUp();
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    }
    void TearDown() override
    {
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
        ReportDbTest::TearDown();
    }
    RecordingUiServices ui_;
};

// Captions wider than their widget, as the window's font draws them.
QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window)) continue;
        QString caption;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            caption = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap())
            caption = l->text();
        if (caption.isEmpty() || w->sizeHint().width() <= w->width()) continue;
        cut << QStringLiteral("%1 \"%2\" (%3 < %4)")
                   .arg(w->objectName(), caption)
                   .arg(w->width())
                   .arg(w->sizeHint().width());
    }
    return cut;
}

// A dialog's centre over the middle of its owner (the toolkit centres it by a frame it may not know yet).
bool overTheMiddle(const QRect &dialog, const QRect &owner)
{
    const QRect middle =
        owner.adjusted(owner.width() / 4, owner.height() / 4, -owner.width() / 4, -owner.height() / 4);
    return middle.contains(dialog.center());
}

void expectOnScreen(QWidget *window, const QRect &available)
{
    const std::optional<QRect> outer = framedGeometry(window);
    ASSERT_TRUE(outer) << window->objectName().toStdString() << ": the window manager framed it not";
    EXPECT_TRUE(available.contains(*outer))
        << window->objectName().toStdString() << " " << rectText(*outer).toStdString() << " on "
        << rectText(available).toStdString();
    const QStringList cut = cutCaptions(window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(", ")).toStdString();
}

TEST_F(ReportFormDesktop, FormAndDialogsFitTheScreenInEachLanguage)
{
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(language);
        std::unique_ptr<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        form->siLang_F_Print_Form5->apply(language);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const QRect available = form->screen()->availableGeometry();
        expectOnScreen(form.get(), available);

        TF_TendenciaPeriodo range(day(), form.get());
        range.findChild<lang::LangComponent *>(QStringLiteral("siLang_F_TendenciaPeriodo"))->apply(language);
        range.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&range));
        expectOnScreen(&range, available);
        EXPECT_TRUE(overTheMiddle(range.geometry(), form->geometry()))
            << "the range dialog opens over its form: " << rectText(range.geometry()).toStdString()
            << " over " << rectText(form->geometry()).toStdString();
        range.close();

        OwnedForm<TF_RelatorioExportar> exportDialog(createForm<TF_RelatorioExportar>(form.get()));
        exportDialog->siLang_F_RelatorioExportar->apply(language);
        exportDialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(exportDialog.get()));
        expectOnScreen(exportDialog.get(), available);
        EXPECT_TRUE(overTheMiddle(exportDialog->geometry(), form->geometry()))
            << "the export dialog opens over its form: " << rectText(exportDialog->geometry()).toStdString()
            << " over " << rectText(form->geometry()).toStdString();
    }
}

// Every message box of a session speaks its language: over a dialog without texts of its own (the trend's
// range) and after a dialog closed with no translated window active (the export's question).
TEST_F(ReportFormDesktop, MessageBoxesSpeakTheSessionsLanguage)
{
    const struct {
        int language;
        const char *warning, *yes, *no;
    } cases[] = {
        {1, "Warning", "&Yes", "&No"}, {2, "Advertencia", "&Sí", "&No"}, {3, "Warning", "&Yes", "&No"}};
    // As the library's data module installs it.
    app::setMessageTextProvider(&lang::LangComponent::sessionMessageText);
    const auto uninstall = qScopeGuard([] { app::setMessageTextProvider({}); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        std::unique_ptr<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        form->siLang_F_Print_Form5->apply(c.language);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        TF_TendenciaPeriodo range(day(), form.get());
        range.findChild<lang::LangComponent *>(QStringLiteral("siLang_F_TendenciaPeriodo"))
            ->apply(c.language);
        range.show();
        range.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&range));
        ui_.messages.clear();
        app::messageDlg(QStringLiteral("31/02"), app::MsgIcon::Warning, app::Ok);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].caption, QString::fromUtf8(c.warning));
        range.close();
        form->hide(); // nothing translated shown or active: the export's question after its dialog closed
        EXPECT_EQ(app::messageText(QStringLiteral("Yes")), QString::fromUtf8(c.yes));
        EXPECT_EQ(app::messageText(QStringLiteral("No")), QString::fromUtf8(c.no));
    }
}

} // namespace
