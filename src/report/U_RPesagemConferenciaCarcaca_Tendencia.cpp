/*
 * A dialog that asks for the first and last day of a trend and hands them back only when they form
 * an acceptable range. The constructor builds the fields, fills in a default range and sets the
 * captions' translations. Both the OK and the export button end in B_OKClick, which asks
 * report::trendRangeProblem and either shows its message or accepts. After an accepted run the
 * caller reads from(), to() and exportar() to learn the range and which of the two buttons was
 * used.
 */
#include "report/U_RPesagemConferenciaCarcaca_Tendencia.h"

#include "app/uiservices.h"
#include "forms/DateEdit.h"
#include "forms/FormParts.h"
#include "report/parameters.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TF_TendenciaPeriodo::TF_TendenciaPeriodo(const QDate &last, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_TendenciaPeriodo"));
    setWindowTitle(QStringLiteral("Tendência"));
    auto *root = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    edtInicio = new TDateEdit(this);
    edtInicio->setObjectName(QStringLiteral("edtInicio"));
    edtFim = new TDateEdit(this);
    edtFim->setObjectName(QStringLiteral("edtFim"));
    // An invalid date, as from a form without one, falls back to today.
    const QDate end = last.isValid() ? last : QDate::currentDate();
    // Both ends belong to the range, so 30 days are 29 steps back: an end of 30/06 gives a start
    // of 01/06.
    edtInicio->setDate(end.addDays(-29));
    edtFim->setDate(end);
    // The labels carry object names because the translation table below finds its targets by them;
    // a renamed label has to be renamed there too.
    const auto caption = [this](const QString &name, const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };
    fields->addRow(caption(QStringLiteral("lblInicio"), QStringLiteral("De:"), edtInicio), edtInicio);
    fields->addRow(caption(QStringLiteral("lblFim"), QStringLiteral("Até:"), edtFim), edtFim);
    root->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Exportar = new QPushButton(QStringLiteral("&Exportar"), this);
    B_Exportar->setObjectName(QStringLiteral("B_Exportar"));
    B_Cancela = new QPushButton(QStringLiteral("&Cancela"), this);
    B_Cancela->setObjectName(QStringLiteral("B_Cancela"));
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Exportar);
    buttons->addWidget(B_Cancela);
    root->addLayout(buttons);
    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Exportar, &QPushButton::clicked, this, [this] { B_ExportarClick(); });
    connect(B_Cancela, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in "De:" moves to "Até:", as Enter moves to the next field in the form; in "Até:" it is OK.
    edtInicio->installEventFilter(this);
    // The session's language, as the forms have it.
    addTranslations(
        this, QStringLiteral("siLang_F_TendenciaPeriodo"),
        {
            {objectName(),
             QStringLiteral("caption"),
             {QStringLiteral("Tendência"), QStringLiteral("Tendencia"), QStringLiteral("Trend")}},
            {QStringLiteral("lblInicio"),
             QStringLiteral("caption"),
             {QStringLiteral("De:"), QStringLiteral("Desde:"), QStringLiteral("From:")}},
            {QStringLiteral("lblFim"),
             QStringLiteral("caption"),
             {QStringLiteral("Até:"), QStringLiteral("Hasta:"), QStringLiteral("To:")}},
            {QStringLiteral("B_OK"),
             QStringLiteral("caption"),
             {QStringLiteral("&OK"), QStringLiteral("&Aceptar"), QStringLiteral("&OK")}},
            {QStringLiteral("B_Exportar"),
             QStringLiteral("caption"),
             {QStringLiteral("&Exportar"), QStringLiteral("&Exportar"), QStringLiteral("&Export")}},
            {QStringLiteral("B_Cancela"),
             QStringLiteral("caption"),
             {QStringLiteral("&Cancela"), QStringLiteral("&Cancelar"), QStringLiteral("&Cancel")}},
        });
}

bool TF_TendenciaPeriodo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtInicio && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is the main key and Enter the keypad's; both count.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtFim->setFocus(Qt::TabFocusReason);
            edtFim->selectAll();
            // Consumes the key. Passed on, it would reach the dialog, whose default button is OK,
            // and close it before the last day is entered.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QDate TF_TendenciaPeriodo::from() const
{
    return edtInicio->Date();
}

QDate TF_TendenciaPeriodo::to() const
{
    return edtFim->Date();
}

void TF_TendenciaPeriodo::B_OKClick()
{
    if (const auto problem = report::trendRangeProblem(from(), to())) {
        app::messageDlg(*problem, app::MsgIcon::Warning, app::Ok);
        return;
    }
    accept();
}

// The flag is raised before the check, so it already holds when accept() ends the dialog. A
// refused range takes it back; otherwise a later plain OK would be read as an export.
void TF_TendenciaPeriodo::B_ExportarClick()
{
    exportar_ = true;
    B_OKClick();
    if (result() != QDialog::Accepted) exportar_ = false;
}
