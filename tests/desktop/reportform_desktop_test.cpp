// The report form and its dialogs on a real X server with a window manager, in each of the session's
// languages: wholly on the screen with their frames, dialogs over the form, no caption cut.

#include "../report/reportfixture.h"
#include "app/qtuiservices.h"
#include "data/U_Datamodule_Library.h"
#include "forms/C_Form5.h"
#include "forms/DateEdit.h"
#include "forms/U_RelatorioExportar.h"
#include "lang/langcomponent.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "report/U_RPesagemConferenciaCarcaca_Tendencia.h"
#include "search/C_PesquisaGlobal5.h"
#include "windowframe.h"

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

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

// One language for the whole session. Every message box takes the session's captions whichever window is
// active: over the trend's range dialog (a window with no message texts of its own: its 31/02 warning was
// titled "Warning" in Spanish) and with no translated window shown (the export's question after its dialog
// closed had "Yes"/"No"). Qt's file dialog lists a folder's kind and the files' dates in the session's
// language too, not the process's ("Folder", "17 Dec").
TEST_F(ReportFormDesktop, MessageBoxesAndQtsDialogsSpeakTheSessionsLanguage)
{
    QTemporaryDir config, listed;
    qputenv("KORVA_CONFIG_DIR", QFile::encodeName(config.path()));
    database_.reset(); // the data module's Database1 takes the connection over, as at DBSync
    DataModule_Library = new TDataModule_Library();
    DataModule_Library->Database1->attach(kHandle);
    const auto release = qScopeGuard([] {
        delete DataModule_Library;
        DataModule_Library = nullptr;
    });
    ASSERT_TRUE(QDir(listed.path()).mkdir(QStringLiteral("pasta")));
    const struct {
        int language;
        const char *warning, *yes, *no, *folder, *type;
        QLocale locale;
    } cases[] = {
        {2, "Advertencia", "&Sí", "&No", "Carpeta", "Tipo", QLocale(QStringLiteral("es"))},
        {1, "Warning", "&Yes", "&No", "Pasta", "Tipo", QLocale(QStringLiteral("pt_BR"))},
        {3, "Warning", "&Yes", "&No", "Folder", "Type", QLocale(QLocale::English, QLocale::UnitedStates)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        DataModule_Library->siLangDispatcher_Main->setActiveLanguage(c.language);
        std::unique_ptr<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        {
            TF_TendenciaPeriodo range(day(), form.get());
            range.edtInicio->setDate(day().addDays(1)); // after the end: refused with a warning
            range.show();
            range.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&range));
            ui_.messages.clear();
            range.B_OK->click();
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(ui_.messages[0].caption, QString::fromUtf8(c.warning));
        }
        form.reset(); // no translated window left
        EXPECT_EQ(app::messageText(QStringLiteral("Yes")), QString::fromUtf8(c.yes));
        EXPECT_EQ(app::messageText(QStringLiteral("No")), QString::fromUtf8(c.no));

        app::QtUiServices qt;
        bool listedFolder = false;
        onNextModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(dialog, nullptr);
            auto *files = dialog->findChild<QFileSystemModel *>();
            const QModelIndex parent = files->index(listed.path());
            ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(parent) >= 1; }));
            const QModelIndex folder = files->index(listed.filePath(QStringLiteral("pasta")));
            QAbstractProxyModel *shown = dialog->proxyModel(); // what the dialog's views show
            ASSERT_NE(shown, nullptr);
            const auto cell = [&](int column) {
                return shown->mapFromSource(folder.siblingAtColumn(column)).data().toString();
            };
            EXPECT_EQ(shown->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8(c.type));
            EXPECT_EQ(cell(2), QString::fromUtf8(c.folder));
            EXPECT_EQ(cell(3), c.locale.toString(files->lastModified(folder), QLocale::ShortFormat));
            listedFolder = true;
            dialog->reject();
        });
        qt.saveFileName(nullptr, QStringLiteral("Salvar"), listed.filePath(QStringLiteral("r.xlsx")), {});
        EXPECT_TRUE(listedFolder);
    }
}

} // namespace
