// Report writer figures for a report of 10,000 detail lines of 14 fields (about 250 A4 landscape pages):
// page model generation, first page on screen after Execute, PDF writing time and size, peak memory.
//   QT_QPA_PLATFORM=offscreen bench_reportwriter [LINES=10000] [PDF=/tmp/bench-report.pdf] [SCREENSHOT.png]
#include "forms/U_Preview.h"
#include "reportwriter/devices.h"
#include "reportwriter/pagemodel.h"
#include "reportwriter/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace
{

// The caption lambda at the end keeps the rows pointer, so the data source must outlive every use
// of the report.
void define(rw::Report &report, rw::DataSource *rows)
{
    report.setDataSource(rows);
    rw::Band *h = report.header();
    h->height = 43.921;
    auto *title = h->add<rw::Label>(QStringLiteral("title"));
    title->caption = QStringLiteral("Conferência de Frio (Analítico)");
    title->font.pointSize = 14;
    title->font.bold = true;
    title->box = QRectF(190.2, 11.9, 92.6, 6);
    title->alignment = rw::Align::Right;
    auto *rule = h->add<rw::Line>(QStringLiteral("rule"));
    rule->box = QRectF(0, 17.7, 284.3, 0);
    rw::Band *d = report.detail();
    d->height = 4.572;
    auto *shade = d->add<rw::Shape>(QStringLiteral("shade"));
    shade->box = QRectF(256.1, 0, 28.3, 4.572);
    for (int f = 0; f < 14; ++f) {
        auto *t = d->add<rw::DBText>(QStringLiteral("f%1").arg(f));
        t->dataField = QStringLiteral("F%1").arg(f);
        // Fields 0, 3, 6, 9 and 12 hold text: no format, left-aligned. The other nine are numbers,
        // right-aligned. The test must match the one in main that fills the rows.
        t->displayFormat = f % 3 == 0 ? QString() : QStringLiteral("#,0.0;-#,0.0");
        t->alignment = f % 3 == 0 ? rw::Align::Left : rw::Align::Right;
        t->font.pointSize = 7;
        // Only F0 hides repeats. Its value stays the same for 40 rows running, so the suppression
        // has work to do.
        t->suppressRepeatedValues = f == 0;
        t->blankWhenZero = f % 4 == 1;
        // Columns start 20 apart and are 18 wide, which leaves a gap of 2. The last one (f = 13)
        // runs from 262 to 280, inside the 284.3 of the title rule.
        t->box = QRectF(2 + f * 20, 0.5, 18, 3.5);
    }
    rw::Band *foot = report.footer();
    foot->height = 4.763;
    auto *page = foot->add<rw::SystemVariable>(QStringLiteral("page"));
    page->box = QRectF(270, 0.5, 13, 4);
    auto *when = foot->add<rw::SystemVariable>(QStringLiteral("when"));
    when->variable = rw::SystemVariable::Variable::PrintDateTime;
    when->displayFormat = QStringLiteral("dd/mm/yyyy h:nn");
    when->box = QRectF(236.3, 0.5, 24.9, 4);
    report.summary()->height = 13.758;
    // A group per value of F0, named for the outline.
    rw::Group *g = report.addGroup(QStringLiteral("F0"), 0);
    // Evaluated when the caption is asked for, so it reads F0 from the row the data source stands
    // on at that moment.
    g->outlineCaption = [rows] {
        return QStringLiteral("Grupo ") + rows->value(QStringLiteral("F0")).toString();
    };
}

// Linux gives ru_maxrss in KiB, hence the division by 1024 where it is printed. It is a high-water
// mark for the whole process and never falls, so it covers the rows, the document, the PDF and the
// preview together.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/bench-report.pdf");

    rw::RowsDataSource rows;
    // Integer division puts 40 rows in a group: rows 0 to 39 get C0, rows 40 to 79 get C1. The
    // default 10,000 lines make 250 groups, C0 to C249.
    for (int i = 0; i < lines; ++i) {
        QVariantMap row;
        for (int f = 0; f < 14; ++f)
            row.insert(QStringLiteral("F%1").arg(f),
                       f % 3 == 0 ? QVariant(QStringLiteral("C%1").arg(i / 40)) : QVariant(i * 1.5 + f));
        rows.append(row);
    }
    rw::Report report;
    define(report, &rows);

    QElapsedTimer t;
    t.start();
    const rw::Document doc = report.generate();
    const double generateSeconds = t.nsecsElapsed() / 1e9;

    // The preview's aids over the whole document: the outline and a search (best of five).
    double outlineSeconds = 1e9, searchSeconds = 1e9;
    size_t outlineNodes = 0, matches = 0;
    for (int run = 0; run < 5; ++run) {
        t.restart();
        outlineNodes = rw::outlineOf(doc).size();
        outlineSeconds = std::min(outlineSeconds, t.nsecsElapsed() / 1e9);
        t.restart();
        // C249 is the text of rows 9960 to 9999, so by default the wanted text stands at the end
        // of the document. A run of 9,960 lines or fewer has no such row.
        matches = rw::findText(doc, QStringLiteral("c249")).size();
        searchSeconds = std::min(searchSeconds, t.nsecsElapsed() / 1e9);
    }

    t.restart();
    rw::writePdf(doc, pdf, QStringLiteral("Report"));
    const double pdfSeconds = t.nsecsElapsed() / 1e9;

    TF_Preview preview;
    // Negative means that no page has been shown yet. The handler below tests it so that only the
    // first pageChanged is timed.
    double firstPageSeconds = -1;
    QElapsedTimer shown;
    QObject::connect(preview.ppViewer1, &rw::Viewer::pageChanged, &preview, [&] {
        if (firstPageSeconds < 0) {
            // grab() renders the widget at once, so the time includes the painting and not just
            // the signal.
            preview.ppViewer1->widget()->grab(); // painted
            firstPageSeconds = shown.nsecsElapsed() / 1e9;
            if (argc > 3) preview.grab().save(QString::fromLocal8Bit(argv[3]));
            // The close waits for the next pass of the event loop, after this handler and the code
            // that emitted the signal have returned.
            QTimer::singleShot(0, &preview, &QDialog::close);
        }
    });
    shown.start();
    preview.resize(1100, 700);
    preview.Execute(&report);

    std::printf("lines=%d pages=%zu generate=%.3fs first_page_on_screen=%.3fs pdf=%.3fs (%.0f pages/s) "
                "pdf_size=%.1f KiB peak_rss=%.1f MiB outline=%.4fs (%zu nodes) search=%.4fs (%zu matches)\n",
                lines, doc.pages.size(), generateSeconds, firstPageSeconds, pdfSeconds,
                doc.pages.size() / pdfSeconds, QFileInfo(pdf).size() / 1024.0, peakKb() / 1024.0,
                outlineSeconds, outlineNodes, searchSeconds, matches);
    return 0;
}
