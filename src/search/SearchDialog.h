#pragma once

#include <QDialog>
#include <QVariant>

class QComboBox;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class TDBGrid;

namespace db
{
class Query;
}

// What the search dialogs offer: the list alone, or the list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

// The search dialog that wraps the caller's statement and filters and sorts it on the server: the common
// body of the dialogs with locate and with predicate, which differ in what `Variant` sets.
class TSearchDialog : public QDialog
{
    Q_OBJECT
public:
    struct Variant {
        QString name;
        QSize size;
        QStringList operators;
        bool hideRowId;         // a ROWID column is neither shown nor offered
        bool singleMatchCloses; // a search that finds one row confirms it
        bool searchButtonInToolbar;
        QString searchCaption;
        bool wordBoxMenu; // the search menu belongs to the word box alone, not to the whole search panel
    };

    TSearchDialog(const Variant &variant, QWidget *owner);

    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Localiza; // the search command ("&Localizar" on the tool bar or "&Pesquisar" in the panel)
    QWidget *Panel1;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QLineEdit *Word_Search;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    TDBGrid *DBGrid1;
    db::Query *Query;
    QMenu *PopupMenu1;
    QMenu *PopupMenu2;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QAction *Localizar1;

    bool wordSearchMode() const { return wordSearch_; }

    void B_OKClick();
    void B_CancelaClick();
    void B_LocalizaClick();
    void DBGrid1TitleClick(int column);
    void Word_SearchChange();

protected:
    QVariant openDialog(const QString &sql, int resultField, int defaultField, int defaultOperator,
                        pgStyle style, const QString &orderField);
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void FormShow();
    void QueryAfterOpen();

    Variant variant_;
    bool wordSearch_ = false;
};
