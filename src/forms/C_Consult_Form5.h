#pragma once

#include "forms/C_Form5.h"

class QPrinter;
class QToolButton;
class TDBGrid;

// The base of consultation windows: the single form with a toolbar for searching, details, printing and
// charts, and a title click that re-sorts a grid's query on the server by rewriting the end of its text.
class TF_Consult_Form5 : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *owner = nullptr);
    ~TF_Consult_Form5() override;

    QWidget *ToolButton1;
    QToolButton *B_Localiza;
    QToolButton *b_detalhe;
    QToolButton *b_imprime;
    QToolButton *b_grafico;
    QPrinter *PrintDialog1;

    // The focused control loses the focus, so that its exit handling runs; derived forms call it first.
    virtual void B_LocalizaClick(QObject *sender);
    // Sorts the grid's query by the field of the clicked column (a column of the grid's model).
    void CliqueTitulo(TDBGrid *grid, int column);
};
