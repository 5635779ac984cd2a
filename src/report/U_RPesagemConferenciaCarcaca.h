#pragma once

#include <QPointer>
#include <QWidget>

// The carcass weighing check report form.
class TF_RPesagemConferenciaCarcaca : public QWidget
{
    Q_OBJECT
public:
    explicit TF_RPesagemConferenciaCarcaca(QWidget *owner = nullptr);

Q_SIGNALS:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern QPointer<TF_RPesagemConferenciaCarcaca> F_RPesagemConferenciaCarcaca;
