#pragma once

// What the window manager did with a window, read from the X server (tests on Xvfb + openbox).

#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <optional>

// A property of the window as the server holds it (xprop's text), empty when xprop does not answer.
inline QString serverProperty(QWidget *w, const QString &name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), name});
    if (!xprop.waitForFinished(5000)) return {};
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// The frame the window manager put around a window, as it announces it on the window (_NET_FRAME_EXTENTS);
// nothing while it has not framed it yet. Read from the server: the toolkit's own copy of the frame is
// refreshed only when the window next moves, and may lag on a busy machine.
inline std::optional<QMargins> windowManagerFrame(QWidget *w)
{
    const auto m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                       .match(serverProperty(w, QStringLiteral("_NET_FRAME_EXTENTS")));
    if (!m.hasMatch()) return std::nullopt;
    // left, right, top, bottom
    return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                    m.captured(4).toInt());
}

// The window with its frame, once the window manager has framed it.
inline std::optional<QRect> framedGeometry(QWidget *w)
{
    std::optional<QMargins> frame;
    if (!QTest::qWaitFor([&] { return (frame = windowManagerFrame(w)) && !frame->isNull(); }))
        return std::nullopt;
    return w->geometry().marginsAdded(*frame);
}

inline QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether the window manager holds the window iconic (ICCCM WM_STATE), read from the server: what the user
// sees, whatever the toolkit believes.
inline bool iconicOnServer(QWidget *w)
{
    return serverProperty(w, QStringLiteral("WM_STATE")).contains(QStringLiteral("Iconic"));
}

// Asks the window manager what a user's click does: xdotool's windowminimize (the title bar's minimise
// button), windowactivate (a click on the window or its task bar entry).
inline void windowManagerDoes(const char *action, QWidget *w)
{
    QProcess::execute(QStringLiteral("xdotool"), {QString::fromLatin1(action), QString::number(w->winId())});
}

// Whether the window manager holds the window maximised (_NET_WM_STATE), read from the server.
inline bool maximisedOnServer(QWidget *w)
{
    return serverProperty(w, QStringLiteral("_NET_WM_STATE")).contains(QStringLiteral("MAXIMIZED"));
}

// A double click at a point of the screen (on a title bar: the window manager maximises or restores).
inline void doubleClickAt(QPoint where)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(where.x()), QString::number(where.y()),
                       QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                       QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}
