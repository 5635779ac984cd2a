// One slaughter day's report, as the form runs it: for each layout, the statement (CPU and wall time, best of
// five), then for the chosen layout the first page, the whole page model, the PDF and the peak memory.
//
//   bench_report_day DB DATE [LINE] [--pages LAYOUT] [--dump FILE] [--pdf-rounds N]
//   bench_report_day --sql LAYOUT      prints the layout's statement
//   bench_report_day DB DATE --grab FILE.png   saves a picture of the form
//
// --pages also lays out LAYOUT (0 synthetic, 1 last weighing, 2 all weighings) and writes its PDF as the run
// without windows does (each page written as it is laid out); --dump writes the page model as tab-separated
// primitives for the drawing peer (bench/reportlab_peer.py); --pdf-rounds N times the page model and the PDF
// apart (the PDF N times, median).

#include "app/uiservices.h"
#include "db/database.h"
#include "db/query.h"
#include "enterprise/embeddeddatabase.h"
#include "forms/C_Form5.h"
#include "forms/DBLookupComboBox.h"
#include "forms/DateEdit.h"
#include "forms/RadioGroup.h"
#include "report/U_RPesagemConferenciaCarcaca.h"
#include "reportwriter/devices.h"
#include "reportwriter/generator.h"
#include "reportwriter/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

void dump(const rw::Document &d, const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) return;
    for (const rw::Page &p : d.pages) {
        f.write("P\n");
        for (const rw::PageItem &i : p.items) {
            const QRectF &r = i.rect;
            switch (i.kind) {
            case rw::PageItem::Kind::Text:
                f.write(QStringLiteral("T\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
                            .arg(r.left())
                            .arg(r.top())
                            .arg(r.width())
                            .arg(r.height())
                            .arg(i.font.pointSize)
                            .arg((i.font.bold ? 1 : 0) + (i.font.italic ? 2 : 0))
                            .arg(static_cast<int>(i.align))
                            .arg(i.font.color.name(),
                                 QString(i.text).replace(QLatin1Char('\t'), QLatin1Char(' ')))
                            .toUtf8());
                break;
            case rw::PageItem::Kind::Line:
                f.write(QStringLiteral("L\t%1\t%2\t%3\t%4\n")
                            .arg(r.left())
                            .arg(r.top())
                            .arg(r.right())
                            .arg(r.bottom())
                            .toUtf8());
                break;
            case rw::PageItem::Kind::Box:
                f.write(QStringLiteral("B\t%1\t%2\t%3\t%4\n")
                            .arg(r.left())
                            .arg(r.top())
                            .arg(r.width())
                            .arg(r.height())
                            .toUtf8());
                break;
            case rw::PageItem::Kind::Image:
            case rw::PageItem::Kind::Polyline: // the day layouts draw none
                break;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(
            stderr, "usage: bench_report_day DB DATE [LINE] [--pages LAYOUT] [--dump FILE] [--trend DAYS]\n");
        return 2;
    }
    if (args[0] == QLatin1String("--sql")) {
        // The layout's statement as the form sends it (for a query plan).
        std::unique_ptr<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        const int layout = args[1].toInt();
        std::printf("%s\n", qPrintable(layout == 0   ? form->Q_RelatorioSintetico->sqlText()
                                       : layout == 1 ? form->sql_base_analitico
                                       : layout == 2 ? form->sql_base_analitico_pesagens
                                                     : form->Q_Tendencia->sqlText()));
        return 0;
    }
    const QString path = args[0];
    const QDate date = QDate::fromString(args[1], Qt::ISODate);
    const double line = args.size() > 2 && !args[2].startsWith(QLatin1String("--")) ? args[2].toDouble() : 1;
    const int pagesAt = static_cast<int>(args.indexOf(QStringLiteral("--pages")));
    const int layoutPages = pagesAt >= 0 && pagesAt + 1 < args.size() ? args[pagesAt + 1].toInt() : -1;
    const int dumpAt = static_cast<int>(args.indexOf(QStringLiteral("--dump")));
    const int grabAt = static_cast<int>(args.indexOf(QStringLiteral("--grab")));
    const QString dumpFile = dumpAt >= 0 && dumpAt + 1 < args.size() ? args[dumpAt + 1] : QString();

    enterprise::openDatabase(path, db::Database::connectionNameForHandle(1), QStringLiteral("KORVA"));
    db::Database database(QStringLiteral("Data_Base"));
    database.attach(1);
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("begin korva.pkg_korva.set_empresa(1); end;"));
        q.execSql();
    }
    // No window waits for an answer here: a message ("Não existem dados.") is printed and ends the run.
    struct PrintedMessages : app::UiServices {
        app::MsgButton messageBox(const QString &, const QString &text, app::MsgIcon, app::MsgButtons,
                                  app::MsgButton) override
        {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::exit(3);
        }
        void beep() override {}
        void pushCursor(Qt::CursorShape) override {}
        void popCursor() override {}
        QString clipboardText() override { return {}; }
        void setClipboardText(const QString &) override {}
        QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
        {
            return {};
        }
        QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
        {
            return {};
        }
        bool printDialog(QWidget *, QPrinter *) override { return false; }
        bool openWithDesktop(const QString &) override { return false; }
        bool startProgram(const QString &, const QStringList &) override { return false; }
    } messages;
    app::setUiServices(&messages);
    std::unique_ptr<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
    if (grabAt >= 0 && grabAt + 1 < args.size()) {
        // A picture of the form as a user first sees it.
        form->show();
        QApplication::processEvents();
        return form->grab().save(args[grabAt + 1]) ? 0 : 1;
    }
    form->FormShow(form.get());
    form->cmbLinha->setKeyValue(line);
    form->edtDataAbate->setDate(date);

    if (const int trendAt = static_cast<int>(args.indexOf(QStringLiteral("--trend"))); trendAt >= 0) {
        // The trend of DAYS days up to DATE: the statement (CPU, best of three), then its pages and PDF.
        const int days = trendAt + 1 < args.size() ? args[trendAt + 1].toInt() : 30;
        const QDate from = date.addDays(1 - days);
        double bestCpu = 1e9;
        rw::Report *report = nullptr;
        for (int run = 0; run < 3; ++run) {
            const double cpu0 = cpuSeconds();
            report = form->AbreTendencia(from, date);
            bestCpu = std::min(bestCpu, cpuSeconds() - cpu0);
        }
        const double cpu0 = cpuSeconds();
        const rw::Document &document = report->generate();
        const double modelS = cpuSeconds() - cpu0;
        QTemporaryDir dir;
        const double cpu1 = cpuSeconds();
        rw::writePdf(document, dir.filePath(QStringLiteral("trend.pdf")), report->page.documentName);
        const double pdfS = cpuSeconds() - cpu1;
        std::printf(
            "trend %d days: rows=%d statement cpu=%.3f s pages=%zu page_model cpu=%.3f s pdf cpu=%.3f s "
            "peak_rss=%.1f MiB\n",
            days, form->Q_Tendencia->recordCount(), bestCpu, document.pages.size(), modelS, pdfS, peakMiB());
        return 0;
    }

    const char *names[] = {"synthetic", "last weighing", "all weighings"};
    for (int layout = 0; layout < 3; ++layout) {
        form->rgTipo->setItemIndex(layout);
        double bestCpu = 1e9, bestWall = 1e9;
        int rows = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer wall;
            wall.start();
            const double cpu0 = cpuSeconds();
            rw::Report *r = form->AbreRelatorio();
            bestCpu = std::min(bestCpu, cpuSeconds() - cpu0);
            bestWall = std::min(bestWall, wall.nsecsElapsed() / 1e9);
            rows = form->queryOf(r)->recordCount();
        }
        std::printf("statement %-14s rows=%6d cpu=%.3f s wall=%.3f s\n", names[layout], rows, bestCpu,
                    bestWall);
    }
    if (layoutPages < 0) return 0;

    form->rgTipo->setItemIndex(layoutPages);
    QElapsedTimer wall;
    wall.start();
    rw::Report *report = form->AbreRelatorio();
    const double queryS = wall.nsecsElapsed() / 1e9;
    auto generator = report->startGeneration();
    generator->nextPage();
    const double firstPageS = wall.nsecsElapsed() / 1e9;
    // The rest as the run without windows writes it: each page into the PDF as it is laid out.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    rw::writePdf(*generator, pdf, report->page.documentName);
    const double modelPdfS = wall.nsecsElapsed() / 1e9 - queryS;
    const size_t pages = generator->document().pages.size();
    const double peak = peakMiB();
    std::printf("layout %s: query=%.3f s first_page=%.3f s (from the click) pages=%zu model+pdf=%.3f s "
                "%.1f pages/s pdf_size=%.0f KiB peak_rss=%.1f MiB\n",
                names[layoutPages], queryS, firstPageS, pages, modelPdfS, pages / modelPdfS,
                QFileInfo(pdf).size() / 1024.0, peak);
    // --pdf-rounds N: the steps apart, on the whole page model: its layout, then the PDF written N times
    // (the median; for profiles). --dump writes that page model for the drawing peer.
    const int roundsAt = static_cast<int>(args.indexOf(QStringLiteral("--pdf-rounds")));
    if (roundsAt < 0 && dumpFile.isEmpty()) return 0;
    const int rounds =
        roundsAt >= 0 && roundsAt + 1 < args.size() ? std::max(1, args[roundsAt + 1].toInt()) : 0;
    const double model0 = cpuSeconds();
    const rw::Document &document = report->generate();
    const double modelS = cpuSeconds() - model0;
    if (rounds > 0) {
        std::vector<double> pdfTimes;
        for (int round = 0; round < rounds; ++round) {
            const double cpu0 = cpuSeconds();
            rw::writePdf(document, pdf, report->page.documentName);
            pdfTimes.push_back(cpuSeconds() - cpu0);
        }
        std::sort(pdfTimes.begin(), pdfTimes.end());
        std::printf("steps: page_model cpu=%.3f s pdf cpu=%.3f s (median of %d)\n", modelS,
                    pdfTimes[pdfTimes.size() / 2], rounds);
    }
    if (!dumpFile.isEmpty()) dump(document, dumpFile);
    return 0;
}
