#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

class QWidget;

// The library's start-up, its exported operations and its teardown, in C++ (the exports wrap them).
namespace frame
{

// Runs once: the UI platform's initialisation (a QApplication only when the host has none), the five
// globals created hidden in their order, the short date format.
void startUp();
bool isStarted();
// LibExit: frees the globals in their order and finalises the platform; a second call does nothing.
void shutDown();

void DBSync(quint32 handle);
QString ParametrosSessao();
void Ex_F_RPesagemConferenciaCarcaca(bool modal);
void MostraFormulario(QWidget *form, bool modal);

// The workstation's clock, replaceable by tests.
void setLocalClock(std::function<QDateTime()> clock);

} // namespace frame
