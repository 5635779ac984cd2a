#include "forms/C_Print_Form5.h"

#include "app/application.h"
#include "app/silentabort.h"
#include "app/uiservices.h"
#include "data/U_Datamodule_Library.h"
#include "forms/FormParts.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "lang/langcomponent.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPrinter>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

QToolButton *runButton(QWidget *bar, const QString &name, const QString &caption, const QString &hint,
                       bool visible)
{
    QToolButton *b = flatButton(bar, name, caption, hint);
    b->setVisible(visible);
    bar->layout()->addWidget(b);
    return b;
}

using Entry = lang::LangComponent::Entry;

void addTranslations(lang::LangComponent *t)
{
    t->setLanguageNames({QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});
    const Entry entries[] = {
        {QString(),
         QStringLiteral("caption"),
         {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")}},
        {QStringLiteral("B_Visualiza"),
         QStringLiteral("caption"),
         {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")}},
        {QStringLiteral("B_Imprime"),
         QStringLiteral("caption"),
         {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")}},
        {QStringLiteral("B_Envia"),
         QStringLiteral("caption"),
         {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")}},
        {QStringLiteral("B_Sair"),
         QStringLiteral("caption"),
         {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}},
        {QStringLiteral("B_Visualiza"),
         QStringLiteral("hint"),
         {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"),
          QStringLiteral("View the report on video")}},
        {QStringLiteral("B_Imprime"),
         QStringLiteral("hint"),
         {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"),
          QStringLiteral("Print the report")}},
        {QStringLiteral("B_Envia"),
         QStringLiteral("hint"),
         {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")}},
        {QStringLiteral("B_Sair"),
         QStringLiteral("hint"),
         {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"),
          QStringLiteral("Close the window")}},
    };
    for (const Entry &e : entries)
        t->addEntry(e);
    const std::pair<const char *, QStringList> messages[] = {
        {"Warning", {QStringLiteral("Warning"), QStringLiteral("Advertencia"), QStringLiteral("Warning")}},
        {"Error", {QStringLiteral("Error"), QStringLiteral("Error"), QStringLiteral("Error")}},
        {"Information",
         {QStringLiteral("Information"), QStringLiteral("Información"), QStringLiteral("Information")}},
        {"Confirm", {QStringLiteral("Confirm"), QStringLiteral("Confirmar"), QStringLiteral("Confirm")}},
        {"Yes", {QStringLiteral("&Yes"), QStringLiteral("&Sí"), QStringLiteral("&Yes")}},
        {"No", {QStringLiteral("&No"), QStringLiteral("&No"), QStringLiteral("&No")}},
        {"OK", {QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")}},
        {"Cancel", {QStringLiteral("Cancel"), QStringLiteral("Cancelar"), QStringLiteral("Cancel")}},
        {"Abort", {QStringLiteral("&Abort"), QStringLiteral("&Abortar"), QStringLiteral("&Abort")}},
        {"Retry", {QStringLiteral("&Retry"), QStringLiteral("&Reintente"), QStringLiteral("&Retry")}},
        {"Ignore", {QStringLiteral("&Ignore"), QStringLiteral("&Pasar por alto"), QStringLiteral("&Ignore")}},
        {"All", {QStringLiteral("&All"), QStringLiteral("&Todo"), QStringLiteral("&All")}},
        {"NoToAll",
         {QStringLiteral("N&o to All"), QStringLiteral("N&o a todo"), QStringLiteral("N&o to All")}},
        {"YesToAll",
         {QStringLiteral("Yes to &All"), QStringLiteral("Sí &a todo"), QStringLiteral("Yes to &All")}},
        {"Help", {QStringLiteral("&Help"), QStringLiteral("&Ayudar"), QStringLiteral("&Help")}},
    };
    for (const auto &[key, texts] : messages)
        t->addMessageText(QString::fromLatin1(key), texts);
}

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget *owner) : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setWindowTitle(QStringLiteral("Relatorio"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(481, 199);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);

    const ToolbarStrip strip = addToolbarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.top;
    ToolBar1 = strip.bar;
    Bevel_Panel = strip.bevel;
    B_Visualiza = runButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                            QStringLiteral("Exibir o relatório em vídeo"), true);
    B_Imprime = runButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                          QStringLiteral("Imprimir o relatório"), true);
    B_Exportar = runButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                           QStringLiteral("Exportar"), false);
    B_Envia = runButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                        QStringLiteral("Enviar E-mail"), false);
    B_Sair = runButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                       QStringLiteral("Fechar a janela"), true);
    auto *divider = new QFrame(ToolBar1);
    divider->setObjectName(QStringLiteral("ToolButton1"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(8);
    ToolButton1 = divider;
    strip.buttons->addWidget(divider);
    strip.buttons->addStretch();

    PrintDialog1 = new QPrinter(QPrinter::HighResolution);
    siLang_F_Print_Form5 = new lang::LangComponent(this, QStringLiteral("siLang_F_Print_Form5"));
    addTranslations(siLang_F_Print_Form5);

    // The layout's bindings; a derived form may rebind them before creation.
    OnVisualizaClick = [this](QObject *s) { B_VisualizaClick(s); };
    OnImprimeClick = [this](QObject *s) { B_ImprimeClick(s); };
    connect(B_Sair, &QToolButton::clicked, this, app::guarded([this] { B_SairClick(B_Sair); }));
    qApp->installEventFilter(this);
}

TF_Print_Form5::~TF_Print_Form5()
{
    delete PrintDialog1;
}

void TF_Print_Form5::ToolButton6Click(QObject *)
{
    close();
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    PrintDialog1->setPrintRange(QPrinter::AllPages);
    app::ui().printDialog(this, PrintDialog1);
}

void TF_Print_Form5::B_SairClick(QObject *)
{
    close();
}

void TF_Print_Form5::FormCreate(QObject *)
{
    QApplication::processEvents();
    EventoVisualizaFilho = OnVisualizaClick;
    EventoImprimeFilho = OnImprimeClick;
    connect(B_Visualiza, &QToolButton::clicked, this,
            app::guarded([this] { GuardedVisualizaClick(B_Visualiza); }));
    connect(B_Imprime, &QToolButton::clicked, this, app::guarded([this] { GuardedImprimeClick(B_Imprime); }));
    BotaoClicado = false;
    // The translations follow the library's dispatcher; a form created later starts in its language.
    if (DataModule_Library) siLang_F_Print_Form5->attach(DataModule_Library->siLangDispatcher_Main);
}

void TF_Print_Form5::FormKeyPress(QObject *, QChar &key)
{
    handleEnterKey(this, key);
}

void TF_Print_Form5::FormShow(QObject *) {}
void TF_Print_Form5::B_VisualizaClick(QObject *) {}
void TF_Print_Form5::B_ImprimeClick(QObject *) {}

void TF_Print_Form5::guardedRun(const ClickHandler &handler, QObject *sender)
{
    // The focused control loses the focus first: its exit handling (a typed code's validation) runs now and
    // may end the click.
    QWidget *focused = focusWidget();
    if (focused) {
        focused->clearFocus();
        if (auto *edit = qobject_cast<TNumEdit *>(focused); edit && !edit->lastExitSucceeded())
            app::silentAbort();
    }
    if (BotaoClicado) app::silentAbort();
    BotaoClicado = true;
    try {
        if (handler) handler(sender);
    } catch (...) {
        BotaoClicado = false;
        throw;
    }
    BotaoClicado = false;
}

void TF_Print_Form5::GuardedVisualizaClick(QObject *sender)
{
    guardedRun(EventoVisualizaFilho, sender);
}
void TF_Print_Form5::GuardedImprimeClick(QObject *sender)
{
    guardedRun(EventoImprimeFilho, sender);
}

void TF_Print_Form5::Preview(QObject *, rw::Report *report)
{
    F_Preview = new TF_Preview(app::Application::instance().ownerWindow());
    TF_Preview *preview = F_Preview;
    try {
        preview->Execute(report);
    } catch (...) {
        F_Preview = nullptr;
        preview->deleteLater();
        throw;
    }
    F_Preview = nullptr;
    preview->deleteLater();
}

void TF_Print_Form5::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    app::Application::instance().run([this] { FormShow(this); });
}

bool TF_Print_Form5::eventFilter(QObject *watched, QEvent *event)
{
    if (previewEnterKey(this, watched, event, [this](QChar &key) { FormKeyPress(this, key); })) return true;
    return QWidget::eventFilter(watched, event);
}
