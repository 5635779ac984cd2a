/*
 * Tests how the application object deals with exceptions, and how the Qt implementation of the
 * user interface services behaves with real dialogs and the clipboard. The dispatch tests run
 * throwing code through Application::run or a guarded slot, then read what the recording services
 * noted instead of showing it. The dialog tests block in a modal call, so the code that inspects
 * and closes the dialog is queued with onNextModal beforehand. The last test, for POSIX systems,
 * compares the process's file locks before and after dialogs list a database's folder.
 */
#include "app/application.h"
#include "app/qtuiservices.h"
#include "app/silentabort.h"
#include "modal.h"
#include "recordinguiservices.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <stdexcept>

using app::Application;

namespace
{

// The exception handler belongs to the one Application instance, so it is cleared after each test.
// A handler left behind would still refer to local variables of a finished test.
class DispatchTest : public ::testing::Test
{
protected:
    void TearDown() override { Application::instance().setExceptionHandler({}); }
    RecordingUiServices ui;
};

TEST_F(DispatchTest, SilentAbortIsDropped)
{
    bool handled = false;
    Application::instance().setExceptionHandler([&](std::exception_ptr) { handled = true; });
    // Neither the handler nor a message box may see this exception: a silent abort ends the action
    // without telling anyone.
    Application::instance().run([] { app::silentAbort(); });
    EXPECT_FALSE(handled);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DispatchTest, OtherErrorsGoToTheInstalledHandler)
{
    QString seen;
    Application::instance().setExceptionHandler(
        [&](std::exception_ptr e) { seen = app::exceptionMessage(e); });
    Application::instance().run([] { throw std::runtime_error("ORA-00942: table or view does not exist"); });
    EXPECT_EQ(seen, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DispatchTest, WithoutHandlerAStandardErrorBoxShows)
{
    Application::instance().run([] { throw std::runtime_error("Falhou"); });
    ASSERT_EQ(ui.messages.size(), 1u);
    // The box shows the message with a full stop added: "Falhou" becomes "Falhou.".
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Falhou."));
    EXPECT_EQ(ui.messages[0].icon, app::MsgIcon::Critical);
    EXPECT_EQ(ui.messages[0].buttons, app::Ok);
}

TEST_F(DispatchTest, AFailingHandlerFallsBackToTheStandardBox)
{
    Application::instance().setExceptionHandler(
        [](std::exception_ptr) { throw std::runtime_error("handler"); });
    // The thrown int is not a std::exception. The handler then throws as well, and the single box
    // reports the handler's error, not the original one.
    Application::instance().run([] { throw 42; });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("handler."));
}

TEST_F(DispatchTest, GuardedSlotKeepsExceptionsOutOfTheEventLoop)
{
    QPushButton button;
    int calls = 0;
    // Qt does not support exceptions that leave a slot, so guarded() has to stop them inside. The
    // second click shows that the connection still works after the first failure.
    QObject::connect(&button, &QPushButton::clicked, &button, app::guarded([&] {
        ++calls;
        throw std::runtime_error("no clique");
    }));
    button.click();
    button.click();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(DispatchTest, CursorGuardRestoresOnEveryPath)
{
    Application::instance().run([] {
        // The guard is destroyed while the exception unwinds the lambda. One push and an empty
        // cursor stack afterwards prove that the cursor was set and taken back.
        app::CursorGuard wait;
        throw std::runtime_error("x");
    });
    EXPECT_TRUE(ui.cursors.empty());
    EXPECT_EQ(ui.cursorPushes, 1);
}

TEST(QtUiServicesTest, MessageBoxReturnsTheButtonChosen)
{
    app::QtUiServices qt;
    app::UiServices &services = qt;
    // Must be queued before messageBox(), which returns only when the box is closed. Clicking No
    // closes it and gives the result checked below.
    onNextModal([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Atenção"));
        EXPECT_EQ(box->text(), QStringLiteral("Confirma?"));
        EXPECT_EQ(box->buttons().size(), 2);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(services.messageBox(QStringLiteral("Atenção"), QStringLiteral("Confirma?"),
                                  app::MsgIcon::Question, app::Yes | app::No),
              app::No);
}

TEST(QtUiServicesTest, ClipboardRoundTrip)
{
    app::QtUiServices services;
    services.setClipboardText(QStringLiteral("texto copiado"));
    EXPECT_EQ(services.clipboardText(), QStringLiteral("texto copiado"));
}

#ifndef _WIN32
// POSIX only: there a close of any descriptor of a file drops the process's locks on it (Windows' locks
// belong to their handle).

// The POSIX locks this process holds on the given files, as the kernel lists them.
int locksHeldOn(const QStringList &files)
{
    QStringList inodes;
    for (const QString &f : files) {
        struct stat st {
        };
        // A file that cannot be examined adds no inode, so it simply contributes no locks to the
        // count.
        if (::stat(QFile::encodeName(f).constData(), &st) == 0) inodes << QString::number(st.st_ino);
    }
    QFile locks(QStringLiteral("/proc/locks"));
    // Without a readable lock table the result is -1, which the caller's check for more than zero
    // turns into a failure.
    if (!locks.open(QIODevice::ReadOnly)) return -1;
    int count = 0;
    const QString pid = QString::number(::getpid());
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // Splitting the sample line below on spaces puts the process id in f[4] and "08:01:5678"
        // in f[5], whose third part, "5678", is the inode. A line for a waiting lock has an extra
        // "->" column, so its process id is not in f[4] and it is not counted.
        const QStringList f = QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        if (f.size() >= 6 && f[4] == pid && inodes.contains(f[5].section(QLatin1Char(':'), 2))) ++count;
    }
    return count;
}

// Asks a folder model for every file's icon and type, as its views do when they show the folder.
void showEveryFile(QFileSystemModel *model, const QString &folder)
{
    const QModelIndex parent = model->index(folder);
    // The model reads a folder in the background, so its rows arrive later. Three are expected at
    // least: the database, its -wal file and its -shm file. A failed assertion leaves this
    // function but not its caller.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(parent) >= 3; })) << folder.toStdString();
    QCoreApplication::processEvents();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        // The answers are thrown away; asking is the point, since working out an icon or type is
        // what could make the model open the file.
        model->data(model->index(r, 0, parent), Qt::DecorationRole);
        model->type(model->index(r, 0, parent));
    }
}

// A file dialog or the print dialog listing the database's folder must not open the database: closing any
// descriptor of it drops every lock SQLite holds on it, and another process would then remove its live log.
TEST(QtUiServicesTest, ListingTheDatabasesFolderKeepsItsLocks)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("d.db"));
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &handle), SQLITE_OK);
    const auto run = [&](const char *sql) {
        ASSERT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, nullptr), 0);
    };
    // WAL mode brings the -wal and -shm files into being, which the folder listing and the lock
    // count both rely on.
    run("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    run("BEGIN; SELECT count(*) FROM t"); // a reader holds its locks until the transaction ends
    const QStringList files = {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm")};
    // The baseline is taken while the read transaction is open. It must be above zero, or the
    // later comparisons would hold even with nothing to lose.
    const int held = locksHeldOn(files);
    ASSERT_GT(held, 0);

    app::QtUiServices qt;
    app::UiServices &services = qt;
    onNextModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        showEveryFile(dialog->findChild<QFileSystemModel *>(), dir.path());
        dialog->reject();
    });
    // Blocks until the queued code above rejects the dialog. The file name it returns does not
    // matter here.
    services.saveFileName(nullptr, QStringLiteral("Salvar"), dir.filePath(QStringLiteral("r.xlsx")), {});
    EXPECT_EQ(locksHeldOn(files), held) << "the save dialog";

    // The print dialog completes its output file from the home folder, and browses with a file dialog.
    const QByteArray home = qgetenv("HOME");
    // Points the home folder at the database's folder so that the print dialog lists it too. The
    // old value is put back once the dialog has closed.
    qputenv("HOME", QFile::encodeName(dir.path()));
    QPrinter printer;
    printer.setOutputFileName(dir.filePath(QStringLiteral("r.pdf")));
    onNextModal([&](QWidget *w) {
        ASSERT_NE(qobject_cast<QPrintDialog *>(w), nullptr);
        for (QFileSystemModel *model : w->findChildren<QFileSystemModel *>())
            showEveryFile(model, dir.path());
        // Queued from inside the first modal handler, before the click below, because that click
        // opens the file browser and blocks until it is closed. The print dialog itself is
        // rejected afterwards.
        onNextModal([&](QWidget *browser) {
            auto *dialog = qobject_cast<QFileDialog *>(browser);
            ASSERT_NE(dialog, nullptr);
            showEveryFile(dialog->findChild<QFileSystemModel *>(), dir.path());
            dialog->reject();
        });
        w->findChild<QAbstractButton *>(QStringLiteral("fileBrowser"))->click();
        qobject_cast<QDialog *>(w)->reject();
    });
    services.printDialog(nullptr, &printer);
    qputenv("HOME", home);
    EXPECT_EQ(locksHeldOn(files), held) << "the print dialog";
    run("COMMIT");
    sqlite3_close(handle);
}
#endif

} // namespace
