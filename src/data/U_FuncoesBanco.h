#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

// Small questions the library's screens ask the database, each on a short-lived query over "Data_Base".

QDateTime DataHoraServidor();
// The session's current company as an integer variant; a null company reads as 0.
QVariant EmpresaAtual();
// The company's name in upper case (only a to z are raised); "<Todas>" for a code of 0 or less.
QString NomeEmpresa(double codigo);
// The current company's logo; a null image when there is none or it cannot be read (never raises).
QImage LogotipoEmpresa();
// One column of the first row whose key column equals the key; null when there is no row. Table, column,
// key column and condition are names and conditions of the caller's own code, never text typed by a user.
QVariant BuscaValor(const QString &tabela, const QString &campo, const QString &campoChave,
                    const QString &condicao, const QVariant &valorChave);

// Library-wide state written by the single form base.
extern QString NomeFormularioAtual;
extern bool FormularioCriado;
