#pragma once

#include <QDialog>

#include <exception>

// The application-wide exception dialog: shows the user's text for an exception and keeps the technical one.
class TF_Erro : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *owner = nullptr);

    // The exception handler installed by DBSync.
    void Translate(QObject *sender, std::exception_ptr e);

    QString sMensagemTecnica;
};

extern TF_Erro *F_Erro;
