#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

// Context menus assigned to widgets the way a form designer assigns them. A right click shows the menu of the
// nearest widget up the parent chain that has one (and then never the platform's own edit menu); a key runs
// the enabled entry whose shortcut it is in the menus along that same chain, nearest first, before the
// widget sees the key. A key no menu claims goes on as usual.
class PopupMenus : public QObject
{
public:
    // Watches `window` and every widget in it, also widgets added later.
    explicit PopupMenus(QWidget *window);

    void assign(QWidget *owner, QMenu *menu);
    // The menu that serves `w`: its own or the nearest parent's within the window; null when none.
    QMenu *menuFor(QWidget *w) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *w);

    QWidget *window_;
    QHash<QWidget *, QPointer<QMenu>> menus_;
};
