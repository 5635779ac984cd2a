// Imprime on a real print queue (CUPS with a cups-pdf queue, tests/support/with-print-queue.sh): the report
// printed through the same path as the button, with no file output set; the job's PDF read back.

#include "recordinguiservices.h"
#include "reportwriter/datasource.h"
#include "reportwriter/report.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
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
    // The queue's converter (Ghostscript) keeps no text to read back: each page is looked at instead.
    const QString image = QDir(outDir).filePath(QStringLiteral("korva-print-test"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray"), job, image});
    for (int page = 1; page <= 2; ++page) {
        QImage picture(QStringLiteral("%1-%2.pgm").arg(image).arg(page));
        ASSERT_FALSE(picture.isNull()) << "page " << page;
        QRect inked;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 128) inked |= QRect(x, y, 1, 1);
        EXPECT_FALSE(inked.isEmpty()) << "page " << page << " is blank";
        QFile::remove(QStringLiteral("%1-%2.pgm").arg(image).arg(page));
    }
    if (!HasFailure()) QFile::remove(job);
}

} // namespace
