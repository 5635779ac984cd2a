#include "app/application.h"
#include "app/qtuiservices.h"
#include "app/silentabort.h"
#include "modal.h"
#include "recordinguiservices.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using app::Application;

namespace
{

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
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Falhou."));
    EXPECT_EQ(ui.messages[0].icon, app::MsgIcon::Critical);
    EXPECT_EQ(ui.messages[0].buttons, app::Ok);
}

TEST_F(DispatchTest, AFailingHandlerFallsBackToTheStandardBox)
{
    Application::instance().setExceptionHandler(
        [](std::exception_ptr) { throw std::runtime_error("handler"); });
    Application::instance().run([] { throw 42; });
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("handler."));
}

TEST_F(DispatchTest, GuardedSlotKeepsExceptionsOutOfTheEventLoop)
{
    QPushButton button;
    int calls = 0;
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

} // namespace
