#pragma once

#include "reportwriter/pagemodel.h"

#include <QString>

class QWidget;

namespace rw
{

struct PageSetup;

// Writes pages to a PDF file (fonts embedded) at fileName itself: give it a path staged by files::OutputSet,
// which puts it in place whole or not at all. Throws std::runtime_error, naming shownName (the target), when
// the file cannot be written.
void writePdf(const Document &document, const QString &fileName, const QString &title,
              const QString &shownName = {});
// Prints pages on a QPrinter-compatible device (the system printer or a file); false when the user cancelled
// the print dialog. Throws std::runtime_error when the printer fails.
bool printDocument(const Document &document, const PageSetup &page, bool showDialog,
                   const QString &outputFileName, QWidget *dialogParent);

} // namespace rw
