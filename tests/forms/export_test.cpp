#include "app/application.h"
#include "data/U_Datamodule_Library.h"
#include "db/field.h"
#include "embeddedfixture.h"
#include "forms/C_Consult_Form5.h"
#include "forms/C_Print_Form5.h"
#include "forms/DBGrid.h"
#include "forms/U_RelatorioExportar.h"
#include "hosttools.h"
#include "lang/langcomponent.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "reportwriter/report.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

class ExportTest : public EmbeddedDbTest
{
protected:
    void SetUp() override
    {
        EmbeddedDbTest::SetUp();
        raw(QStringLiteral(
            "INSERT INTO \"korva_mat.camara\" VALUES (1, 30, 'CAMARA C', 3), (2, 10, 'CAMARA A', 1), "
            "(3, 20, NULL, 2)"));
    }
    // A workbook read back: sheet names, then each row's cells as Python repr.
    QString readBack(const QString &file)
    {
        const QString script =
            QStringLiteral("import openpyxl,sys\n"
                           "wb = openpyxl.load_workbook(sys.argv[1])\n"
                           "print(wb.sheetnames)\n"
                           "for row in wb.active.iter_rows(values_only=True): print(row)\n");
        const hosttools::Output o =
            hosttools::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
        return QString::fromUtf8(o.out + o.err).trimmed();
    }
    std::unique_ptr<db::Query> query(const QString &sql)
    {
        auto q = prepare(sql);
        q->open();
        return q;
    }

    QTemporaryDir out_;
    RecordingUiServices ui_;
};

// A click on a title sorts on the server by rewriting the end of the text after the last sort marker.
TEST_F(ExportTest, CliqueTituloRewritesTheSortLines)
{
    OwnedForm<TF_Consult_Form5> form(createForm<TF_Consult_Form5>());
    auto *grid = new TDBGrid(form.get());
    auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
    grid->setQuery(q.get());
    const auto codes = [&] {
        QStringList c;
        for (q->first(); !q->eof(); q->next())
            c << q->field(0).asString();
        return c.join(QLatin1Char(' '));
    };
    const struct {
        QStringList sql;
        int column;
        QStringList expected; // the lines after the click
        const char *order;
    } cases[] = {
        {{QStringLiteral("select codigo_camara codigo, descricao from korva_mat.camara"),
          QStringLiteral("where 1 = 1"), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("order by descricao")},
         0,
         {QStringLiteral("select codigo_camara codigo, descricao from korva_mat.camara"),
          QStringLiteral("where 1 = 1"), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("ORDER BY \"codigo\"")},
         "10 20 30"},
        {{QStringLiteral("select codigo_camara codigo, descricao from korva_mat.camara"),
          QStringLiteral("where 1 = 1")},
         1,
         {QStringLiteral("select codigo_camara codigo, descricao from korva_mat.camara"),
          QStringLiteral("where 1 = 1"), QStringLiteral("/* Clausula WHERE */"),
          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"descricao\"")},
         "10 30 20"},
        {{QStringLiteral("select codigo_camara \"Código Câmara\" from korva_mat.camara"),
          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("order by 1 desc")},
         0,
         {QStringLiteral("select codigo_camara \"Código Câmara\" from korva_mat.camara"),
          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("/* Clausula ORDER BY */"),
          QStringLiteral("ORDER BY \"Código Câmara\"")},
         "10 20 30"},
    };
    for (const auto &c : cases) {
        q->setSql(c.sql);
        q->open();
        form->CliqueTitulo(grid, c.column);
        EXPECT_EQ(q->sqlText().split(QLatin1Char('\n')), c.expected);
        EXPECT_EQ(codes(), QString::fromLatin1(c.order));
        form->CliqueTitulo(grid, c.column); // again: the same text
        EXPECT_EQ(q->sqlText().split(QLatin1Char('\n')), c.expected);
    }
    // The server refuses the rebuilt text: the query stays closed with it, the cursor comes back.
    q->setSql(QStringLiteral("select codigo_camara, nvl(descricao, 'x') from korva_mat.camara"));
    q->open();
    EXPECT_THROW(form->CliqueTitulo(grid, 1), std::exception);
    EXPECT_FALSE(q->isActive());
    EXPECT_TRUE(q->sqlText().endsWith(QStringLiteral("ORDER BY \"nvl(descricao, 'x')\"")));
    EXPECT_TRUE(ui_.cursors.empty());
    EXPECT_EQ(ui_.cursorPushes, 7);
}

// The dialog: an empty path is refused; Excel writes the path as typed; PDF adds ".pdf" unless it is there;
// a typed format that matches no item counts as PDF.
TEST_F(ExportTest, TheExportDialog)
{
    auto rows = query(QStringLiteral("select codigo_camara, descricao from korva_mat.camara order by 1"));
    rw::QueryDataSource source(rows.get());
    rw::Report report;
    report.setDataSource(&source);
    auto *t = report.detail()->add<rw::DBText>();
    t->dataField = QStringLiteral("DESCRICAO");
    t->box = QRectF(0, 0, 50, 5);

    OwnedForm<TF_RelatorioExportar> dialog(createForm<TF_RelatorioExportar>());
    ASSERT_NE(F_Print_Form5, nullptr);
    dialog->Q_Registro = rows.get();
    dialog->ppRelatorio = &report;
    dialog->show();
    EXPECT_EQ(dialog->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    EXPECT_FALSE(dialog->b_detalhe->isVisible());
    EXPECT_EQ(dialog->B_Localiza->text(), QStringLiteral("Sal&var"));
    // No two buttons share a key; an Alt key of none types nothing into the path.
    QStringList keys;
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text().contains(QLatin1Char('&')))
            keys << b->text().mid(b->text().indexOf(QLatin1Char('&')) + 1, 1).toLower();
    EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size())
        << keys.join(QLatin1Char(' ')).toStdString();
    dialog->caminho->setFocus();
    QTest::keyClick(dialog->caminho, Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(dialog->caminho->text().isEmpty());
    // In every language, with keys of their own.
    const struct {
        int language;
        const char *title, *path, *save;
    } languages[] = {{2, "Exportar", "Ruta", "&Guardar"},
                     {3, "Export", "Path", "&Save"},
                     {1, "Exportar", "Caminho", "Sal&var"}};
    for (const auto &l : languages) {
        dialog->siLang_F_RelatorioExportar->apply(l.language);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(l.title));
        EXPECT_EQ(dialog->Label11->text(), QString::fromUtf8(l.path));
        EXPECT_EQ(dialog->B_Localiza->text(), QString::fromUtf8(l.save));
        QStringList keys;
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->text().contains(QLatin1Char('&')))
                keys << b->text().mid(b->text().indexOf(QLatin1Char('&')) + 1, 1).toLower();
        EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << l.language;
    }

    dialog->B_Localiza->click();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages.back().text,
              QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));

    const struct {
        const char *format, *typed, *written;
    } cases[] = {
        {"Excel", "lista", "lista"},
        {"PDF", "lista", "lista.pdf"},
        {"PDF", "outra.PDF", "outra.PDF"},
        // No choice at all (a caller clearing the box): PDF, as any format that is not Excel.
        {"", "terceira", "terceira.pdf"},
    };
    // A plain choice: a format that is not offered cannot be typed or set.
    EXPECT_FALSE(dialog->cxComboFormaExportar->isEditable());
    dialog->cxComboFormaExportar->setCurrentText(QStringLiteral("Excel"));
    dialog->cxComboFormaExportar->setCurrentText(QStringLiteral("qualquer"));
    EXPECT_EQ(dialog->cxComboFormaExportar->currentText(), QStringLiteral("Excel"));
    for (const auto &c : cases) {
        if (*c.format)
            dialog->cxComboFormaExportar->setCurrentText(QString::fromLatin1(c.format));
        else
            dialog->cxComboFormaExportar->setCurrentIndex(-1);
        dialog->caminho->setText(out_.filePath(QString::fromLatin1(c.typed)));
        ui_.answers.push_back(app::No); // "view the workbook?"
        dialog->B_Localiza->click();
        EXPECT_TRUE(QFile::exists(out_.filePath(QString::fromLatin1(c.written))))
            << c.format << " " << c.typed;
        // As the system writes paths (backslashes on Windows).
        EXPECT_TRUE(ui_.messages.back().text.contains(
            QDir::toNativeSeparators(out_.filePath(QString::fromLatin1(c.written)))))
            << "the message says where the file went: " << ui_.messages.back().text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(out_.filePath(QStringLiteral("outra.PDF.pdf"))));
    EXPECT_TRUE(ui_.started.isEmpty()) << "declined: nothing opened";

    // The chooser offers the chosen format.
    dialog->cxComboFormaExportar->setCurrentText(QStringLiteral("PDF"));
    ui_.fileAnswers.push_back(out_.filePath(QStringLiteral("escolhido")));
    dialog->b_arquivo->click();
    EXPECT_EQ(dialog->caminho->text(), out_.filePath(QStringLiteral("escolhido.pdf")));
    dialog.reset();
    EXPECT_EQ(F_Print_Form5, nullptr) << "the hidden print form goes with the dialog";
}

// The typed workbook: one sheet "Relatório", a header row (names as Oracle reports them, as the run without
// windows writes them), numbers, dates and texts in their cells, nulls
// empty; an empty dataset gives the header only. The automation rules read texts as numbers and dates.
TEST_F(ExportTest, WorkbooksReadBack)
{
    TF_Print_Form5 form;
    const QString typed = out_.filePath(QStringLiteral("typed.xlsx"));
    auto rows = query(QStringLiteral(
        "select codigo_camara codigo, numero_camara / 2 metade, descricao, date "
        "'2026-12-16' \"Dia do Abate\", codigo_camara * 300000000 grande from korva_mat.camara "
        "order by 1"));
    ui_.answers.push_back(app::Yes); // view it: neither program is there
    form.exportar_excel2(rows.get(), typed);
    EXPECT_EQ(readBack(typed),
              QStringLiteral("['Relatório']\n"
                             "('CODIGO', 'METADE', 'DESCRICAO', 'Dia do Abate', 'GRANDE')\n"
                             "(10, 0.5, 'CAMARA A', datetime.datetime(2026, 12, 16, 0, 0), 3000000000)\n"
                             "(20, 1, None, datetime.datetime(2026, 12, 16, 0, 0), 6000000000)\n"
                             "(30, 1.5, 'CAMARA C', datetime.datetime(2026, 12, 16, 0, 0), 9000000000)"));
    ASSERT_FALSE(ui_.messages.empty());
    EXPECT_EQ(ui_.messages.back().caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_TRUE(ui_.started.isEmpty());

    const QString empty = out_.filePath(QStringLiteral("empty.xlsx"));
    auto none = query(QStringLiteral("select codigo_camara codigo from korva_mat.camara where 1 = 0"));
    ui_.answers.push_back(app::No);
    form.exportar_excel2(none.get(), empty);
    EXPECT_EQ(readBack(empty), QStringLiteral("['Relatório']\n('CODIGO',)"));

    // A workbook that cannot be written says why, not which program to install.
    const QString folder = out_.filePath(QStringLiteral("pasta.xlsx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    form.exportar_excel2(none.get(), folder);
    EXPECT_EQ(ui_.messages.back().text,
              QStringLiteral("Erro ao Gerar Arquivo!\nNão é possível gravar o arquivo %1: é uma pasta.")
                  .arg(folder));

    // Nor is the database a file any export may replace, whatever a user types.
    const qint64 size = QFileInfo(path_).size();
    for (const QString &target : {path_, path_ + QStringLiteral("-wal")}) {
        form.exportar_excel2(none.get(), target);
        EXPECT_TRUE(ui_.messages.back().text.contains(QStringLiteral("é o banco de dados em uso")))
            << ui_.messages.back().text.toStdString();
    }
    EXPECT_EQ(QFileInfo(path_).size(), size);
    EXPECT_EQ(query(QStringLiteral("select count(*) n from korva_mat.camara"))->field(0).asInteger(), 3);

    // The automation rules: "12,5" is a number, a date text a date, other text text; three columns only.
    const QString automation = out_.filePath(QStringLiteral("automation.xlsx"));
    auto texts = query(
        QStringLiteral("select '12,5' numero, '16/12/2026' dia, 'texto' palavra, 'quarta' quarta from dual"));
    form.exportar_excel(texts.get(), automation, 3);
    EXPECT_EQ(readBack(automation), QStringLiteral("['Relatório']\n('NUMERO', 'DIA', 'PALAVRA')\n"
                                                   "(12.5, datetime.datetime(2026, 12, 16, 0, 0), 'texto')"));
    // The message says where the file went.
    EXPECT_EQ(ui_.messages.back().text,
              QStringLiteral("Relatório exportado com sucesso\n") + QDir::toNativeSeparators(automation));

    // Overwrite refused: the file stays as it was, no further message.
    const QByteArray before = [&] {
        QFile f(automation);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const size_t messages = ui_.messages.size();
    ui_.answers.push_back(app::No);
    form.exportar_excel(rows.get(), automation, 0);
    QFile after(automation);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(ui_.messages.size(), messages + 1) << "the question only";

    // Opening: the desktop's program first, LibreOffice second.
    ui_.programsOnPath = {QStringLiteral("soffice")};
    form.abrir_planilha(typed);
    EXPECT_EQ(ui_.started, QStringList{QStringLiteral("soffice --calc ") + typed});
    ui_.desktopOpens = true;
    form.abrir_planilha(typed);
    EXPECT_EQ(ui_.started.last(), QStringLiteral("desktop ") + typed);
}

} // namespace
