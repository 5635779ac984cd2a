#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QWidget;
class QPrinter;

namespace app
{

enum class MsgIcon { None, Information, Warning, Critical, Question };

enum MsgButton : int {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
};
using MsgButtons = int;

// Everything a window asks of the user's desktop goes through here, so that tests can record and answer it.
class UiServices
{
public:
    virtual ~UiServices() = default;

    // Returns the button chosen; NoButton when the box was closed without one.
    virtual MsgButton messageBox(const QString &caption, const QString &text, MsgIcon icon,
                                 MsgButtons buttons, MsgButton defaultButton = NoButton) = 0;
    virtual void beep() = 0;
    virtual void pushCursor(Qt::CursorShape shape) = 0;
    virtual void popCursor() = 0;
    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString &text) = 0;
    // An empty text when the user cancels.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                                 const QString &filter) = 0;
    // Shows the print dialog for the printer; false when the user cancels.
    virtual bool printDialog(QWidget *parent, QPrinter *printer) = 0;
    // Opens a file with the desktop's program for its type; false when there is none or it did not start.
    virtual bool openWithDesktop(const QString &path) = 0;
    // Starts a program found on the PATH, detached from this one; false when it is not there or did not
    // start.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
};

// Texts of the standard message boxes by key: the captions "Warning", "Error", "Information", "Confirm" and
// the buttons "OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore". A provider (the translations of the
// active window) may answer them; an empty answer keeps the default.
using MessageTextProvider = std::function<QString(const QString &key)>;
void setMessageTextProvider(MessageTextProvider provider);
QString messageText(const QString &key);
// A standard message box: its caption follows the icon.
MsgButton messageDlg(const QString &text, MsgIcon icon, MsgButtons buttons,
                     MsgButton defaultButton = NoButton);

// The services in force: the Qt ones unless a test installed others.
UiServices &ui();
// nullptr restores the Qt services. The caller keeps ownership.
void setUiServices(UiServices *services);

// Shows a cursor for the lifetime of the object, restored on every path.
class CursorGuard
{
public:
    explicit CursorGuard(Qt::CursorShape shape = Qt::WaitCursor) { ui().pushCursor(shape); }
    ~CursorGuard() { ui().popCursor(); }
    CursorGuard(const CursorGuard &) = delete;
    CursorGuard &operator=(const CursorGuard &) = delete;
};

} // namespace app
