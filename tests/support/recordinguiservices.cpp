/*
 * Answers message boxes and file dialogs at once from queues the test fills beforehand, logging
 * each request, so no real dialog blocks the run.
 */
#include "recordinguiservices.h"

RecordingUiServices::RecordingUiServices()
{
    app::setUiServices(this);
}

RecordingUiServices::~RecordingUiServices()
{
    app::setUiServices(nullptr);
}

app::MsgButton RecordingUiServices::messageBox(const QString &caption, const QString &text, app::MsgIcon icon,
                                               app::MsgButtons buttons, app::MsgButton)
{
    messages.push_back({caption, text, icon, buttons});
    if (!answers.empty()) {
        const app::MsgButton b = answers.front();
        answers.pop_front();
        return b;
    }
    // With no queued answer the lowest set bit wins and the caller's default is ignored: buttons
    // of 6 fail at bit 1 and return 2.
    for (int bit = 1; bit <= app::Ignore; bit <<= 1)
        if (buttons & bit) return static_cast<app::MsgButton>(bit);
    return app::Ok;
}

void RecordingUiServices::pushCursor(Qt::CursorShape shape)
{
    cursors.push_back(shape);
    ++cursorPushes;
}

void RecordingUiServices::popCursor()
{
    if (!cursors.empty()) cursors.pop_back();
}

QString RecordingUiServices::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    fileDialogs << caption;
    if (fileAnswers.empty()) return QString();
    const QString f = fileAnswers.front();
    fileAnswers.pop_front();
    return f;
}

QString RecordingUiServices::openFileName(QWidget *w, const QString &caption, const QString &d,
                                          const QString &f)
{
    // Open and save dialogs share one answer queue and one caption log, so answers must be queued
    // in the order the dialogs appear.
    return saveFileName(w, caption, d, f);
}
