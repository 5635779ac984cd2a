#pragma once

#include "app/uiservices.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Records what windows ask of the desktop and answers from queues; installs itself for its lifetime.
class RecordingUiServices : public app::UiServices
{
public:
    struct Message {
        QString caption;
        QString text;
        app::MsgIcon icon;
        app::MsgButtons buttons;
    };

    RecordingUiServices();
    ~RecordingUiServices() override;

    // Answers for the next message boxes; without one, the first button offered is chosen.
    std::deque<app::MsgButton> answers;
    // Answers for the next file dialogs; without one, the dialog is cancelled.
    std::deque<QString> fileAnswers;
    bool printDialogAnswer = true;
    // Programs started ("desktop FILE" for the desktop's handler): the desktop opens a file when
    // desktopOpens, a program starts when it is in programsOnPath.
    QStringList started;
    bool desktopOpens = false;
    QStringList programsOnPath;
    int printDialogs = 0;

    std::vector<Message> messages;
    int beeps = 0;
    std::vector<Qt::CursorShape> cursors; // the cursor stack now
    int cursorPushes = 0;
    QString clipboard;
    QStringList fileDialogs; // captions

    app::MsgButton messageBox(const QString &caption, const QString &text, app::MsgIcon icon,
                              app::MsgButtons buttons, app::MsgButton defaultButton) override;
    void beep() override { ++beeps; }
    void pushCursor(Qt::CursorShape shape) override;
    void popCursor() override;
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString &text) override { clipboard = text; }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override;
    bool openWithDesktop(const QString &path) override
    {
        if (desktopOpens) started << QStringLiteral("desktop ") + path;
        return desktopOpens;
    }
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        if (!programsOnPath.contains(program)) return false;
        started << (QStringList{program} + arguments).join(QLatin1Char(' '));
        return true;
    }
    // What the user chooses in the print dialog (a printer, a page range), before it is accepted.
    std::function<void(QPrinter *)> printChoice;
    bool printDialog(QWidget *, QPrinter *printer) override
    {
        ++printDialogs;
        if (printDialogAnswer && printChoice) printChoice(printer);
        return printDialogAnswer;
    }

private:
    app::UiServices *previous_ = nullptr;
};
