#pragma once

#include "forms/C_Consult_Form5.h"
#include "rowfiles/rowfiles.h"

namespace lang
{
class LangComponent;
}
class QComboBox;
class QLabel;
class QLineEdit;
namespace db
{
class Query;
}
namespace rw
{
class Report;
}

// The export dialog: a format (spreadsheet or PDF) and a file path; "&Salvar" writes the caller's dataset or
// report through the services of a hidden print form.
class TF_RelatorioExportar : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *owner = nullptr);

    QLabel *Label1;
    QComboBox *cxComboFormaExportar;
    QLabel *Label11;
    QLineEdit *caminho;
    QToolButton *b_arquivo;
    lang::LangComponent *siLang_F_RelatorioExportar = nullptr;

    db::Query *Q_Registro = nullptr;
    rw::Report *ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;
    rowfiles::FileShape Colunas; // the spreadsheet's columns (empty: all)

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void FormDestroy(QObject *sender) override;
    void b_arquivoClick(QObject *sender);
    void B_LocalizaClick(QObject *sender) override;

    // The selected format: 0 "Excel", 1 "PDF", -1 for a typed text that matches no item (taken as PDF).
    int formatIndex() const;
};

extern TF_RelatorioExportar *F_RelatorioExportar;
