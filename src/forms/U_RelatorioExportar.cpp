/*
 * Lets the user pick Excel or PDF and a path, then hands the caller's data to a print form that
 * writes the file. FormCreate must run before anything is saved, since it makes that print form;
 * FormDestroy takes it away again. Before saving, the caller sets Q_Registro and Colunas for a
 * spreadsheet, or ppRelatorio for a PDF. The browse button only fills in the path box, so a typed
 * path and a chosen one are saved the same way.
 */
#include "forms/U_RelatorioExportar.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "forms/C_Print_Form5.h"
#include "forms/FormParts.h"
#include "lang/langcomponent.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TF_RelatorioExportar *F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *owner) : TF_Consult_Form5(owner)
{
    // FormCreate looks up the window caption's translation by this name, so it has to be set
    // before then.
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168);
    // Alt+S is Sair's.
    B_Localiza->setText(QStringLiteral("Sal&var"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    // These two inherited buttons have no use in an export, so they are hidden.
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    Label1 = new QLabel(QStringLiteral("Formato"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(14, 78, 56, 16);
    cxComboFormaExportar = new QComboBox(this);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->setEditable(false); // a plain choice: no format can be typed
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(75, 74, 219, 22);
    Label11 = new QLabel(QStringLiteral("Caminho"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label11->setGeometry(13, 108, 56, 16);
    caminho = new QLineEdit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104, 331, 21);
    ignoreAltLetters(caminho); // an Alt key with no button of its own types nothing
    b_arquivo = new QToolButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    b_arquivo->setGeometry(412, 103, 20, 22);
    setTabOrder(cxComboFormaExportar, caminho);
    connect(b_arquivo, &QToolButton::clicked, this, app::guarded([this] { b_arquivoClick(b_arquivo); }));
}

// Each entry below gives a component, a property and its texts in Portuguese, Spanish and English
// order. The save and exit captions must keep different Alt letters within a language: V and S, G
// and S, then S and X.
void TF_RelatorioExportar::FormCreate(QObject *sender)
{
    TF_Consult_Form5::FormCreate(sender);
    // The session's language, as the report form has it.
    siLang_F_RelatorioExportar = addTranslations(
        this, QStringLiteral("siLang_F_RelatorioExportar"),
        {
            {objectName(),
             QStringLiteral("caption"),
             {QStringLiteral("Exportar"), QStringLiteral("Exportar"), QStringLiteral("Export")}},
            {QStringLiteral("Label1"),
             QStringLiteral("caption"),
             {QStringLiteral("Formato"), QStringLiteral("Formato"), QStringLiteral("Format")}},
            {QStringLiteral("Label11"),
             QStringLiteral("caption"),
             {QStringLiteral("Caminho"), QStringLiteral("Ruta"), QStringLiteral("Path")}},
            {QStringLiteral("B_Localiza"),
             QStringLiteral("caption"),
             {QStringLiteral("Sal&var"), QStringLiteral("&Guardar"), QStringLiteral("&Save")}},
            {QStringLiteral("B_Localiza"),
             QStringLiteral("hint"),
             {QStringLiteral("Salvar"), QStringLiteral("Guardar"), QStringLiteral("Save")}},
            {QStringLiteral("B_Sair"),
             QStringLiteral("caption"),
             {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}},
            {QStringLiteral("B_Sair"),
             QStringLiteral("hint"),
             {QStringLiteral("Fechar a tela"), QStringLiteral("Cierre la ventana"),
              QStringLiteral("Close the window")}},
        });
    // The application's window is passed as owner, not this dialog, so the print form's deletion
    // is left to FormDestroy.
    F_Print_Form5 = new TF_Print_Form5(app::Application::instance().ownerWindow());
    F_Print_Form5->setVisible(false);
}

void TF_RelatorioExportar::FormShow(QObject *sender)
{
    TF_Consult_Form5::FormShow(sender);
    // Each showing starts at Excel, whatever was chosen last time; the path is not reset here.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject *sender)
{
    TF_Consult_Form5::FormDestroy(sender);
    delete F_Print_Form5;
    // The pointer is global, so it is cleared to keep other code from reaching the deleted form.
    F_Print_Form5 = nullptr;
}

int TF_RelatorioExportar::formatIndex() const
{
    return cxComboFormaExportar->currentIndex();
}

void TF_RelatorioExportar::b_arquivoClick(QObject *)
{
    // The chooser offers the chosen format's extension.
    const bool pdf = formatIndex() != 0;
    QString chosen =
        app::ui().saveFileName(this, QStringLiteral("Salvar"), caminho->text(),
                               pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("Excel (*.xlsx)"));
    // An empty name means the chooser was cancelled, and the path already in the box stays.
    if (chosen.isEmpty()) return;
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx");
    // The extension is added only to a name without one: with Excel chosen, "rel" becomes
    // "rel.xlsx", while "rel.xls" stays as picked.
    if (!chosen.endsWith(extension, Qt::CaseInsensitive) && QFileInfo(chosen).suffix().isEmpty())
        chosen += extension;
    caminho->setText(chosen);
}

void TF_RelatorioExportar::B_LocalizaClick(QObject *sender)
{
    TF_Consult_Form5::B_LocalizaClick(sender);
    if (caminho->text().isEmpty()) {
        app::messageDlg(
            QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
            app::MsgIcon::Information, app::Ok);
        caminho->setFocus();
        return;
    }
    // Any index but 0 goes on to the PDF branch, the same split b_arquivoClick makes.
    if (formatIndex() == 0) {
        F_Print_Form5->exportar_excel2(Q_Registro, caminho->text(), Colunas);
        return;
    }
    // A path that already names a PDF gets no second suffix.
    QString path = caminho->text();
    // The format may have changed after the path was chosen: "rel.xlsx" is then written as
    // "rel.xlsx.pdf", while "rel.PDF" is kept. The box itself still shows the text as entered.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    F_Print_Form5->exportar_pdf(ppRelatorio, path);
}
