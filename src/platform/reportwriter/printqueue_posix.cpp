/*
 * Turns the flat option list into CUPS options, settles the queue and submits the PDF as one job,
 * with job number 0 raised as an exception.
 */
#include "reportwriter/printqueue.h"

#include <QFile>

#include <cups/cups.h>

#include <stdexcept>

namespace rw
{

bool queuesTakeFiles()
{
    return true;
}

void submitToQueue(const QString &queue, const QString &pdfPath, const QString &title,
                   const QStringList &options)
{
    cups_option_t *cupsOptions = nullptr;
    int count = 0;
    // A trailing name without a value is dropped: five entries give two options.
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        count = cupsAddOption(options[i].toUtf8().constData(), options[i + 1].toUtf8().constData(), count,
                              &cupsOptions);
    // With no default queue the null becomes an empty name, which yields job 0 without a print
    // call.
    const QByteArray name = queue.isEmpty() ? QByteArray(cupsGetDefault()) : queue.toUtf8();
    const int job = name.isEmpty() ? 0
                                   : cupsPrintFile(name.constData(), QFile::encodeName(pdfPath).constData(),
                                                   title.toUtf8().constData(), count, cupsOptions);
    // Freed ahead of the throw, so a refused job leaks nothing.
    cupsFreeOptions(count, cupsOptions);
    if (job == 0)
        throw std::runtime_error(QStringLiteral("A impressora %1 não aceitou o relatório: %2")
                                     .arg(QString::fromUtf8(name), QString::fromUtf8(cupsLastErrorString()))
                                     .toStdString());
}

} // namespace rw
