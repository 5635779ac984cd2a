/*
 * Gives the program one access point for dialogs and desktop services, and for the texts on them.
 * Messages pass through messageDlg, which picks a caption from the icon and hands over to whatever
 * ui() returns.
 */
#include "app/uiservices.h"

#include "app/qtuiservices.h"

#include <QHash>

namespace app
{

namespace
{
// Not owned: the installer keeps the object alive until it is replaced or null brings the Qt one
// back.
UiServices *installed = nullptr;

MessageTextProvider &provider()
{
    static MessageTextProvider p;
    return p;
}

QString defaultText(const QString &key)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Warning"), QStringLiteral("Warning")},
        {QStringLiteral("Error"), QStringLiteral("Error")},
        {QStringLiteral("Information"), QStringLiteral("Information")},
        {QStringLiteral("Confirm"), QStringLiteral("Confirm")},
        {QStringLiteral("OK"), QStringLiteral("OK")},
        {QStringLiteral("Cancel"), QStringLiteral("Cancel")},
        {QStringLiteral("Yes"), QStringLiteral("&Yes")},
        {QStringLiteral("No"), QStringLiteral("&No")},
        {QStringLiteral("Abort"), QStringLiteral("&Abort")},
        {QStringLiteral("Retry"), QStringLiteral("&Retry")},
        {QStringLiteral("Ignore"), QStringLiteral("&Ignore")},
    };
    // An unknown key comes back as its own text.
    return texts.value(key, key);
}
} // namespace

void setMessageTextProvider(MessageTextProvider p)
{
    provider() = std::move(p);
}

QString messageText(const QString &key)
{
    // An empty answer from the provider falls back to the default text, so it may translate only
    // some keys.
    if (provider()) {
        const QString t = provider()(key);
        if (!t.isEmpty()) return t;
    }
    return defaultText(key);
}

MsgButton messageDlg(const QString &text, MsgIcon icon, MsgButtons buttons, MsgButton defaultButton)
{
    // Stays for MsgIcon::None as well.
    QString key = QStringLiteral("Information");
    if (icon == MsgIcon::Warning)
        key = QStringLiteral("Warning");
    else if (icon == MsgIcon::Critical)
        key = QStringLiteral("Error");
    else if (icon == MsgIcon::Question)
        key = QStringLiteral("Confirm");
    return ui().messageBox(messageText(key), text, icon, buttons, defaultButton);
}

UiServices &ui()
{
    static QtUiServices qtServices;
    return installed ? *installed : qtServices;
}

void setUiServices(UiServices *services)
{
    installed = services;
}

} // namespace app
