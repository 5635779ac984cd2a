/*
 * Provides the base windows: a toolbar strip, and on top of it a form with a close button, Escape,
 * Enter handling and creation, show and destruction handlers. createForm runs FormCreate after
 * construction, showEvent runs FormShow, and DoDestroy runs FormDestroy while the derived object
 * is still whole. showModal blocks in a local event loop that hideEvent or the form's destruction
 * ends.
 */
#include "forms/C_Form5.h"

#include "app/application.h"
#include "data/U_FuncoesBanco.h"
#include "forms/FormParts.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    // Closing such a form does not by itself count towards ending the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(398, 210);
    const ToolbarStrip strip = addToolbarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.top;
    ToolBar1 = strip.bar;
    Bevel_Panel = strip.bevel;
    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"), 26);
    Panel_Separator_1->setFixedWidth(1);
    strip.buttons->addWidget(Panel_Separator_1);
    strip.buttons->addStretch();
}

QToolButton *TF_Global_Form5::addToolButton(const QString &name, const QString &caption, const QString &hint)
{
    QToolButton *b = flatButton(ToolBar1, name, caption, hint);
    auto *layout = static_cast<QHBoxLayout *>(ToolBar1->layout());
    // Inserts before the closing stretch, so buttons line up from the left in the order of the
    // calls.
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
    // The action is added to the form as well as to the menu, so that Escape works while the menu
    // is closed.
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
    // Deleted without destroyForm: only the base's own clean-up can still run here.
    if (!destroyed_) app::Application::instance().run([this] { TF_Single_Form5::FormDestroy(this); });
}

void TF_Single_Form5::DoDestroy()
{
    if (destroyed_) return;
    // Set before the handler runs, so that neither a nested call nor the destructor runs it a
    // second time, even if it fails.
    destroyed_ = true;
    app::Application::instance().run([this] { FormDestroy(this); });
}

void destroyForm(QWidget *form)
{
    if (auto *single = qobject_cast<TF_Single_Form5 *>(form)) single->DoDestroy();
    delete form;
}

void TF_Single_Form5::showModal()
{
    QEventLoop loop;
    // The form may be deleted while the loop runs; this pointer then turns null and the member
    // below is not touched.
    QPointer<TF_Single_Form5> self(this);
    modalLoop_ = &loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setWindowModality(Qt::ApplicationModal);
    show();
    // If the show handler already closed the form, the quit came before the loop started and would
    // not stop it, so the loop must not be entered.
    if (isVisible()) loop.exec();
    if (self) modalLoop_ = nullptr;
}

void TF_Single_Form5::hideEvent(QHideEvent *event)
{
    TF_Global_Form5::hideEvent(event);
    if (modalLoop_) modalLoop_->quit();
}

bool TF_Single_Form5::event(QEvent *event)
{
    // deleteLater arrives here as an event, the last moment at which the derived form's own
    // FormDestroy can be reached.
    if (event->type() == QEvent::DeferredDelete) DoDestroy();
    return TF_Global_Form5::event(event);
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
    // Going through the button gives Escape the same path as a click, and a disabled button blocks
    // both.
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
    // The position is settled before the base handles the show; a restore from minimised keeps the
    // position it had.
    if (!event->spontaneous() && isWindow()) placeOnFirstShow(this);
    TF_Global_Form5::showEvent(event);
    // When the form is shown, not when the window system restores it from minimised (a spontaneous show).
    if (!event->spontaneous()) app::Application::instance().run([this] { FormShow(this); });
}

bool TF_Single_Form5::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the application, so it also receives events of other windows;
    // returning true stops the key from reaching its control.
    if (previewEnterKey(this, watched, event, [this](QChar &key) { FormKeyPress(this, key); })) return true;
    return TF_Global_Form5::eventFilter(watched, event);
}
