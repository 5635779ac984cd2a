#pragma once

#include "forms/C_Form5.h"

class QLabel;
class QToolButton;
class TDBGrid;
namespace db
{
class Query;
}
namespace rw
{
class Report;
class Label;
class QueryDataSource;
} // namespace rw

// The list of the inconsistencies an online accounting posting recorded, with a print button for the same
// list as a report. Created by the exception dialog for one error and released after it.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    void FormCreate(QObject *sender) override;
    void FormShow(QObject *sender) override;
    void B_ImprimeClick(QObject *sender);
    void RelatorioBeforePrint(QObject *sender);

    QWidget *ToolButton1;
    QToolButton *B_Imprime;
    TDBGrid *cxGrid1;
    QLabel *footerCount; // the grid's footer under the Empresa column
    db::Query *Q_Inconsistencia;
    rw::Report *Relatorio;
    rw::QueryDataSource *Q_Relatorio;
    rw::Label *pplbEmpresa;
    rw::Label *pplbPeriodo;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

private:
    void showColumns();
    void buildReport();
};

extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
