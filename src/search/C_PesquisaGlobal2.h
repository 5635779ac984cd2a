#pragma once

#include "search/SearchDialog.h"

// The search dialog with predicate: a column, an operator and a word filter the caller's statement; a search
// never closes the dialog.
class TF_PesquisaGlobal2 : public TSearchDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);
    void setVisible(bool visible) override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
