// The report form and its dialogs on a real X server with a window manager, in each of the session's
// languages: wholly on the screen with their frames, dialogs over the form, no caption cut.

#include "../report/reportfixture.h"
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

} // namespace
