#include "app/qtuiservices.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>

namespace app
{

namespace
{

struct ButtonMap {
    MsgButton ours;
    QMessageBox::StandardButton qt;
};

constexpr ButtonMap kButtons[] = {
    {Ok, QMessageBox::Ok},         {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes},
    {No, QMessageBox::No},         {Abort, QMessageBox::Abort},   {Retry, QMessageBox::Retry},
    {Ignore, QMessageBox::Ignore},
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
        if (buttons & b.ours) box.addButton(b.qt);
    if (box.buttons().isEmpty()) box.addButton(QMessageBox::Ok);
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

} // namespace app
