#pragma once

#include <QDialog>

#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

// The application-wide exception dialog: shows the database's text for an exception and keeps the technical
// one for the clipboard; an error of the online accounting posting lists its inconsistencies instead.
class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *owner = nullptr);

    // The exception handler installed by DBSync; returns when the dialog or the list has been closed.
    void Translate(QObject *sender, std::exception_ptr e);

    void SpeedButton1Click(QObject *sender);
    void Copiarinformaestcnicas1Click(QObject *sender);

    QLabel *Image1;
    QLabel *Image2;
    QPlainTextEdit *Memo1;
    QToolButton *SpeedButton1;
    QMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;

    QString sMensagemTecnica;

private:
    void showMessage(const QString &text);
    void accountingInconsistencies();
};

extern TF_Erro *F_Erro;
