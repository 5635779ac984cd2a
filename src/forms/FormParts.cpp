#include "forms/FormParts.h"

#include "app/application.h"
#include "data/U_Datamodule_Library.h"
#include "forms/DBGrid.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

QWidget *whitePanel(QWidget *parent, const QString &name, int height)
{
    auto *p = new QWidget(parent);
    p->setObjectName(name);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, Qt::white);
    p->setPalette(pal);
    if (height > 0) p->setFixedHeight(height);
    return p;
}

ToolbarStrip addToolbarStrip(QWidget *form)
{
    auto *root = new QVBoxLayout(form);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    ToolbarStrip t;
    t.panel = whitePanel(form, QStringLiteral("Panel_ToolBar"), 37);
    auto *strip = new QVBoxLayout(t.panel);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    t.top = whitePanel(t.panel, QStringLiteral("Panel_TopToolBar"), 5);
    t.bar = whitePanel(t.panel, QStringLiteral("ToolBar1"), 30);
    t.buttons = new QHBoxLayout(t.bar);
    t.buttons->setContentsMargins(0, 0, 0, 0);
    t.buttons->setSpacing(0);
    auto *bevel = new QFrame(t.panel);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);
    t.bevel = bevel;
    strip->addWidget(t.top);
    strip->addWidget(t.bar);
    strip->addWidget(t.bevel);
    root->addWidget(t.panel);
    root->addStretch();
    return t;
}

QToolButton *flatButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                        QSize size)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    // Navy while it can be clicked, grey when not.
    QPalette p = b->palette();
    p.setColor(QPalette::Active, QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::Inactive, QPalette::ButtonText, QColor(0, 0, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    b->setPalette(p);
    b->setFixedSize(size.expandedTo(QSize(b->sizeHint().width(), 0)));
    return b;
}

void setSearchGlyph(QToolButton *button)
{
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.drawLine(QPointF(9, 9), QPointF(14, 14));
    painter.end();
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFixedWidth(std::max(button->width(), button->sizeHint().width()));
}

void fitWidth(QWidget *control, int least)
{
    control->setFixedWidth(std::max(least, control->sizeHint().width()));
}

namespace
{

// Swallows the text of Alt+letter: a mnemonic whose button is disabled must not type its letter.
class AltTextFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        return (key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) &&
               !key->text().isEmpty();
    }
};

} // namespace

void ignoreAltLetters(QWidget *edit)
{
    edit->installEventFilter(new AltTextFilter(edit));
}

void fitColumns(QTableView *grid)
{
    grid->resizeColumnsToContents();
    const int most = std::max(60, grid->viewport()->width());
    for (int c = 0; c < grid->horizontalHeader()->count(); ++c)
        if (grid->columnWidth(c) > most) grid->setColumnWidth(c, most);
}

bool handleEnterKey(QWidget *form, QChar &key)
{
    if (key != QChar(13)) return false;
    QWidget *focused = QApplication::focusWidget();
    if (auto *grid = qobject_cast<TDBGrid *>(focused)) {
        grid->setSelectedIndex(grid->selectedIndex() < grid->fieldCount() - 1 ? grid->selectedIndex() + 1
                                                                              : 0);
        return false;
    }
    if (qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QTextEdit *>(focused)) return false;
    key = QChar();
    if (focused && form->isAncestorOf(focused)) {
        QWidget *next = focused->nextInFocusChain();
        while (next && next != focused &&
               (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled()))
            next = next->nextInFocusChain();
        if (next && next != focused) next->setFocus(Qt::TabFocusReason);
    }
    return true;
}

bool previewEnterKey(QWidget *form, QObject *watched, QEvent *event,
                     const std::function<void(QChar &)> &formKeyPress)
{
    // The first delivery of a key to the focused control (not its propagation to the parents).
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget() ||
        !(watched == form || form->isAncestorOf(static_cast<QWidget *>(watched))))
        return false;
    const int k = static_cast<QKeyEvent *>(event)->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter) return false;
    QChar key(13);
    app::Application::instance().run([&] { formKeyPress(key); });
    return key.isNull();
}

void placeOnFirstShow(QWidget *form, QWidget *over)
{
    if (form->property("korvaPlaced").toBool() || form->testAttribute(Qt::WA_Moved)) return;
    form->setProperty("korvaPlaced", true);
    QWidget *owner = over && over->isVisible() ? over->window()
                     : form->parentWidget()    ? form->parentWidget()->window()
                                               : nullptr;
    // A modal window without a parent belongs to the active one; a form beside the others (non-modal) has
    // none: the screen (centred on the program's own window, it would hide it).
    if (!owner || !owner->isVisible())
        owner = form->isModal() || over ? QApplication::activeWindow() : nullptr;
    if (owner == form || (owner && (!owner->isVisible() || owner->isMinimized()))) owner = nullptr;
    const QScreen *screen = owner ? owner->screen() : form->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    QRect r(QPoint(), form->size());
    // Over the owner's frame once the window manager has drawn it (before, a stand-in box stands there).
    const auto framed = [](const QWidget *w) {
        return w->frameGeometry() != w->geometry() && w->frameGeometry().contains(w->geometry());
    };
    r.moveCenter(!owner          ? available.center()
                 : framed(owner) ? owner->frameGeometry().center()
                                 : owner->geometry().center());
    for (int step = 0; step < 10; ++step) {
        const auto widgets = QApplication::topLevelWidgets();
        const bool covered = std::any_of(widgets.begin(), widgets.end(), [&](QWidget *w) {
            return w != form && w->isVisible() && w->metaObject() == form->metaObject() &&
                   w->geometry().topLeft() == r.topLeft(); // the windows' own areas, frames aside
        });
        if (!covered) break;
        r.translate(30, 30);
    }
    // Wholly on the screen with its frame, whose size the window manager gave the owner's (or another
    // shown window's) frame.
    QMargins frame;
    for (QWidget *w : owner ? QWidgetList{owner} : QApplication::topLevelWidgets())
        // A frame the window manager has drawn holds the window (not yet: a stand-in 1x1 box).
        if (w != form && w->isVisible() && framed(w)) {
            const QRect f = w->frameGeometry(), g = w->geometry();
            frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                             f.bottom() - g.bottom());
            break;
        }
    QRect outer = r.marginsAdded(frame);
    if (outer.right() > available.right()) outer.moveRight(available.right());
    if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
    if (outer.left() < available.left()) outer.moveLeft(available.left());
    if (outer.top() < available.top()) outer.moveTop(available.top());
    r = outer.marginsRemoved(frame);
    // The window's own area (move() would put the frame's corner there once the frame is known, as at a
    // second showing); an explicit position, which the window manager keeps (an automatic one it chooses
    // itself: a dialog centred on the window it belongs to, whatever the screen's edges).
    form->setGeometry(r);
}

lang::LangComponent *addTranslations(QWidget *window, const QString &name,
                                     std::initializer_list<lang::LangComponent::Entry> entries)
{
    auto *texts = new lang::LangComponent(window, name);
    texts->setLanguageNames(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    for (const lang::LangComponent::Entry &e : entries)
        texts->addEntry(e);
    if (DataModule_Library) texts->attach(DataModule_Library->siLangDispatcher_Main);
    return texts;
}
