#include "report/U_RPesagemConferenciaCarcaca.h"

#include <QCloseEvent>

QPointer<TF_RPesagemConferenciaCarcaca> F_RPesagemConferenciaCarcaca;

TF_RPesagemConferenciaCarcaca::TF_RPesagemConferenciaCarcaca(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("F_RPesagemConferenciaCarcaca"));
    setWindowTitle(QStringLiteral("Pesagem Conferência Carcaça"));
    // Closing a library window never ends the host.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(560, 300);
}

void TF_RPesagemConferenciaCarcaca::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted()) Q_EMIT closed();
}
