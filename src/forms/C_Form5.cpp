#include "forms/C_Form5.h"

#include "app/application.h"
#include "data/U_FuncoesBanco.h"
#include "forms/DBGrid.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QWidget *panel(QWidget *parent, const QString &name, int height)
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

} // namespace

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

TF_Global_Form5::TF_Global_Form5(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(398, 210);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Panel_ToolBar = panel(this, QStringLiteral("Panel_ToolBar"), 37);
    auto *strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    Panel_TopToolBar = panel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5);
    ToolBar1 = panel(Panel_ToolBar, QStringLiteral("ToolBar1"), 30);
    auto *buttons = new QHBoxLayout(ToolBar1);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    Panel_Separator_1 = panel(ToolBar1, QStringLiteral("Panel_Separator_1"), 26);
    Panel_Separator_1->setFixedWidth(1);
    buttons->addWidget(Panel_Separator_1);
    buttons->addStretch();
    auto *bevel = new QFrame(Panel_ToolBar);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);
    Bevel_Panel = bevel;
    strip->addWidget(Panel_TopToolBar);
    strip->addWidget(ToolBar1);
    strip->addWidget(Bevel_Panel);
    root->addWidget(Panel_ToolBar);
    root->addStretch();
}

QToolButton *TF_Global_Form5::addToolButton(const QString &name, const QString &caption, const QString &hint)
{
    auto *b = new QToolButton(ToolBar1);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFixedSize(65, 26);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    auto *layout = static_cast<QHBoxLayout *>(ToolBar1->layout());
    layout->insertWidget(layout->count() - 1, b);
    return b;
}

TF_Single_Form5::TF_Single_Form5(QWidget *owner) : TF_Global_Form5(owner)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    B_Sair =
        addToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = new QAction(QStringLiteral("&Sair"), this);
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    PopupMenu3->addAction(Sair1);
    addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu3->popup(mapToGlobal(p)); });
    connect(B_Sair, &QToolButton::clicked, this, app::guarded([this] { B_SairClick(B_Sair); }));
    connect(Sair1, &QAction::triggered, this, app::guarded([this] { Sair1Click(Sair1); }));
    // Key preview: the form sees every key before the focused control.
    qApp->installEventFilter(this);
}

TF_Single_Form5::~TF_Single_Form5()
{
    app::Application::instance().run([this] { FormDestroy(this); });
}

void TF_Single_Form5::B_SairClick(QObject *)
{
    close();
}

void TF_Single_Form5::FormCreate(QObject *)
{
    QApplication::processEvents();
    FormularioCriado = true;
}

void TF_Single_Form5::FormKeyPress(QObject *, QChar &key)
{
    handleEnterKey(this, key);
}

void TF_Single_Form5::Sair1Click(QObject *)
{
    B_Sair->click();
}

void TF_Single_Form5::FormShow(QObject *)
{
    NomeFormularioAtual = objectName();
}

void TF_Single_Form5::FormDestroy(QObject *)
{
    NomeFormularioAtual.clear();
}

void TF_Single_Form5::showEvent(QShowEvent *event)
{
    TF_Global_Form5::showEvent(event);
    app::Application::instance().run([this] { FormShow(this); });
}

bool TF_Single_Form5::eventFilter(QObject *watched, QEvent *event)
{
    // The first delivery of a key to the focused control of this form (not its propagation to the parents).
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget() &&
        (watched == this || isAncestorOf(static_cast<QWidget *>(watched)))) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QChar key(13);
            app::Application::instance().run([&] { FormKeyPress(this, key); });
            if (key.isNull()) return true;
        }
    }
    return TF_Global_Form5::eventFilter(watched, event);
}
