#pragma once

#include <QDialog>

// Record search dialog; created hidden at library start-up and reused for every search.
class TF_PesquisaGlobal5 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
