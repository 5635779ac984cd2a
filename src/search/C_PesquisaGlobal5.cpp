/*
 * Runs a search dialog that hides ROWID, can start sorted by a given column and closes by itself
 * when a search finds a single row. The base class does the work; this code supplies the settings
 * and the first focus.
 */
#include "search/C_PesquisaGlobal5.h"

#include "forms/DBGrid.h"

#include <QLineEdit>

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

// DefaultOperator counts from 1 in this list, so 1 preselects "Iniciado".
TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *owner)
    : TSearchDialog({QStringLiteral("F_PesquisaGlobal5"),
                     QSize(540, 438),
                     {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                      QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                      QStringLiteral(">="), QStringLiteral("<>")},
                     true,
                     true,
                     true,
                     QStringLiteral("&Localizar"),
                     true},
                    owner)
{
}

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    return openDialog(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}

void TF_PesquisaGlobal5::FormShow()
{
    // Selecting the word kept from the last opening lets typing replace it.
    if (wordSearchMode()) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}
