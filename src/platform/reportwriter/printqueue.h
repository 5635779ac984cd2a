#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

namespace rw
{

// The print dialog's choices for the queue: options as name, value, name, value ... (copies, collation,
// sides, colour, and the queue's own options set in the dialog's Opções).
QStringList queueOptions(QPrinter &printer);

// Whether the system's print queues take a file as a job (CUPS); elsewhere pages go through Qt's printer.
bool queuesTakeFiles();
// Hands a PDF file to the queue the printer names (the default queue when none), the title as the job's
// name. Throws std::runtime_error with the queue's reason when it refuses the job.
void submitToQueue(const QString &queue, const QString &pdfPath, const QString &title,
                   const QStringList &options);

} // namespace rw
