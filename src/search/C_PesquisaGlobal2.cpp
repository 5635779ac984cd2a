/*
 * Runs a search dialog that filters the statement by column, operator and word and stays open
 * whatever the search finds. Open hands the request to the base class without a sort column. The
 * constructor and the overrides here adjust only captions, font, focus and the Enter key;
 * searching, sorting and reading the result stay in TSearchDialog.
 */
#include "search/C_PesquisaGlobal2.h"

#include "forms/DBGrid.h"
#include "forms/FormParts.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

// The order of the operators matters: DefaultOperator counts from 1 in this list, so 1 preselects
// "Contendo" here.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *owner)
    : TSearchDialog({QStringLiteral("F_PesquisaGlobal2"),
                     QSize(705, 440),
                     {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                      QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                      QStringLiteral(">="), QStringLiteral("<>")},
                     false,
                     false,
                     false,
                     QStringLiteral("&Pesquisar"),
                     false},
                    owner)
{
    QFont bold = ComboBox2->font();
    bold.setBold(true);
    ComboBox2->setFont(bold);
    // The base constructor fitted the box before its font was bold, so it is fitted again.
    fitWidth(ComboBox2, 81);
    Pesquisar1->setText(QStringLiteral("&Pesquisar"));
    Localizar1->setText(QStringLiteral("&Localizar"));
    DBGrid1->installEventFilter(this);
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    return openDialog(SQL, ResultField, DefaultField, DefaultOperator, Style, QString());
}

void TF_PesquisaGlobal2::FormShow()
{
    // In the list-only style openDialog has hidden Panel1, so the word box is not visible to the
    // dialog and the focus is left alone.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::setVisible(bool visible)
{
    // FormShow runs inside this call, so the focus is settled before the test below reads it.
    TSearchDialog::setVisible(visible);
    // QDialog::setVisible hands its focus widget a focus-in "by Tab", which selects a line edit's text: the
    // word carried over stays unselected, so that typing adds to it.
    if (visible && focusWidget() == Word_Search) {
        Word_Search->deselect();
        Word_Search->end(false);
    }
}

bool TF_PesquisaGlobal2::eventFilter(QObject *watched, QEvent *event)
{
    // DBGrid1KeyDown: Enter in the grid confirms.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            B_OK->click();
            return true;
        }
    }
    return TSearchDialog::eventFilter(watched, event);
}
