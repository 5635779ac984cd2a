#pragma once

#include <QDialog>
#include <QVariant>

class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class TDBGrid;

namespace db
{
class Query;
}

// The global search dialog: lists the rows of the caller's query, fills its WordSearch parameter with the
// pattern of the chosen mode, toggles the order of a clicked column, and returns the confirmed row.
class TF_PesquisaGlobal : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *owner = nullptr);

    // Set by the caller before Open.
    db::Query *Query;
    int ResultField = 1;
    bool WordSearch = false;

    QVariant Open();
    // Element `index` (from 1) of the values of the row confirmed last.
    QVariant GetResults(int index) const;
    QVariantList Results;

    // Re-sorts a grid's query by a clicked column: ascending, then descending on the next click.
    static void SortByColumn(TDBGrid *grid, int column);

    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QWidget *Panel1;
    QLabel *Label1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    QLineEdit *Word_Search;
    QToolButton *B_Pesquisa;
    TDBGrid *DBGrid1;
    QMenu *PopupMenu1;
    QMenu *PopupMenu2;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QAction *Pesquisar2;

    void B_PesquisaClick();

protected:
    void showEvent(QShowEvent *event) override;
    void FormShow();

private:
    QString pattern(const QString &word) const;
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
