/*
 * Carries a report's pages from the generator or a finished document to an output device, in the
 * order begin(), addPage() for each page sent, finish(). Report::print() picks the device from
 * deviceType. Printer settles in begin() whether it writes a PDF file, a PDF job for the print
 * queue, or paints through Qt, and its later calls follow that mode. Its list of printed pages
 * links the report's page numbers to positions in the job, which page separation and bookmarks
 * depend on.
 */
#include "reportwriter/devices.h"

#include "app/uiservices.h"
#include "files/outputfiles.h"
#include "reportwriter/generator.h"
#include "reportwriter/pagepainter.h"
#include "reportwriter/printqueue.h"
#include "reportwriter/report.h"

#include <QDir>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

namespace rw
{

// Lays pages out and sends them as they settle, so a long report need not be held whole. A device
// that needs the page count gets it in begin() because the layout runs first; others get 0. When
// begin() refuses, no page is sent, finish() is not called and the result is false.
bool printTo(Generator &generator, Device &device, const QString &title,
             const std::function<void(int)> &progress)
{
    Document &document = generator.document();
    const auto laidOut = [&] {
        if (progress) progress(static_cast<int>(document.pages.size()));
    };
    if (device.needsPageCount())
        while (generator.nextPage())
            laidOut();
    if (!device.begin(document.pageSizeMm, title,
                      device.needsPageCount() ? static_cast<int>(document.pages.size()) : 0))
        return false;
    size_t sent = 0;
    const auto send = [&] {
        // Stops at the first unsettled page even if later ones are ready, which keeps the pages in
        // order. sent carries over between calls, so no page goes out twice.
        for (; sent < document.pages.size() && generator.settled(sent); ++sent) {
            device.addPage(document.pages[sent]);
            // Swapping with an empty vector releases the memory, which clear() would keep
            // reserved.
            if (device.letsPagesGo())
                std::vector<PageItem>().swap(document.pages[sent].items); // outline stays
        }
    };
    while (generator.nextPage()) {
        laidOut();
        send();
    }
    // Pages still unsettled at the loop's last turn get another chance now that the layout has
    // ended; pages laid out in advance for the count go out here too.
    send();
    device.finish(outlineOf(document));
    return true;
}

// Sends a finished document and leaves its pages untouched, so it can be printed again.
bool printTo(const Document &document, Device &device, const QString &title)
{
    if (!device.begin(document.pageSizeMm, title, static_cast<int>(document.pages.size()))) return false;
    for (const Page &p : document.pages)
        device.addPage(p);
    device.finish(outlineOf(document));
    return true;
}

namespace
{

// The "PDFFile" device: a PDF file put in place whole (staged by files::OutputSet) or not at all.
class StagedPdfFile : public Device
{
public:
    explicit StagedPdfFile(const QString &target) : pdf_(output_.add(target), target) {}
    bool begin(const QSizeF &pageSizeMm, const QString &title, int pageCount) override
    {
        return pdf_.begin(pageSizeMm, title, pageCount);
    }
    void addPage(const Page &page) override { pdf_.addPage(page); }
    void finish(const std::vector<OutlineNode> &outline) override
    {
        // The PDF must be complete before commit() puts it in place; an exception here skips the
        // commit.
        pdf_.finish(outline);
        output_.commit();
    }
    bool letsPagesGo() const override { return true; }

private:
    // Must be declared before pdf_, whose constructor argument comes from output_.add().
    files::OutputSet output_;
    PdfFile pdf_;
};

// The size is given upright and the orientation apart: 297 x 210 mm becomes 210 x 297 with
// Landscape. Square paper counts as portrait.
QPageLayout layoutFor(const QSizeF &paperMm)
{
    const bool landscape = paperMm.width() > paperMm.height();
    const QSizeF portrait = landscape ? QSizeF(paperMm.height(), paperMm.width()) : paperMm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Qt's print dialog keeps the queue's options it sets (the page list among them) among the engine's CUPS
// options, a private property key of Qt's CUPS support: name, value, name, value ...
const auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QStringList withoutPageRanges(QStringList options)
{
    // After a removal the next pair slides into place, so i stays put. From "page-ranges", "2,5",
    // "sides", "one-sided" only the last two remain. A trailing name without a value is left
    // alone.
    for (qsizetype i = 0; i + 1 < options.size();) {
        if (options[i] == QLatin1String("page-ranges"))
            options.remove(i, 2);
        else
            i += 2;
    }
    return options;
}

} // namespace

// Builds the options for a job sent as a file: the ones the dialog stored, overwritten by the
// printer's own settings, since Qt does not pass these on for such a job.
QStringList queueOptions(QPrinter &printer)
{
    // The job holds just the pages listed, so the queue must not pick from them again.
    QStringList options = withoutPageRanges(printer.printEngine()->property(kCupsOptions).toStringList());
    // Names sit at even positions, so a match at an odd one is another option's value and is not
    // overwritten. With "copies", "1" in the list and three copies set, index 0 matches and "1"
    // becomes "3"; an absent name is appended.
    const auto set = [&](const QString &name, const QString &value) {
        const qsizetype at = options.indexOf(name);
        if (at >= 0 && at % 2 == 0 && at + 1 < options.size())
            options[at + 1] = value;
        else
            options << name << value;
    };
    set(QStringLiteral("copies"), QString::number(printer.copyCount()));
    set(QStringLiteral("multiple-document-handling"),
        printer.collateCopies() ? QStringLiteral("separate-documents-collated-copies")
                                : QStringLiteral("separate-documents-uncollated-copies"));
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        set(QStringLiteral("sides"), QStringLiteral("one-sided"));
        break;
    case QPrinter::DuplexAuto:
        set(QStringLiteral("sides"),
            landscape ? QStringLiteral("two-sided-short-edge") : QStringLiteral("two-sided-long-edge"));
        break;
    case QPrinter::DuplexLongSide:
        set(QStringLiteral("sides"), QStringLiteral("two-sided-long-edge"));
        break;
    case QPrinter::DuplexShortSide:
        set(QStringLiteral("sides"), QStringLiteral("two-sided-short-edge"));
        break;
    }
    if (printer.colorMode() == QPrinter::GrayScale)
        set(QStringLiteral("print-color-mode"), QStringLiteral("monochrome"));
    // A PostScript queue converts the PDF with this renderer (cups-filters' pdftops): poppler keeps the
    // fonts as fonts, where Ghostscript, the default, left no text (measured on a cups-pdf queue).
    // Queues that take PDF ignore it.
    set(QStringLiteral("pdftops-renderer"), QStringLiteral("pdftops"));
    return options;
}

// Members are destroyed in reverse order, so the painter goes before the printer it paints on, and
// the PDF writer before the temporary file and the output set that hold its target.
struct Printer::State {
    enum class Mode { File, Queue, Painter };
    bool showDialog;
    QString outputFileName;
    QWidget *dialogParent;
    QString title;
    Mode mode = Mode::Painter;
    std::unique_ptr<QPrinter> printer;
    QPageRanges chosen;
    files::OutputSet output;
    std::unique_ptr<QTemporaryFile> job;
    std::unique_ptr<PdfFile> pdf;
    QPainter painter;
    int seen = 0;             // pages offered so far
    std::vector<int> printed; // the report's 0-based pages in the job, in order
};

Printer::Printer(bool showDialog, const QString &outputFileName, QWidget *dialogParent)
    : s_(std::make_unique<State>())
{
    s_->showDialog = showDialog;
    s_->outputFileName = outputFileName;
    s_->dialogParent = dialogParent;
}

Printer::~Printer()
{
    // The painter is still active here when printing stopped before finish(), for example on an
    // exception.
    if (s_->painter.isActive()) s_->painter.end();
}

bool Printer::begin(const QSizeF &pageSizeMm, const QString &title, int pageCount)
{
    s_->title = title;
    s_->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter &printer = *s_->printer;
    printer.setDocName(title);
    printer.setPageLayout(layoutFor(pageSizeMm));
    printer.setFullPage(true);
    if (!s_->outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(s_->outputFileName);
    }
    // The upper end is at least 1, so an unknown or zero count does not give a range that runs
    // backwards.
    printer.setFromTo(1, std::max(pageCount, 1));
    if (s_->showDialog && !app::ui().printDialog(s_->dialogParent, &printer)) return false;
    // The pages listed ("2,5", "3-4") are sent here, each once.
    s_->chosen = printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges();
    // An empty selection means the whole report. Otherwise one existing page is enough: of 5
    // pages, "4-9" prints 4 and 5, while "7-9" throws before any output is prepared.
    bool any = s_->chosen.isEmpty();
    for (int n = 1; n <= pageCount && !any; ++n)
        any = s_->chosen.contains(n);
    if (!any)
        throw std::runtime_error(
            QStringLiteral("O relatório não tem as páginas %1.").arg(s_->chosen.toString()).toStdString());
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Printing to a file goes by the output files' rules: staged, put in place whole, never over the
        // open database or a folder; the file is the report's own PDF.
        const QString target = printer.outputFileName();
        s_->mode = State::Mode::File;
        s_->pdf = std::make_unique<PdfFile>(s_->output.add(target), target);
    } else if (queuesTakeFiles()) {
        s_->mode = State::Mode::Queue;
        s_->job = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("korva-XXXXXX.pdf")));
        // The file gets its real name only when opened, so this comes before fileName() is used.
        if (!s_->job->open()) throw std::runtime_error("The print job's file cannot be made");
        s_->pdf = std::make_unique<PdfFile>(s_->job->fileName());
    } else {
        s_->mode = State::Mode::Painter;
        // addPage() already does the selecting. With "2,5" the job holds two pages, and applying
        // the range again would keep just the second of them.
        printer.setPrintRange(QPrinter::AllPages);
        printer.setPageRanges(QPageRanges());
        printer.printEngine()->setProperty(
            kCupsOptions, withoutPageRanges(printer.printEngine()->property(kCupsOptions).toStringList()));
        if (!s_->painter.begin(&printer)) throw std::runtime_error("The printer is not available");
    }
    // A writer exists in the file and queue modes; in painter mode the painter has already begun.
    if (s_->pdf) s_->pdf->begin(pageSizeMm, title);
    return true;
}

void Printer::addPage(const Page &page)
{
    // Counts skipped pages too, so index stays the report's own page number; the chosen ranges
    // count from 1.
    const int index = s_->seen++;
    if (!s_->chosen.isEmpty() && !s_->chosen.contains(index + 1)) return;
    if (s_->pdf) {
        s_->pdf->addPage(page);
    } else {
        // The painter starts on an open first page, so a new one is needed only between pages;
        // otherwise the job would begin with a blank sheet.
        if (!s_->printed.empty()) s_->printer->newPage();
        // Converts units of 1/72 inch to device pixels: at 600 dpi the factor is about 8.33.
        const double scale = s_->printer->resolution() / 72.0;
        s_->painter.save();
        s_->painter.scale(scale, scale);
        paintPage(s_->painter, page);
        s_->painter.restore();
    }
    s_->printed.push_back(index);
}

void Printer::finish(const std::vector<OutlineNode> &outline)
{
    if (s_->mode == State::Mode::Painter) {
        if (!s_->painter.end()) throw std::runtime_error("The printer did not take the report");
        return;
    }
    // The bookmarks of the pages printed, at their places in the job.
    std::vector<OutlineNode> kept;
    for (OutlineNode node : outline) {
        // With pages 2 and 5 printed, the list is {1, 4}: a bookmark on page index 4 moves to 1,
        // and one on index 2 is dropped.
        const auto at = std::find(s_->printed.begin(), s_->printed.end(), node.page);
        if (at == s_->printed.end()) continue;
        node.page = static_cast<int>(at - s_->printed.begin());
        kept.push_back(node);
    }
    // The PDF has to be finished before it is committed or handed to the queue, as both take the
    // file as it stands.
    s_->pdf->finish(kept);
    if (s_->mode == State::Mode::File)
        s_->output.commit();
    else
        submitToQueue(s_->printer->printerName(), s_->job->fileName(), s_->title, queueOptions(*s_->printer));
}

void Report::print()
{
    // Letter case in deviceType does not matter; an unknown name throws.
    const QString device = deviceType.toUpper();
    if (device == QLatin1String("SCREEN")) {
        generate(); // the viewer's pages
        Q_EMIT printed();
    } else if (device == QLatin1String("PRINTER")) {
        Printer printer(showPrintDialog, printerOutputFileName, dialogParent);
        print(printer);
    } else if (device == QLatin1String("PDFFILE")) {
        if (textFileName.isEmpty()) throw std::runtime_error("No output file name for the PDF device");
        StagedPdfFile file(textFileName);
        print(file);
    } else {
        throw std::runtime_error(("Unknown output device " + deviceType).toStdString());
    }
}

void Report::print(Device &device)
{
    const std::unique_ptr<Generator> generator = startGeneration();
    // A refused begin(), such as a cancelled print dialog, emits no printed() signal.
    if (printTo(*generator, device, page.documentName)) Q_EMIT printed();
}

} // namespace rw
