// Imprime on a real print queue (CUPS with a cups-pdf queue, tests/support/with-print-queue.sh): the report
// printed through the same path as the button, with no file output set; the job's PDF read back.

#include "app/qtuiservices.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>

namespace
{

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The job the queue writes for a print started at `since` (cups-pdf writes it a moment later); empty when
// none comes.
QString queueJob(const QDateTime &since)
{
    const QString outDir = qEnvironmentVariable("KORVA_TEST_QUEUE_OUT");
    QString job;
    (void)QTest::qWaitFor(
        [&] {
            for (const QFileInfo &f :
                 QDir(outDir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
                if (f.lastModified() >= since && f.size() > 0) {
                    job = f.absoluteFilePath();
                    return true;
                }
            return false;
        },
        30000);
    if (!job.isEmpty()) QTest::qWait(500); // the file is complete when cups-pdf ends
    return job;
}

// The job's pages as rendered images (grey, coarse), in order.
std::vector<QImage> jobPages(const QString &job)
{
    const QString image =
        QDir(qEnvironmentVariable("KORVA_TEST_QUEUE_OUT")).filePath(QStringLiteral("korva-print-test"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray"), job, image});
    std::vector<QImage> pages;
    for (int page = 1;; ++page) {
        // pdftoppm pads the number to the width of the page count
        QString name;
        for (const QString &pattern :
             {QStringLiteral("%1-%2.pgm"), QStringLiteral("%1-0%2.pgm"), QStringLiteral("%1-00%2.pgm")})
            if (QFile::exists(pattern.arg(image).arg(page))) name = pattern.arg(image).arg(page);
        if (name.isEmpty()) break;
        pages.emplace_back(name);
        QFile::remove(name);
    }
    return pages;
}

// How many separate marks a page carries in a row (across or down: the queue may turn a landscape page).
int marksInARow(const QImage &page)
{
    std::vector<bool> column(page.width()), row(page.height());
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) column[x] = row[y] = true;
    const auto runs = [](const std::vector<bool> &inked) {
        int count = 0;
        for (size_t i = 0; i < inked.size(); ++i)
            if (inked[i] && (i == 0 || !inked[i - 1])) ++count;
        return count;
    };
    return std::max(runs(column), runs(row));
}

// A page list typed in the print dialog (Opções, Páginas) prints those pages, each once, in order: the
// report's page n carries n black squares in its header and nothing else.
TEST(PrintQueue, APageListPrintsExactlyThePagesListed)
{
    const QString queue = qEnvironmentVariable("KORVA_TEST_QUEUE");
    if (queue.isEmpty()) GTEST_SKIP() << "no print queue (run through tests/support/with-print-queue.sh)";
    rw::RowsDataSource rows;
    for (int i = 0; i < 130; ++i) // 8 pages of 17 lines
        rows.append({{QStringLiteral("NOME"), QStringLiteral("Linha %1").arg(i)}});
    rw::Report report;
    report.page.documentName = QStringLiteral("Lista de páginas");
    report.setDataSource(&rows);
    report.header()->height = 20;
    std::vector<rw::Shape *> squares;
    for (int i = 0; i < 8; ++i) {
        squares.push_back(report.header()->add<rw::Shape>());
        squares.back()->brush = Qt::black;
        squares.back()->box = QRectF(10 + 16 * i, 5, 8, 8);
    }
    int pageNumber = 0;
    report.header()->beforePrint = [&] {
        ++pageNumber;
        for (int i = 0; i < 8; ++i)
            squares[i]->visible = i < pageNumber;
    };
    report.detail()->height = 10;
    report.deviceType = QStringLiteral("Printer");
    app::QtUiServices services;

    const struct {
        const char *typed;
        std::vector<int> printed;
    } cases[] = {{"2,5", {2, 5}}, {"5,7", {5, 7}}, {"3-4", {3, 4}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        pageNumber = 0;
        onNextModal([&](QWidget *w) {
            auto *printers = w->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *pages = w->findChild<QRadioButton *>(QStringLiteral("pagesRadioButton"));
            auto *list = w->findChild<QLineEdit *>(QStringLiteral("pagesLineEdit"));
            ASSERT_TRUE(printers && pages && list) << "the print dialog's widgets have other names";
            printers->setCurrentIndex(printers->findText(queue));
            ASSERT_EQ(printers->currentText(), queue);
            pages->setChecked(true);
            list->setText(QString::fromLatin1(c.typed));
            qobject_cast<QDialog *>(w)->accept();
        });
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        report.print();
        const QString job = queueJob(before);
        ASSERT_FALSE(job.isEmpty()) << "no job came out of the queue";
        std::vector<int> printed;
        for (const QImage &page : jobPages(job))
            printed.push_back(marksInARow(page));
        EXPECT_EQ(printed, c.printed);
        if (!HasFailure()) QFile::remove(job);
        QTest::qWait(1100); // the next job's file is told apart by its time
    }
}

TEST(PrintQueue, ImprimeSendsTheChosenPagesToTheQueue)
{
    const QString queue = qEnvironmentVariable("KORVA_TEST_QUEUE");
    const QString outDir = qEnvironmentVariable("KORVA_TEST_QUEUE_OUT");
    if (queue.isEmpty()) GTEST_SKIP() << "no print queue (run through tests/support/with-print-queue.sh)";
    // Four pages of 17 lines under a header, A4 landscape.
    rw::RowsDataSource rows;
    for (int i = 0; i < 60; ++i)
        rows.append({{QStringLiteral("NOME"), QStringLiteral("Linha %1").arg(i)}});
    rw::Report report;
    report.page.documentName = QStringLiteral("Conferência de Frio (Teste)");
    report.setDataSource(&rows);
    report.header()->height = 20;
    auto *title = report.header()->add<rw::Label>(QStringLiteral("title"));
    title->caption = QStringLiteral("Conferência de Frio");
    title->box = QRectF(100, 5, 80, 6);
    report.detail()->height = 10;
    auto *n = report.detail()->add<rw::DBText>(QStringLiteral("nome"));
    n->dataField = QStringLiteral("NOME");
    n->box = QRectF(3, 0.5, 60, 4);
    report.footer()->height = 5;

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    RecordingUiServices ui;
    // In the print dialog the user picks the queue and pages 2 to 3.
    ui.printChoice = [&](QPrinter *p) {
        p->setPrinterName(queue);
        p->setPrintRange(QPrinter::PageRange);
        p->setFromTo(2, 3);
    };
    report.deviceType = QStringLiteral("Printer");
    report.print();
    EXPECT_EQ(ui.printDialogs, 1);

    // The queue writes the job's PDF a moment later.
    QString job;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QFileInfo &f :
                 QDir(outDir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time))
                if (f.lastModified() >= before && f.size() > 0) {
                    job = f.absoluteFilePath();
                    return true;
                }
            return false;
        },
        30000))
        << "no job came out of " << outDir.toStdString();
    ASSERT_FALSE(job.isEmpty());
    QTest::qWait(500); // the file is complete when cups-pdf ends
    const QString info = run(QStringLiteral("pdfinfo"), {job});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
        << "pages 2 to 3: " << info.toStdString();
    // A4; the queue's paper is portrait, so a landscape page comes out turned on it (as a printer prints it).
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+(595 x 842|842 x 595) pts"))))
        << info.toStdString();
    // The job carries the report's text in real fonts: it reads back as printed (Qt's printer gave Type 3
    // glyphs that read back as symbols).
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), job, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("Conferência de Frio")), 2) << text.toStdString();
    for (const char *line : {"Linha 17", "Linha 50"})
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(line)))))
            << line << " (pages 2 and 3 hold lines 17 to 50):\n"
            << text.toStdString();
    for (const char *line : {"Linha 16", "Linha 51"})
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(line)))))
            << line;
    const QString fonts = run(QStringLiteral("pdffonts"), {job});
    EXPECT_FALSE(fonts.contains(QStringLiteral("Type 3"))) << fonts.toStdString();
    // The job's name as the queue has it: the report's title, in UTF-8.
    cups_job_t *jobs = nullptr;
    const int count = cupsGetJobs(&jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    const cups_job_t *last = std::max_element(
        jobs, jobs + count, [](const cups_job_t &a, const cups_job_t &b) { return a.id < b.id; });
    ASSERT_GT(count, 0);
    EXPECT_EQ(QString::fromUtf8(last->title), QStringLiteral("Conferência de Frio (Teste)"));
    cupsFreeJobs(count, jobs);
    if (!HasFailure()) QFile::remove(job);
}

} // namespace
