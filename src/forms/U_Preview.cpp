/*
 * Builds the report preview window and ties its controls to one page viewer, which holds the
 * document, the page shown and the zoom. Execute hands over the report and blocks until the window
 * closes; showing it moves the focus to the page number, whose first entry calls printToDevices.
 * The viewer's signals then bring the page number, the outline, the thumbnails and the search
 * marks up to date. Pages count from 1 in the viewer's calls and from 0 in the outline, the
 * matches and the thumbnail rows. While minimised, the preview also tracks the windows it took
 * along.
 */
#include "forms/U_Preview.h"

#include "app/application.h"
#include "forms/FormParts.h"
#include "reportwriter/pagemodel.h"
#include "reportwriter/pagepainter.h"
#include "text/numberformat.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

TF_Preview *F_Preview = nullptr;

namespace
{

// The narrowest screen on which the side panel starts shown (beside a page still readable at its width).
constexpr int kWidthForSidePanel = 1000;

// The order is tied to AdrockComboBox1Change: the first three entries are tested one by one, and
// entry 3 + i belongs to percents[i] there. An entry added or moved here needs that method changed
// with it.
const char *const kZoomItems[] = {
    "Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%", "100%", "150%"};

QToolButton *toolButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                        QStyle::StandardPixmap icon)
{
    QToolButton *b =
        flatButton(parent, name, caption, hint, caption.isEmpty() ? QSize(25, 25) : QSize(65, 50));
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

QLabel *navyLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    l->setPalette(p);
    return l;
}

QAction *menuItem(QWidget *window, QMenu *menu, const QString &name, const QString &caption,
                  const QKeySequence &key)
{
    auto *a = new QAction(caption, window);
    a->setObjectName(name);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    // The window gets the action as well as the menu, which also puts it in actions(), the list
    // eventFilter searches when the search box has the focus.
    menu->addAction(a);
    window->addAction(a); // the shortcuts work anywhere in the window
    return a;
}

} // namespace

TF_Preview::TF_Preview(QWidget *owner) : QDialog(owner, Qt::Window)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    resize(979, 692);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    auto *bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 2, 0, 2);
    bar->setSpacing(0);
    B_Sair = toolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                        QStringLiteral("Fechar a janela"), QStyle::SP_DialogCloseButton);
    B_Imprime = toolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), QStyle::SP_FileDialogDetailedView);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addSpacing(8);

    Panel2 = new QFrame(ToolBar1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    static_cast<QFrame *>(Panel2)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setFixedSize(155, 49);
    Label2 = navyLabel(Panel2, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    Label2->move(53, 2);
    SpeedButton3 = toolButton(Panel2, QStringLiteral("SpeedButton3"), QString(),
                              QStringLiteral("Primeira página"), QStyle::SP_MediaSkipBackward);
    SpeedButton4 = toolButton(Panel2, QStringLiteral("SpeedButton4"), QString(),
                              QStringLiteral("Página anterior"), QStyle::SP_MediaSeekBackward);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    SpeedButton5 = toolButton(Panel2, QStringLiteral("SpeedButton5"), QString(),
                              QStringLiteral("Próxima página"), QStyle::SP_MediaSeekForward);
    SpeedButton6 = toolButton(Panel2, QStringLiteral("SpeedButton6"), QString(),
                              QStringLiteral("Última página"), QStyle::SP_MediaSkipForward);
    SpeedButton3->move(7, 20);
    SpeedButton4->move(34, 20);
    NumEdit1->setGeometry(61, 19, 34, 24);
    SpeedButton5->move(98, 20);
    SpeedButton6->move(125, 20);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignHCenter);
    // No decimals: the field refuses the decimal separator, so what is typed is a whole page
    // number.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    QFont editFont(QStringLiteral("MS Sans Serif"));
    editFont.setPixelSize(13);
    editFont.setBold(true);
    NumEdit1->setFont(editFont);
    bar->addWidget(Panel2);

    Panel3 = new QFrame(ToolBar1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    static_cast<QFrame *>(Panel3)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label3 = navyLabel(Panel3, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    for (const char *item : kZoomItems)
        AdrockComboBox1->addItem(QString::fromUtf8(item));
    // As wide as its longest item ("Largura da Página"), the panel around it.
    const int zoomWidth = std::max(124, AdrockComboBox1->sizeHint().width());
    AdrockComboBox1->setGeometry(7, 21, zoomWidth, 22);
    Panel3->setFixedSize(zoomWidth + 14, 49);
    Label3->move((zoomWidth + 14 - Label3->sizeHint().width()) / 2, 3);
    bar->addWidget(Panel3);

    Panel4 = new QFrame(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    static_cast<QFrame *>(Panel4)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // 290 wide where there is room; on a narrow screen (800 pixels) it gives up what its texts do not need.
    Panel4->setFixedHeight(49);
    Panel4->setMinimumWidth(230);
    Panel4->setMaximumWidth(290);
    Panel4->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Panel4 has no layout; eventFilter places the search box and the count again at each resize.
    // The geometry set below matches a panel 290 wide.
    Panel4->installEventFilter(this);
    auto *label4 = navyLabel(Panel4, QStringLiteral("Label4"), QStringLiteral("Localizar"));
    label4->move(8, 3);
    E_Localizar = new QLineEdit(Panel4);
    E_Localizar->setObjectName(QStringLiteral("E_Localizar"));
    E_Localizar->setToolTip(QStringLiteral("Localizar um texto no relatório (Ctrl+F, F3, Shift+F3)"));
    E_Localizar->setClearButtonEnabled(true);
    E_Localizar->setGeometry(7, 21, 120, 22);
    E_Localizar->installEventFilter(this);
    L_Localizar = navyLabel(Panel4, QStringLiteral("L_Localizar"), QString());
    L_Localizar->setGeometry(132, 21, 154, 22);
    bar->addWidget(Panel4);
    B_Painel = toolButton(ToolBar1, QStringLiteral("B_Painel"), QStringLiteral("&Painel"),
                          QStringLiteral("Mostrar ou ocultar a estrutura e as miniaturas"),
                          QStyle::SP_FileDialogListView);
    B_Painel->setCheckable(true);
    // Checked before toggled is connected further down, because the handler uses SidePanel, which
    // is not built yet.
    B_Painel->setChecked(true);
    bar->addWidget(B_Painel);
    bar->addStretch();
    root->addWidget(ToolBar1);

    auto *body = new QSplitter(Qt::Horizontal, this);
    body->setObjectName(QStringLiteral("Splitter1"));
    body->setChildrenCollapsible(false);
    SidePanel = new QTabWidget(body);
    SidePanel->setObjectName(QStringLiteral("SidePanel"));
    SidePanel->setMinimumWidth(160);
    Outline = new QTreeWidget(SidePanel);
    Outline->setObjectName(QStringLiteral("Outline"));
    Outline->setHeaderHidden(true);
    SidePanel->addTab(Outline, QStringLiteral("Estrutura"));
    Thumbnails = new QListWidget(SidePanel);
    Thumbnails->setObjectName(QStringLiteral("Thumbnails"));
    Thumbnails->setViewMode(QListView::IconMode);
    Thumbnails->setIconSize(QSize(120, 120));
    Thumbnails->setMovement(QListView::Static);
    Thumbnails->setResizeMode(QListView::Adjust);
    Thumbnails->setFlow(QListView::TopToBottom);
    Thumbnails->setWrapping(false);
    Thumbnails->setSpacing(6);
    SidePanel->addTab(Thumbnails, QStringLiteral("Miniaturas"));
    ppViewer1 = new rw::Viewer(body);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    // The viewer takes no focus, so the page number field keeps the keyboard and NumEdit1KeyDown
    // can scroll and page with it.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    body->addWidget(SidePanel);
    body->addWidget(ppViewer1);
    body->setStretchFactor(0, 0);
    body->setStretchFactor(1, 1);
    body->setSizes({190, 790});
    root->addWidget(body, 1);
    outlineTimer_ = new QTimer(this);
    outlineTimer_->setSingleShot(true);
    // Each pagesChanged starts this timer again, so while pages keep coming less than 150 ms apart
    // the outline is rebuilt just once, 150 ms after the last.
    outlineTimer_->setInterval(150);
    thumbnailTimer_ = new QTimer(this);
    // An interval of 0 fires each time the event loop has handled its waiting events, which
    // spreads the thumbnails between user input.
    thumbnailTimer_->setInterval(0);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(15);
    L_Status = new QLabel(QStringLiteral("..."), panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont bold = L_Status->font();
    bold.setBold(true);
    L_Status->setFont(bold);
    L_Status->move(11, 0);
    L_Status->setMinimumWidth(600);
    root->addWidget(panel1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = menuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("Imprime"),
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = menuItem(this, PopupMenu1, QStringLiteral("Irparapgina1"),
                            QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = menuItem(this, PopupMenu1, QStringLiteral("Zoom1"), QStringLiteral("Zoom"),
                     QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = menuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("Sair"),
                     QKeySequence(Qt::Key_Escape));
    PopupMenu1->addSeparator();
    Localizar1 = menuItem(this, PopupMenu1, QStringLiteral("Localizar1"), QStringLiteral("Localizar ..."),
                          QKeySequence(Qt::CTRL | Qt::Key_F));
    Proximo1 = menuItem(this, PopupMenu1, QStringLiteral("Proximo1"), QStringLiteral("Localizar próximo"),
                        QKeySequence(Qt::Key_F3));
    Anterior1 = menuItem(this, PopupMenu1, QStringLiteral("Anterior1"), QStringLiteral("Localizar anterior"),
                         QKeySequence(Qt::SHIFT | Qt::Key_F3));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(mapToGlobal(p)); });

    using app::guarded;
    connect(B_Sair, &QToolButton::clicked, this, guarded([this] { B_SairClick(); }));
    connect(B_Imprime, &QToolButton::clicked, this, guarded([this] { B_ImprimeClick(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded([this] { SpeedButton4Click(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, guarded([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, guarded([this] { SpeedButton6Click(); }));
    connect(AdrockComboBox1, &QComboBox::activated, this, guarded([this] { AdrockComboBox1Change(); }));
    connect(ppViewer1, &rw::Viewer::pageChanged, this, guarded([this] { ppViewer1PageChange(); }));
    connect(ppViewer1, &rw::Viewer::statusChanged, this, guarded([this] { ppViewer1StatusChange(); }));
    // Going through the button keeps menu and button alike: click() does nothing while the button
    // is disabled.
    connect(Imprime1, &QAction::triggered, this, guarded([this] { B_Imprime->click(); }));
    connect(Irparapgina1, &QAction::triggered, this, guarded([this] { NumEdit1->setFocus(); }));
    connect(Zoom1, &QAction::triggered, this, guarded([this] { AdrockComboBox1->setFocus(); }));
    connect(Sair1, &QAction::triggered, this, guarded([this] { B_Sair->click(); }));
    connect(Localizar1, &QAction::triggered, this, [this] {
        E_Localizar->setFocus();
        E_Localizar->selectAll();
    });
    connect(Proximo1, &QAction::triggered, this, guarded([this] { findNext(); }));
    connect(Anterior1, &QAction::triggered, this, guarded([this] { findPrevious(); }));
    connect(E_Localizar, &QLineEdit::returnPressed, this, guarded([this] {
                // Return on an unchanged text moves to the next match; a new text, or one that
                // found nothing, is searched afresh.
                if (E_Localizar->text() == searched_ && !matches_.empty())
                    findNext();
                else
                    findText(E_Localizar->text());
            }));
    connect(B_Painel, &QToolButton::toggled, this, [this](bool shown) {
        SidePanel->setVisible(shown);
        if (shown) widenSidePanel();
    });
    connect(ppViewer1, &rw::Viewer::pagesChanged, this, [this] {
        outlineTimer_->start();
        addThumbnails();
    });
    connect(outlineTimer_, &QTimer::timeout, this, [this] { rebuildOutline(); });
    connect(thumbnailTimer_, &QTimer::timeout, this, [this] { renderSomeThumbnails(); });
    connect(Outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { ppViewer1->gotoPage(item->data(0, Qt::UserRole).toInt() + 1); });
    connect(Thumbnails, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ppViewer1->gotoPage(Thumbnails->row(item) + 1); });
    NumEdit1->OnEnter = [this](TNumEdit *) { NumEdit1Enter(); };
    NumEdit1->OnExit = [this](TNumEdit *) { NumEdit1Exit(); };
    NumEdit1->OnKeyDown = [this](TNumEdit *, int &key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(key, shift);
    };
}

// The frame the window manager will put around the preview (it is known only once the window is mapped): the
// widest one it put around the application's other windows, and at least a usual title bar and border.
QMargins TF_Preview::expectedFrame()
{
    // Each side takes the larger of the default and what the windows report: tops of 30 and 37
    // give 37, a left of 1 leaves 4.
    QMargins frame(4, 30, 4, 8);
    for (const QWindow *w : QGuiApplication::topLevelWindows()) {
        if (!w->isVisible() || w->flags().testFlag(Qt::FramelessWindowHint)) continue;
        const QMargins m = w->frameMargins();
        frame = QMargins(std::max(frame.left(), m.left()), std::max(frame.top(), m.top()),
                         std::max(frame.right(), m.right()), std::max(frame.bottom(), m.bottom()));
    }
    return frame;
}

void TF_Preview::Execute(rw::Report *report)
{
    ppViewer1->setReport(report);
    // Restored from maximised, the window comes back centred on its screen, its frame included (no larger
    // than the screen's work area, its title bar on it).
    if (const QScreen *where = screen()) {
        // On a small screen the side panel starts hidden: the page gets the width to be read.
        B_Painel->setChecked(where->availableGeometry().width() >= kWidthForSidePanel);
        const QRect room = where->availableGeometry().marginsRemoved(expectedFrame());
        // setGeometry sets the area inside the frame, so the room is the work area less the frame.
        // With the default frame, 1920 x 1040 leaves 1912 x 1002 and 979 x 692 fits; 800 x 600
        // leaves 792 x 562, and the window shrinks to that.
        QRect normal(QPoint(), size().boundedTo(room.size()));
        normal.moveCenter(room.center());
        setGeometry(normal);
    }
    // Comes after setGeometry, so that the geometry just set is the one the window returns to when
    // it is no longer maximised.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Pages are laid out in slices between events while the window is open, and never after it closed: the
    // caller may free the report, and the rows must stay where the caller left them.
    struct Stop {
        rw::Viewer *viewer;
        ~Stop() { viewer->stopGeneration(); }
    } stop{ppViewer1};
    // Minimised, the modal preview takes the windows it blocks along (they take no input meanwhile and would
    // look hung); one of them brought back or clicked brings it back.
    qApp->installEventFilter(this);
    // Runs however exec() ends, also by an exception. Declared after stop, it is destroyed before
    // it: the filter is gone and the list empty by the time generation is stopped.
    const auto forget = qScopeGuard([this] {
        qApp->removeEventFilter(this);
        leftWithMe_.clear();
    });
    exec();
}

void TF_Preview::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !isVisible() || !isModal()) return;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        // Windows already minimised are left out, or coming back would open ones the user had put
        // away. Tool windows, menus and tips fall to the type test.
        if (w == this || !w->isVisible() || w->isMinimized() || w->testAttribute(Qt::WA_DontShowOnScreen) ||
            (type != Qt::Window && type != Qt::Dialog))
            continue;
        // Listed before it is minimised, so events that showMinimized sends find the window
        // already in the list.
        leftWithMe_.push_back({w, false});
        w->showMinimized();
    }
    wentAway_ = !windowHandle() || !windowHandle()->isExposed(); // the server may have unmapped it already
}

void TF_Preview::comeBackWithTheLeft()
{
    // The list is moved out and cleared before a window is touched: changing states and activating
    // send events that pass through eventFilter again, and an empty list keeps it from starting a
    // second return.
    const std::vector<LeftWindow> left = std::move(leftWithMe_);
    leftWithMe_.clear();
    wentAway_ = false;
    for (const LeftWindow &l : left)
        if (l.window && l.window->isMinimized())
            l.window->setWindowState(l.window->windowState() & ~Qt::WindowMinimized);
    // Removing just the minimised flag keeps the maximised one, so the window returns at the size
    // it had.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    // Activation has the window manager de-iconify the preview even where the toolkit missed that it was
    // iconic, and keeps it over the windows it blocks.
    raise();
    activateWindow();
}

bool TF_Preview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel4 && event->type() == QEvent::Resize) {
        // The count ("10 de 14", "Texto não encontrado") keeps what it needs; the search box takes the rest.
        const int w = Panel4->width();
        // At the full width of 290 the count gets min(154, 290 - 136) = 154 and the box 290 - 16 -
        // 154 = 120. At 230, with a message needing 130 pixels, the count gets 130 and the box 230
        // - 16 - 130 = 84; the box never goes below 60.
        const int count = std::min(
            154,
            std::max(L_Localizar->fontMetrics().horizontalAdvance(QStringLiteral("Texto não encontrado")) + 6,
                     w - 7 - 5 - 120 - 4));
        const int box = std::max(60, w - 7 - 5 - count - 4);
        E_Localizar->setGeometry(7, 21, box, 22);
        L_Localizar->setGeometry(7 + box + 5, 21, count, 22);
    }
    if (watched == E_Localizar && event->type() == QEvent::ShortcutOverride) {
        // The window's shortcuts win over the search box's own (Ctrl+Z zooms, it does not undo the text):
        // the override left unaccepted, the key goes to the shortcut.
        const QKeySequence typed(static_cast<QKeyEvent *>(event)->keyCombination());
        // Returning true keeps the event from the edit, which could accept it for itself.
        for (const QAction *a : actions())
            if (a->isEnabled() && a->shortcut() == typed) return true;
    }
    if (!leftWithMe_.empty() && isVisible()) {
        // The preview brought back alone (Alt+Tab, its task bar entry) brings the windows it took along back
        // with it: its own window mapped again after the server unmapped it (a state change alone may come
        // while it is still iconic), or activated once mapped.
        if (watched == windowHandle() && event->type() == QEvent::Expose) {
            // The order is unexposed first, exposed later: the first marks the preview as gone,
            // and only then does an exposure count as its return.
            if (!windowHandle()->isExposed())
                wentAway_ = true;
            else if (wentAway_)
                comeBackWithTheLeft();
        } else if (watched == this && event->type() == QEvent::WindowActivate && wentAway_ &&
                   windowHandle()->isExposed()) {
            comeBackWithTheLeft();
        }
    }
    // Tested again because the block above may have brought the windows back and emptied the list.
    if (!leftWithMe_.empty() && isVisible()) {
        // A window left with the preview counts as back once the server has unmapped it and maps it again
        // (the window manager does not always report the state change; an exposure while the minimising is
        // still under way does not count), or when it is activated (a click on it) after it went.
        for (auto &left : leftWithMe_) {
            if (!left.window) continue;
            const bool itsWindow = watched == left.window->windowHandle();
            if (itsWindow && event->type() == QEvent::Expose) {
                const bool exposed = left.window->windowHandle()->isExposed();
                if (!exposed) left.wentAway = true;
                // The event that marks the window as gone stops here; a later exposure, with
                // wentAway set, goes on to the return.
                if (!exposed || !left.wentAway) continue;
            } else if (!(watched == left.window && event->type() == QEvent::WindowActivate &&
                         left.wentAway)) {
                // (an activation before the server unmapped it is the window manager's as the preview went)
                continue;
            }
            comeBackWithTheLeft();
            // comeBackWithTheLeft has emptied the list this loop runs over, so neither left nor
            // the loop may be used again.
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Preview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored; skipping them keeps Executed and the zoom choice. FormShow must run before the
    // focus moves, since entering NumEdit1 reads Executed.
    if (!event->spontaneous()) {
        app::Application::instance().run([this] { FormShow(); });
        NumEdit1->setFocus();
    }
}

void TF_Preview::FormShow()
{
    Executed = false;
    const QSignalBlocker quiet(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

void TF_Preview::B_SairClick()
{
    close();
}

void TF_Preview::B_ImprimeClick()
{
    ppViewer1->print();
}

void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}
void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}
void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}
void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

void TF_Preview::NumEdit1Enter()
{
    if (!Executed) {
        // Executed is set after the call, so an exception leaves it false and the next entry tries
        // again. Once it is set, coming back to the field does not repeat the call.
        ppViewer1->printToDevices();
        Executed = true;
    }
}

void TF_Preview::NumEdit1Exit()
{
    // The number goes through a text without decimals to become an int; a text that is no int
    // gives 0. An empty field also reads as 0.
    const QString whole =
        text::floatToStrF(static_cast<double>(NumEdit1->Value()), text::FloatFormat::Fixed, 15, 0);
    ppViewer1->gotoPage(text::strToIntDef(whole, 0));
}

void TF_Preview::NumEdit1KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    QScrollBar *v = ppViewer1->verticalScrollBar();
    QScrollBar *h = ppViewer1->horizontalScrollBar();
    const int inc = v->singleStep();
    // The mask drops other modifiers such as the keypad flag, so Ctrl+End counts on the keypad
    // too, while Ctrl+Shift+End only scrolls.
    const bool ctrlOnly =
        (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ControlModifier;
    // key is not cleared, so after the viewer has scrolled the edit handles the same key too; Left
    // moves the caret as well.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        // setValue keeps to the bar's range: at 150 with a step of 20, 150 - 200 stops at 0, and
        // the next PageUp turns to the prior page, shown from its bottom. On a page that fits
        // whole, the maximum is 0 and each press turns the page.
        if (v->value() != 0) {
            v->setValue(v->value() - 10 * inc);
        } else {
            ppViewer1->priorPage();
            v->setValue(v->maximum());
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() != v->maximum()) {
            v->setValue(v->value() + 10 * inc);
        } else {
            ppViewer1->nextPage();
            v->setValue(0);
        }
        break;
    case Qt::Key_End:
        if (ctrlOnly)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        break;
    case Qt::Key_Home:
        if (ctrlOnly)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - inc);
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + inc);
        break;
    default:
        break;
    }
}

void TF_Preview::AdrockComboBox1Change()
{
    const QString t = AdrockComboBox1->currentText();
    // Paired with the items from index 3 on: "75%" is item 6, so i is 3 and the zoom percents[3] =
    // 75. "Tamanho Normal" is the same zoom as "100%".
    const int percents[] = {10, 25, 50, 75, 100, 150};
    if (t == QString::fromUtf8(kZoomItems[0]))
        ppViewer1->setZoomSetting(rw::Viewer::ZoomSetting::PageWidth);
    else if (t == QString::fromUtf8(kZoomItems[1]))
        ppViewer1->setZoomSetting(rw::Viewer::ZoomSetting::WholePage);
    else if (t == QString::fromUtf8(kZoomItems[2]))
        ppViewer1->setZoomPercentage(100);
    else
        for (int i = 0; i < 6; ++i)
            if (t == QString::fromUtf8(kZoomItems[3 + i])) {
                ppViewer1->setZoomPercentage(percents[i]);
                break;
            }
    // Gives the keyboard back to the field that scrolls and turns pages.
    NumEdit1->setFocus();
}

void TF_Preview::ppViewer1PageChange()
{
    markMatchesOnPage();
    // The thumbnail may not exist yet while pages are still being added. setCurrentRow does not
    // emit itemClicked, and setValue below does not run OnExit, so neither sends the viewer to a
    // page again.
    if (Thumbnails->count() >= ppViewer1->absolutePageNo() && ppViewer1->absolutePageNo() > 0)
        Thumbnails->setCurrentRow(ppViewer1->absolutePageNo() - 1);
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->status());
}

void TF_Preview::rebuildOutline()
{
    const rw::Document *doc = ppViewer1->document();
    Outline->clear();
    if (!doc) return;
    const QString page = QStringLiteral("Página %1");
    int widest = 0;
    for (const rw::OutlineNode &node : rw::outlineOf(*doc)) {
        auto *item = new QTreeWidgetItem(Outline);
        // A node without a caption shows its page number instead and gets no children; page 0
        // reads "Página 1".
        item->setText(0, node.caption.isEmpty() ? page.arg(node.page + 1) : node.caption);
        item->setToolTip(0, item->text(0));
        item->setData(0, Qt::UserRole, node.page);
        widest = std::max(widest, Outline->fontMetrics().horizontalAdvance(item->text(0)));
        if (node.caption.isEmpty()) continue;
        for (int p : node.pages) {
            auto *child = new QTreeWidgetItem(item);
            child->setText(0, page.arg(p + 1));
            child->setData(0, Qt::UserRole, p);
        }
    }
    // The panel widens to show the longest entry whole, up to a third of the window; a longer one shows
    // whole in its tip.
    outlineWidth_ = widest + Outline->indentation() + 2 * Outline->frameWidth() +
                    Outline->verticalScrollBar()->sizeHint().width() + 24;
    widenSidePanel();
}

void TF_Preview::widenSidePanel()
{
    auto *splitter = qobject_cast<QSplitter *>(SidePanel->parentWidget());
    const int wanted = outlineWidth_;
    if (splitter && SidePanel->isVisible() && SidePanel->width() < wanted) {
        QList<int> sizes = splitter->sizes();
        // Widens, never narrows. Sizes of 190 and 790 total 980, a third of it 326: a wanted width
        // of 250 is granted, one of 400 is held at 326. A panel already wider than a third keeps
        // its width.
        const int total = sizes.value(0) + sizes.value(1);
        const int side = std::min(wanted, std::max(SidePanel->width(), total / 3));
        if (side > sizes.value(0) && sizes.size() == 2) splitter->setSizes({side, total - side});
    }
}

void TF_Preview::addThumbnails()
{
    const int pages = ppViewer1->pageCount();
    // Fewer pages than entries means the list belongs to an earlier run, so it starts over;
    // otherwise entries are kept and missing ones added.
    if (pages < Thumbnails->count()) {
        Thumbnails->clear();
        thumbnailsRendered_ = 0;
    }
    QPixmap blank(84, 120);
    blank.fill(Qt::white);
    // An item built with the list as parent adds itself, which raises count() and ends the loop.
    while (Thumbnails->count() < pages)
        new QListWidgetItem(QIcon(blank), QString::number(Thumbnails->count() + 1), Thumbnails);
    if (thumbnailsRendered_ < pages) thumbnailTimer_->start();
}

// A few thumbnails per turn of the event loop, so that paging never waits for them.
void TF_Preview::renderSomeThumbnails()
{
    const rw::Document *doc = ppViewer1->document();
    if (!doc || !SidePanel->isVisible()) return thumbnailTimer_->stop();
    QElapsedTimer slice;
    slice.start();
    const QSizeF paper = ppViewer1->report() ? ppViewer1->report()->page.paperMm : QSizeF(297, 210);
    // The time is tested between pages, so a page once begun is finished even past 15 ms. The list
    // and the document are both asked, since either may hold fewer pages at the moment.
    while (thumbnailsRendered_ < Thumbnails->count() &&
           thumbnailsRendered_ < static_cast<int>(doc->pages.size()) && slice.elapsed() < 15) {
        // The longer side becomes 120 pixels: for 297 x 210 mm the scale is about 0.404 and the
        // image 120 x 85.
        const double scale = 120.0 / std::max(paper.width(), paper.height()); // pixels per mm
        QImage image(QSize(qRound(paper.width() * scale), qRound(paper.height() * scale)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Pages are drawn in points, so pixels per mm are divided by points per mm.
        p.scale(scale / rw::kPointsPerMm, scale / rw::kPointsPerMm);
        rw::paintPage(p, doc->pages[thumbnailsRendered_]);
        p.end();
        Thumbnails->item(thumbnailsRendered_)->setIcon(QIcon(QPixmap::fromImage(image)));
        ++thumbnailsRendered_;
    }
    if (thumbnailsRendered_ >= Thumbnails->count()) thumbnailTimer_->stop();
}

void TF_Preview::findText(const QString &text)
{
    // Remembered even when nothing is found: findNext and findPrevious compare the box with it to
    // tell whether the matches still belong to the typed text. The old matches go first, so a page
    // change during finishGeneration marks nothing stale.
    searched_ = text;
    matches_.clear();
    currentMatch_ = -1;
    if (text.trimmed().isEmpty()) {
        L_Localizar->clear();
        ppViewer1->setHighlights({});
        return;
    }
    // Lays out the remaining pages; a search before that would miss the text on them.
    ppViewer1->finishGeneration();
    if (const rw::Document *doc = ppViewer1->document()) matches_ = rw::findText(*doc, text);
    if (matches_.empty()) {
        L_Localizar->setText(QStringLiteral("Texto não encontrado"));
        ppViewer1->setHighlights({});
        return;
    }
    // The first match on the shown page or after it.
    const int shown = ppViewer1->absolutePageNo() - 1;
    // Stays 0 when no match lies on or after the shown page, so the search wraps to the start.
    // Matches on pages 0, 2 and 5 give the third one for page 3 and the first for page 6.
    int first = 0;
    for (int i = 0; i < static_cast<int>(matches_.size()); ++i)
        if (matches_[i].page >= shown) {
            first = i;
            break;
        }
    showMatch(first);
}

void TF_Preview::findNext()
{
    if (E_Localizar->text() != searched_ || matches_.empty()) return findText(E_Localizar->text());
    showMatch((currentMatch_ + 1) % matchCount());
}

void TF_Preview::findPrevious()
{
    if (E_Localizar->text() != searched_ || matches_.empty()) return findText(E_Localizar->text());
    // The count is added before the remainder because -1 % 3 is -1 in C++: from the first of 3
    // matches, (0 - 1 + 3) % 3 = 2 is the last. The count cannot be 0 here, an empty list having
    // returned above.
    showMatch((currentMatch_ - 1 + matchCount()) % matchCount());
}

void TF_Preview::showMatch(int index)
{
    // Set before gotoPage, since a page change runs markMatchesOnPage, which reads it. The call at
    // the end covers a match on the page already shown. index must be a valid position in
    // matches_.
    currentMatch_ = index;
    ppViewer1->gotoPage(matches_[index].page + 1);
    L_Localizar->setText(QStringLiteral("%1 de %2").arg(index + 1).arg(matches_.size()));
    markMatchesOnPage();
}

void TF_Preview::markMatchesOnPage()
{
    std::vector<QRectF> boxes;
    // Position among the boxes of this page, not in matches_: with matches on pages 0, 1 and 1 and
    // the third one current, page 1 gets two boxes and current is 1. It stays -1 when the current
    // match is on another page.
    int current = -1;
    const int shown = ppViewer1->absolutePageNo() - 1;
    for (int i = 0; i < static_cast<int>(matches_.size()); ++i) {
        if (matches_[i].page != shown) continue;
        if (i == currentMatch_) current = static_cast<int>(boxes.size());
        boxes.push_back(matches_[i].rect);
    }
    ppViewer1->setHighlights(boxes, current);
}
