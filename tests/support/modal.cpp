/*
 * Polls from a timer for the next modal window, because exec() holds up the test's own code until
 * that window closes. A test therefore has to register its action before the call that opens the
 * window.
 */
#include "modal.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

void onNextModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    // A modal window already open is not a match, so a dialog opened on top of it is awaited.
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, before, action, timeoutMs]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            // Stopped before the action runs: an event loop inside it would otherwise let the next
            // tick start it again.
            timer->stop();
            timer->deleteLater();
            // The window system may not have activated it yet; the checks need it active (focus, shortcuts).
            QApplication::setActiveWindow(modal);
            action(modal);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal window was shown within " << timeoutMs << " ms";
        }
    });
    timer->start();
}

void rejectNextModal(int timeoutMs)
{
    onNextModal(
        [](QWidget *w) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else
                w->close();
        },
        timeoutMs);
}
