/*
 * Declares the Qt widgets implementation of UiServices, which ui() returns while no other services
 * are installed.
 */
#pragma once

#include "app/uiservices.h"

namespace app
{

class QtUiServices : public UiServices
{
public:
    // Returns NoButton when the result matches no known button; an empty button set still gets an
    // OK button.
    MsgButton messageBox(const QString &caption, const QString &text, MsgIcon icon, MsgButtons buttons,
                         MsgButton defaultButton) override;
    void beep() override;
    void pushCursor(Qt::CursorShape shape) override;
    void popCursor() override;
    QString clipboardText() override;
    void setClipboardText(const QString &text) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                         const QString &filter) override;
    bool printDialog(QWidget *parent, QPrinter *printer) override;
    bool openWithDesktop(const QString &path) override;
    // Looks the program up first and returns false when it is not found; the started process runs
    // detached.
    bool startProgram(const QString &program, const QStringList &arguments) override;
};

} // namespace app
