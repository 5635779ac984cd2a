#include "app/qtuiservices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

namespace app
{

namespace
{

struct ButtonMap {
    MsgButton ours;
    QMessageBox::StandardButton qt;
    const char *key;
};

constexpr ButtonMap kButtons[] = {
    {Ok, QMessageBox::Ok, "OK"},
    {Cancel, QMessageBox::Cancel, "Cancel"},
    {Yes, QMessageBox::Yes, "Yes"},
    {No, QMessageBox::No, "No"},
    {Abort, QMessageBox::Abort, "Abort"},
    {Retry, QMessageBox::Retry, "Retry"},
    {Ignore, QMessageBox::Ignore, "Ignore"},
};

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

MsgButton QtUiServices::messageBox(const QString &caption, const QString &text, MsgIcon icon,
                                   MsgButtons buttons, MsgButton defaultButton)
{
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto &b : kButtons)
        if (buttons & b.ours) box.addButton(b.qt)->setText(messageText(QString::fromLatin1(b.key)));
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok)->setText(messageText(QStringLiteral("OK")));
    for (const auto &b : kButtons)
        if (b.ours == defaultButton) box.setDefaultButton(b.qt);
    const int chosen = box.exec();
    for (const auto &b : kButtons)
        if (b.qt == chosen) return b.ours;
    return NoButton;
}

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::pushCursor(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(QCursor(shape));
}

void QtUiServices::popCursor()
{
    QApplication::restoreOverrideCursor();
}

QString QtUiServices::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

void QtUiServices::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString QtUiServices::saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString QtUiServices::openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

bool QtUiServices::printDialog(QWidget *parent, QPrinter *printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtUiServices::openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtUiServices::startProgram(const QString &program, const QStringList &arguments)
{
    const QString found = QStandardPaths::findExecutable(program);
    return !found.isEmpty() && QProcess::startDetached(found, arguments);
}

} // namespace app
