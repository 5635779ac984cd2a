#pragma once

#include "rowfiles/rowfiles.h"

#include <QWidget>

#include <functional>

class QToolButton;
class QMenu;
class QPrinter;

namespace lang
{
class LangComponent;
}
namespace db
{
class Query;
}
namespace rw
{
class Report;
}

// The base of the report parameter forms: the toolbar with the run buttons behind a click guard, Enter moves
// to the next field, the captions in three languages, the printer dialog and the preview.
class TF_Print_Form5 : public QWidget
{
    Q_OBJECT
public:
    using ClickHandler = std::function<void(QObject *sender)>;

    explicit TF_Print_Form5(QWidget *owner = nullptr);
    ~TF_Print_Form5() override;

    // Runs the creation handler; call once the form is built (see createForm).
    void DoCreate() { FormCreate(this); }

    QWidget *Panel_ToolBar;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    QWidget *Bevel_Panel;
    QToolButton *B_Visualiza;
    QToolButton *B_Imprime;
    QToolButton *B_Exportar;
    QToolButton *B_Envia;
    QToolButton *B_Sair;
    QWidget *ToolButton1;
    QPrinter *PrintDialog1;
    lang::LangComponent *siLang_F_Print_Form5;

    // What the layout binds to the run buttons; a derived form rebinds them before creation.
    ClickHandler OnVisualizaClick;
    ClickHandler OnImprimeClick;

    // Slots for derived forms; the base neither reads nor writes them.
    db::Query *MainTable = nullptr;
    rw::Report *ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    // Published methods; a derived form overrides a handler and calls the base first.
    virtual void ToolButton6Click(QObject *sender);
    virtual void B_ConfiguraClick(QObject *sender);
    virtual void B_SairClick(QObject *sender);
    virtual void FormCreate(QObject *sender);
    virtual void FormKeyPress(QObject *sender, QChar &key);
    virtual void FormShow(QObject *sender);
    virtual void B_VisualizaClick(QObject *sender);
    virtual void B_ImprimeClick(QObject *sender);
    void Preview(QObject *sender, rw::Report *report);

    // Export services for derived report forms: the export dialog, a dataset to a workbook (typed cells), a
    // report to PDF, and a dataset to a workbook by the rules of the spreadsheet automation (texts read as
    // numbers or dates). Opening a written workbook tries the desktop's program, then LibreOffice Calc.
    // Colunas: the query's columns the spreadsheet takes, by name (empty: all of them).
    void exportar_relatorio(db::Query *Q_Registro, rw::Report *ppRelatorio, int NumeroTotalColunas,
                            const rowfiles::FileShape &Colunas = {});
    void exportar_excel2(db::Query *Q_Registro, const QString &caminho,
                         const rowfiles::FileShape &Colunas = {});
    void exportar_pdf(rw::Report *ppRelatorio, const QString &caminho);
    void exportar_excel(db::Query *Q_Registro, const QString &caminho, int NumeroTotalColunas);
    void abrir_planilha(const QString &path);
    void abrir_excel(const QString &path);
    void abrir_openoffice(const QString &path);

    bool running() const { return BotaoClicado; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A run button's click: the focused control's exit checks first, then one run at a time.
    void guardedRun(const ClickHandler &handler, QObject *sender);

private:
    void GuardedVisualizaClick(QObject *sender);
    void GuardedImprimeClick(QObject *sender);

    bool BotaoClicado = false;
    ClickHandler EventoVisualizaFilho;
    ClickHandler EventoImprimeFilho;
};

// The hidden print form whose services the export dialog runs.
extern TF_Print_Form5 *F_Print_Form5;
