#include "reportwriter/devices.h"

#include "app/uiservices.h"
#include "files/outputfiles.h"
#include "reportwriter/report.h"

#include <QFile>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>

#include <algorithm>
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

void paintAll(QPainter &painter, const Document &document, int resolution, const QPageRanges &chosen)
{
    const double scale = resolution / 72.0;
    bool first = true;
    for (const Page &p : document.pages) {
        if (!chosen.isEmpty() && !chosen.contains(p.number)) continue;
        if (!first) static_cast<QPagedPaintDevice *>(painter.device())->newPage();
        first = false;
        painter.save();
        painter.scale(scale, scale);
        paintPage(painter, p);
        painter.restore();
    }
}

// Qt's print dialog also hands the page list to CUPS as the job's "page-ranges" option, kept among the
// engine's CUPS options (a private property key of Qt's CUPS support).
void dropQueuePageRanges(QPrinter &printer)
{
    const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    QPrintEngine *engine = printer.printEngine();
    const QVariant value = engine->property(cupsOptions);
    if (!value.isValid()) return;
    QStringList options = value.toStringList(); // name, value, name, value...
    for (qsizetype i = 0; i + 1 < options.size();) {
        if (options[i] == QLatin1String("page-ranges"))
            options.remove(i, 2);
        else
            i += 2;
    }
    engine->setProperty(cupsOptions, options);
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
    // The pages chosen ("2,5", "3-4") are painted here, each once; the job then holds just them, so the
    // printer is told to print all of it (the queue would otherwise pick from the picked pages again).
    const QPageRanges chosen =
        printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    if (!chosen.isEmpty() && std::none_of(document.pages.begin(), document.pages.end(),
                                          [&](const Page &p) { return chosen.contains(p.number); }))
        throw std::runtime_error(
            QStringLiteral("O relatório não tem as páginas %1.").arg(chosen.toString()).toStdString());
    printer.setPrintRange(QPrinter::AllPages);
    printer.setPageRanges(QPageRanges());
    dropQueuePageRanges(printer);
    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("The printer is not available");
    paintAll(painter, document, printer.resolution(), chosen);
    if (!painter.end()) throw std::runtime_error("The printer did not take the report");
    if (!target.isEmpty()) output.commit();
    return true;
}

} // namespace rw
