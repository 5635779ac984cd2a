#pragma once

#include <QDate>
#include <QDialog>

class TDateEdit;
class QPushButton;

// The trend's range dialog: the first and last slaughter days (by default the 30 days up to the form's date),
// at most a year; then the preview (OK) or the export dialog (Exportar).
class TF_TendenciaPeriodo : public QDialog
{
    Q_OBJECT
public:
    explicit TF_TendenciaPeriodo(const QDate &last, QWidget *owner = nullptr);

    TDateEdit *edtInicio;
    TDateEdit *edtFim;
    QPushButton *B_OK;
    QPushButton *B_Exportar;
    QPushButton *B_Cancela;

    QDate from() const;
    QDate to() const;

    // Whether the dialog was left through Exportar.
    bool exportar() const { return exportar_; }

    // OK and Exportar: accepted when the range holds, else its message and the dialog stays.
    void B_OKClick();
    void B_ExportarClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool exportar_ = false;
};
