// Pictures of the real windows for the README: the report form, the first page of each layout in the preview
// with its side panel, and the exception dialog, on a demo database made for the purpose.
//   korva-screenshots OUTPUT_DIR
// Without a display the windows are drawn by Qt's offscreen platform (the same drawing code as on screen).
#include "data/U_Datamodule_Library.h"
#include "db/dberror.h"
#include "enterprise/demodata.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "errors/U_Erro.h"
#include "forms/C_Form5.h"
#include "forms/DateEdit.h"
#include "forms/RadioGroup.h"
#include "forms/U_Preview.h"
#include "frame/Library.h"
#include "report/U_RPesagemConferenciaCarcaca.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace
{

void save(QWidget *w, const QString &file)
{
    QTest::qWait(400); // pages, outline and thumbnails come in slices
    if (!w->grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    std::printf("%s\n", qPrintable(file));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: korva-screenshots OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QTemporaryDir work;
    qputenv("KORVA_CONFIG_DIR", work.path().toUtf8());
    qputenv("KORVA_ROLE_PASSWORD", "screenshots");
    const QString path = work.filePath(QStringLiteral("demo.db"));
    const QDate day(2026, 12, 15);
    {
        QSqlDatabase c = enterprise::createDatabase(path, QStringLiteral("create"), QStringLiteral("KORVA"));
        enterprise::DemoOptions o;
        o.endDate = day;
        o.days = 30; // the trend's month
        o.headPerDay = 600;
        o.rolePassword = QStringLiteral("screenshots");
        enterprise::generateDemoData(c, o);
        c = QSqlDatabase();
        enterprise::closeDatabase(QStringLiteral("create"));
    }
    QFile ini(work.filePath(QStringLiteral("korva.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write(
        QStringLiteral("[database]\ndriver=EMBEDDED\nserver_name=%1\nuser_name=KORVA\n").arg(path).toUtf8());
    ini.close();
    frame::startUp();
    {
        OwnedForm<TF_RPesagemConferenciaCarcaca> form(createForm<TF_RPesagemConferenciaCarcaca>());
        form->show();
        form->edtDataAbate->setDate(day);
        save(form.get(), out.filePath(QStringLiteral("form.png")));
        const char *const names[] = {"preview-synthetic.png", "preview-last-weighing.png",
                                     "preview-all-weighings.png"};
        for (int layout = 0; layout < 3; ++layout) {
            form->rgTipo->setItemIndex(layout);
            form->rgTipoClick(form->rgTipo);
            rw::Report *report = form->AbreRelatorio();
            if (!report) return 1;
            TF_Preview preview;
            preview.resize(1280, 820);
            preview.ppViewer1->setReport(report);
            preview.show();
            preview.ppViewer1->printToDevices();
            if (layout == 2) {
                preview.E_Localizar->setText(QStringLiteral("camara fria 03"));
                preview.findText(preview.E_Localizar->text());
            }
            save(&preview, out.filePath(QString::fromLatin1(names[layout])));
            preview.ppViewer1->stopGeneration();
        }
        // The chill-loss trend of the month up to the day.
        rw::Report *trend = form->AbreTendencia(day.addDays(-29), day);
        TF_Preview preview;
        preview.resize(1280, 820);
        preview.ppViewer1->setReport(trend);
        preview.show();
        preview.ppViewer1->printToDevices();
        save(&preview, out.filePath(QStringLiteral("preview-trend.png")));
        preview.ppViewer1->stopGeneration();
    }
    // The exception dialog with the database's text for an error.
    QTimer::singleShot(300, [&] {
        save(F_Erro, out.filePath(QStringLiteral("exception-dialog.png")));
        F_Erro->SpeedButton1->click();
    });
    F_Erro->Translate(nullptr, std::make_exception_ptr(db::DbError(QStringLiteral(
                                   "ORA-02292: integrity constraint (KORVA_PEC.FK_CONFERENCIA_REGISTRO) "
                                   "violated - child record found"))));
    frame::shutDown();
    return 0;
}
