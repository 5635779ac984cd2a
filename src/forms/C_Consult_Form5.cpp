/*
 * Gives consultation windows their shared toolbar and re-sorts a grid by rewriting the query's
 * text and opening it again, so the database does the sorting. Marker comments inside the SQL tell
 * CliqueTitulo where an earlier ordering starts, so repeated clicks replace it instead of piling
 * up. The search button runs a virtual handler that derived forms extend.
 */
#include "forms/C_Consult_Form5.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "db/field.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "forms/DBGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPrinter>
#include <QToolButton>

TF_Consult_Form5::TF_Consult_Form5(QWidget *owner) : TF_Single_Form5(owner)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
                   Qt::WindowSystemMenuHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    ToolButton1 = new QWidget(ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedWidth(8);
    auto *bar = static_cast<QHBoxLayout *>(ToolBar1->layout());
    bar->insertWidget(bar->count() - 1, ToolButton1);
    const auto button = [this](const char *name, const char *caption, const char *hint) {
        QToolButton *b =
            addToolButton(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromUtf8(hint));
        b->setFixedSize(65, 26);
        return b;
    };
    B_Localiza = button("B_Localiza", "&Localizar", "Localiza um registro");
    B_Localiza->setToolTip(QString()); // follows the form's hint setting, which is off
    b_detalhe = button("b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
    b_imprime = button("b_imprime", "&Imprime", "Imprimir os dados da consulta");
    b_grafico = button("b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
    b_grafico->setVisible(false);
    PrintDialog1 = new QPrinter();
    // Of the buttons added here only this one is connected; the others need a handler from the
    // form that uses them.
    connect(B_Localiza, &QToolButton::clicked, this, app::guarded([this] { B_LocalizaClick(B_Localiza); }));
}

TF_Consult_Form5::~TF_Consult_Form5()
{
    delete PrintDialog1;
}

void TF_Consult_Form5::B_LocalizaClick(QObject *)
{
    // A focused control in another window is left alone.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(TDBGrid *grid, int column)
{
    const app::CursorGuard hourglass(Qt::WaitCursor);
    db::Query *query = grid->query();
    if (!query) return;
    const QString field = query->field(grid->queryModel()->fieldIndex(column)).fieldName();
    QStringList lines = query->sqlText().split(QLatin1Char('\n'));
    int k = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(QLatin1String("/* Clausula ORDER BY */"))) k = i;
    if (k != 0)
        lines = lines.mid(0, k);
    else
        lines << QStringLiteral("/* Clausula WHERE */");
    lines << QStringLiteral("/* Clausula ORDER BY */");
    // The name is quoted, with inner quotes doubled, so it is taken literally: the field DATA
    // gives ORDER BY "DATA".
    lines << QStringLiteral("ORDER BY \"") + QString(field).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                 QLatin1Char('"');
    query->setSql(lines.join(QLatin1Char('\n')));
    query->open(); // a refusal leaves the query closed with the new text and reaches the caller
}
