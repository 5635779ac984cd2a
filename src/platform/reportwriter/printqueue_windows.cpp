#include "reportwriter/printqueue.h"

#include <stdexcept>

namespace rw
{

// Windows' spooler takes a printer's own language, not a PDF: pages go through Qt's printer.
bool queuesTakeFiles()
{
    return false;
}

void submitToQueue(const QString &, const QString &, const QString &, const QStringList &)
{
    throw std::runtime_error("No print queue takes files here");
}

} // namespace rw
