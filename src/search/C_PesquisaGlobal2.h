#pragma once

#include <QDialog>

// Record search dialog; created hidden at library start-up and reused for every search.
class TF_PesquisaGlobal2 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
