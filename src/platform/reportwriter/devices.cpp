#include "reportwriter/devices.h"

#include "app/uiservices.h"
#include "files/outputfiles.h"
#include "reportwriter/report.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <stdexcept>

namespace rw
{

void Report::print()
{
    const QString device = deviceType.toUpper();
    if (device == QLatin1String("SCREEN")) {
        generate();
    } else if (device == QLatin1String("PRINTER")) {
        if (!printDocument(generate(), page, showPrintDialog, printerOutputFileName, dialogParent))
            return; // cancelled in the print dialog: nothing was printed
    } else if (device == QLatin1String("PDFFILE")) {
        if (textFileName.isEmpty()) throw std::runtime_error("No output file name for the PDF device");
        files::OutputSet output;
        writePdf(generate(), output.add(textFileName), page.documentName, textFileName);
        output.commit();
    } else {
        throw std::runtime_error(("Unknown output device " + deviceType).toStdString());
    }
    Q_EMIT printed();
}

namespace
{

QPageLayout layoutFor(const QSizeF &paperMm)
{
    const bool landscape = paperMm.width() > paperMm.height();
    const QSizeF portrait = landscape ? QSizeF(paperMm.height(), paperMm.width()) : paperMm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

void paintAll(QPainter &painter, const Document &document, int resolution, int from, int to)
{
    const double scale = resolution / 72.0;
    bool first = true;
    for (const Page &p : document.pages) {
        if (p.number < from || (to > 0 && p.number > to)) continue;
        if (!first) static_cast<QPagedPaintDevice *>(painter.device())->newPage();
        first = false;
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, p);
        painter.restore();
    }
}

} // namespace

bool printDocument(const Document &document, const PageSetup &page, bool showDialog,
                   const QString &outputFileName, QWidget *dialogParent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(page.documentName);
    printer.setPageLayout(layoutFor(document.pageSizeMm));
    printer.setFullPage(true);
    if (!outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFileName);
    }
    printer.setFromTo(1, static_cast<int>(document.pages.size()));
    if (showDialog && !app::ui().printDialog(dialogParent, &printer)) return false;
    // Printing to a file goes by the output files' rules: staged, put in place whole, never over the open
    // database or a folder (Qt's engine would truncate whatever the name in the dialog names).
    files::OutputSet output;
    const QString target =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (!target.isEmpty()) printer.setOutputFileName(output.add(target));
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("The printer is not available");
    paintAll(painter, document, printer.resolution(), std::max(1, printer.fromPage()), printer.toPage());
    if (!painter.end()) throw std::runtime_error("The printer did not take the report");
    if (!target.isEmpty()) output.commit();
    return true;
}

} // namespace rw
