#include "errors/U_Erro.h"

#include "app/application.h"
#include "app/uiservices.h"

TF_Erro *F_Erro = nullptr;

TF_Erro::TF_Erro(QWidget *owner) : QDialog(owner, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    resize(479, 208);
}

void TF_Erro::Translate(QObject *, std::exception_ptr e)
{
    sMensagemTecnica = app::exceptionMessage(e);
    app::ui().messageBox(windowTitle(), sMensagemTecnica, app::MsgIcon::Critical, app::Ok);
}
