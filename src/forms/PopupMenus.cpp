/*
 * Sits as an event filter on the widgets of one window and answers right clicks and key presses
 * from the menus assigned to them. Both look first at the widget itself and then up its parents as
 * far as the window. Widgets added later are picked up from the ChildAdded event, so the filter
 * follows the window as it grows.
 */
#include "forms/PopupMenus.h"

#include <QAction>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

PopupMenus::PopupMenus(QWidget *window) : QObject(window), window_(window)
{
    watch(window);
}

void PopupMenus::assign(QWidget *owner, QMenu *menu)
{
    menus_.insert(owner, menu);
}

QMenu *PopupMenus::menuFor(QWidget *w) const
{
    for (; w; w = w == window_ ? nullptr : w->parentWidget()) {
        const auto it = menus_.constFind(w);
        // The entry turns null when its menu is deleted; the search then goes on with the parent.
        if (it != menus_.constEnd() && *it) return *it;
    }
    return nullptr;
}

void PopupMenus::watch(QWidget *w)
{
    // Installing the filter twice on one widget does not double its calls.
    w->installEventFilter(this);
    for (QWidget *child : w->findChildren<QWidget *>())
        if (!qobject_cast<QMenu *>(child)) child->installEventFilter(this);
}

bool PopupMenus::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Pop-ups inside the window (a list's drop-down) keep their own keys.
    if (!w || w->window() != window_) return false;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && !qobject_cast<QMenu *>(child)) watch(child);
        break;
    }
    case QEvent::ContextMenu:
        if (QMenu *menu = menuFor(w)) {
            menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_unknown) break;
        // Enter on the keypad is the same key as Return.
        const bool keypadEnter = key->key() == Qt::Key_Enter;
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~(keypadEnter ? Qt::KeypadModifier : Qt::NoModifier),
                            keypadEnter ? Qt::Key_Return : Qt::Key(key->key())));
        // Unlike menuFor, a menu without a matching entry does not end the search: the parents'
        // menus are tried too. Only the menu's own entries count, not those of its submenus.
        for (QWidget *at = w; at; at = at == window_ ? nullptr : at->parentWidget()) {
            const auto it = menus_.constFind(at);
            if (it == menus_.constEnd() || !*it) continue;
            for (QAction *a : (*it)->actions()) {
                if (!a->isEnabled() || !a->isVisible() || a->isSeparator()) continue;
                if (a->shortcut() == pressed) {
                    a->trigger();
                    return true;
                }
            }
        }
        break;
    }
    default:
        break;
    }
    return false;
}
