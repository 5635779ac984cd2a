#pragma once

#include <QDialog>

// Record search dialog; created hidden at library start-up and reused for every search.
class TF_PesquisaGlobal : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *owner = nullptr);
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
