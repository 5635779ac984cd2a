#pragma once

#include "search/SearchDialog.h"

// The search dialog with locate: a word search over one column of the caller's statement; a search that
// finds one row confirms it.
class TF_PesquisaGlobal5 : public TSearchDialog
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);

    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField);

protected:
    void FormShow() override;
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
