#include "app/application.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_FuncoesBanco.h"
#include "db/dberror.h"
#include "db/field.h"
#include "embeddedfixture.h"
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "forms/DBGrid.h"
#include "hosttools.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "reportwriter/report.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

class ErrorsTest : public EmbeddedDbTest
{
protected:
    void SetUp() override
    {
        EmbeddedDbTest::SetUp();
        qputenv("KORVA_CONFIG_DIR", config_.path().toUtf8());
        database_.reset(); // the data module's Data_Base takes its place
        DataModule_Library = new TDataModule_Library();
        DataModule_Library->Database1->attach(kHandle);
        raw(QStringLiteral("INSERT INTO \"korva_fis.empresa\" VALUES (1, 'Frigorifico Um', NULL)"));
        prepare(QStringLiteral("begin korva.pkg_korva.set_empresa(1); end;"))->execSql();
        F_Erro = new TF_Erro();
    }
    void TearDown() override
    {
        delete F_Erro;
        F_Erro = nullptr;
        delete DataModule_Library;
        DataModule_Library = nullptr;
        qunsetenv("KORVA_CONFIG_DIR");
        EmbeddedDbTest::TearDown();
    }
    // What the database's function makes of a technical message.
    QString userText(const QString &technical)
    {
        auto q = prepare(QStringLiteral("select korva.pkg_erro.mensagem_erro(:m) m from dual"));
        q->paramByName(QStringLiteral("m")).setAsString(technical);
        q->open();
        return q->fieldByName(QStringLiteral("m")).asString();
    }
    // Translates an error; what the dialog showed (null when no dialog came).
    QString translate(const QString &technical, bool copy = false)
    {
        QString shown;
        bool came = false;
        onNextModal(
            [&](QWidget *w) {
                came = true;
                shown = F_Erro->Memo1->toPlainText();
                EXPECT_EQ(w, F_Erro);
                if (copy) F_Erro->Copiarinformaestcnicas1->trigger();
                F_Erro->SpeedButton1->click();
            },
            2000);
        F_Erro->Translate(nullptr, std::make_exception_ptr(db::DbError(technical)));
        return came ? shown : QString();
    }
    int inconsistencies()
    {
        return open(QStringLiteral("select count(*) n from korva_fis.inconsistencia_contabilizacao"))
            ->field(0)
            .asInteger();
    }
    // The accounting error of the stand-in posting, with its two inconsistencies staged.
    QString postingError()
    {
        try {
            open(QStringLiteral(
                "select korva_fis.pkg_contabilizacao.contabiliza_online(1, '4711') from dual"));
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
        }
        ADD_FAILURE() << "the posting did not fail";
        return QString();
    }

    QTemporaryDir config_;
    RecordingUiServices ui_;
};

// The ordinary path: the memo shows the database's text; the clipboard gets the five parts; a second error
// replaces the first; a lower-case marker is no accounting error.
TEST_F(ErrorsTest, OrdinaryErrorsShowTheDatabasesText)
{
    const struct {
        const char *technical;
    } cases[] = {
        {"ORA-00001: unique constraint (KORVA_PEC.PK_CAMARA) violated"},
        {"ORA-20001: Câmara bloqueada para pesagem"},
        {"ORA-20500: ctb_online - lower case is an ordinary error"},
    };
    for (const auto &c : cases) {
        const QString technical = QString::fromUtf8(c.technical);
        EXPECT_EQ(translate(technical), userText(technical)) << c.technical;
        EXPECT_EQ(F_Erro->sMensagemTecnica, technical);
    }
    EXPECT_EQ(inconsistencies(), 0);

    // The technical text's own line breaks are copied as CRLF too, as every other line.
    const QString technical = QStringLiteral("ORA-20002: Linha inativa\nORA-06512: at line 3\r\nat line 4");
    const QString copiedTechnical =
        QStringLiteral("ORA-20002: Linha inativa\r\nORA-06512: at line 3\r\nat line 4");
    const QString shown = translate(technical, true);
    EXPECT_EQ(ui_.clipboard, QStringLiteral("****** Mensagem Exibida ******\r\n") + shown +
                                 QStringLiteral("\r\n\r\n****** Mensagem Técnica ******\r\n") +
                                 copiedTechnical + QStringLiteral("\r\n"));

    // The memo's lines as the memo has them: none when empty, no extra one after a final line break.
    const struct {
        const char *memo, *copied;
    } memos[] = {{"", ""}, {"uma\n", "uma\r\n"}, {"uma\nduas", "uma\r\nduas\r\n"}, {"\n", "\r\n"}};
    for (const auto &m : memos) {
        F_Erro->Memo1->setPlainText(QString::fromUtf8(m.memo));
        F_Erro->Copiarinformaestcnicas1Click(nullptr);
        EXPECT_EQ(ui_.clipboard, QStringLiteral("****** Mensagem Exibida ******\r\n") +
                                     QString::fromUtf8(m.copied) +
                                     QStringLiteral("\r\n****** Mensagem Técnica ******\r\n") +
                                     copiedTechnical + QStringLiteral("\r\n"))
            << m.memo;
    }
}

// An empty lookup result shows an empty memo; a failing lookup shows the technical text and keeps both
// errors for the clipboard, and nothing escapes the handler.
TEST_F(ErrorsTest, WhenTheLookupGivesNothingOrFails)
{
    EXPECT_EQ(translate(QString()), QString());
    DataModule_Library->Database1->detach();
    QString shown;
    EXPECT_NO_THROW(shown = translate(QStringLiteral("ORA-00942: table or view does not exist")));
    EXPECT_EQ(shown, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_TRUE(
        F_Erro->sMensagemTecnica.startsWith(QStringLiteral("ORA-00942: table or view does not exist\r\n")));
    EXPECT_TRUE(F_Erro->sMensagemTecnica.contains(QStringLiteral("Mensagem do banco indisponível")));
    DataModule_Library->Database1->attach(kHandle);
}

// The accounting branch: the list opens with the recorded rows and the table is emptied afterwards; with
// nothing recorded no window opens but both blocks run; a failing recording clears nothing and surfaces once.
TEST_F(ErrorsTest, AccountingErrorsListTheirInconsistencies)
{
    const QString error = postingError();
    ASSERT_TRUE(error.contains(QStringLiteral("CTB_ONLINE"))) << error.toStdString();
    F_Erro->sMensagemTecnica = QStringLiteral("before");
    int rows = -1;
    QString footer;
    onNextModal([&](QWidget *w) {
        auto *list = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w);
        ASSERT_NE(list, nullptr);
        rows = list->Q_Inconsistencia->recordCount();
        footer = list->footerCount->text();
        QTest::keyClick(list, Qt::Key_Escape);
    });
    F_Erro->Translate(nullptr, std::make_exception_ptr(db::DbError(error)));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(footer, QStringLiteral("Total:2"));
    EXPECT_EQ(inconsistencies(), 0) << "the table is emptied";
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("before"));
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);

    // Nothing staged: no window; the clean-up still empties a row left in the table.
    raw(QStringLiteral(
        "INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" (codigo_empresa) VALUES (9)"));
    raw(QStringLiteral("DELETE FROM \"korva_fis.inconsistencia_contabilizacao\""));
    bool shown = false;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            shown = true;
            m->close();
        }
    });
    guard.start(5);
    F_Erro->Translate(nullptr,
                      std::make_exception_ptr(db::DbError(QStringLiteral("ORA-20500: CTB_ONLINE - x"))));
    guard.stop();
    EXPECT_FALSE(shown) << "an empty list is never shown";
    EXPECT_EQ(inconsistencies(), 0);

    // The recording fails: the error leaves the handler, nothing is cleared.
    raw(QStringLiteral(
        "INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" (codigo_empresa) VALUES (9)"));
    raw(QStringLiteral("ALTER TABLE \"korva_fis.inconsistencia_contabilizacao\" RENAME TO gone"));
    postingError();
    EXPECT_THROW(F_Erro->Translate(nullptr, std::make_exception_ptr(db::DbError(error))), std::exception);
    raw(QStringLiteral("ALTER TABLE gone RENAME TO \"korva_fis.inconsistencia_contabilizacao\""));
    EXPECT_EQ(inconsistencies(), 1) << "nothing cleared";
}

// The list cuts the description at 250 characters, the printed report wraps the whole text; the header
// reads the company (or <Todas>) and the period; the footer count is grouped by thousands.
TEST_F(ErrorsTest, TheListAndItsReport)
{
    const QString longText =
        QStringLiteral("Lançamento sem conta contábil ").repeated(12) + QStringLiteral("FIM");
    ASSERT_GT(longText.size(), 250);
    auto insert = prepare(QStringLiteral("insert into korva_fis.inconsistencia_contabilizacao "
                                         "(codigo_empresa, data, chave, especie, documento, "
                                         "descricao_erro) values (1, :d, 'K1', :e, 'DOC', :t)"));
    insert->paramByName(QStringLiteral("d")).setAsDate(QDate(2026, 12, 16));
    insert->paramByName(QStringLiteral("e")).setAsString(QStringLiteral("NFE"));
    insert->paramByName(QStringLiteral("t")).setAsString(longText);
    insert->execSql();
    insert->paramByName(QStringLiteral("e")).setAsString(QStringLiteral("CTB"));
    insert->paramByName(QStringLiteral("t")).setAsString(QStringLiteral("curta"));
    insert->execSql();

    OwnedForm<TF_ProcessarContabilizacaoInconsistencia> form(
        createForm<TF_ProcessarContabilizacaoInconsistencia>());
    db::Query *q = form->Q_Inconsistencia;
    ASSERT_EQ(q->recordCount(), 2);
    q->first();
    EXPECT_EQ(q->fieldByName(QStringLiteral("ESPECIE")).asString(), QStringLiteral("CTB"))
        << "same date: by kind";
    q->next();
    EXPECT_EQ(q->fieldByName(QStringLiteral("DESCRICAO")).asString(), longText.left(250));
    EXPECT_EQ(form->cxGrid1->model()->columnCount(), 6);
    EXPECT_EQ(form->cxGrid1->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Espécie"));
    EXPECT_EQ(form->cxGrid1->columnWidth(0), 76);
    EXPECT_EQ(form->sEmpresaContabil, QStringLiteral("FRIGORIFICO UM"));
    const QString today = DataHoraServidor().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(form->sPeriodoContabil, today + QStringLiteral(" a ") + today);

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("lista.pdf"));
    form->Relatorio->showPrintDialog = false;
    form->Relatorio->printerOutputFileName = pdf;
    form->B_Imprime->click();
    const hosttools::Output read = hosttools::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QString text = QString::fromUtf8(read.out).simplified();
    for (const char *s : {"Relação Inconsistências Contabilização", "Empresa:", "FRIGORIFICO UM",
                          "Período:", "Descrição", "FIM", "Emissão:", "Pag.:"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();

    // Company 0 reads <Todas>; a large list's count is grouped.
    raw(QStringLiteral("INSERT INTO \"korva_fis.empresa\" VALUES (0, 'TODAS', NULL)"));
    prepare(QStringLiteral("begin korva.pkg_korva.set_empresa(0); end;"))->execSql();
    raw(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
                       "INSERT INTO \"korva_fis.inconsistencia_contabilizacao\" (codigo_empresa, data) "
                       "SELECT 1, '2026-12-16 00:00:00' FROM n"));
    OwnedForm<TF_ProcessarContabilizacaoInconsistencia> all(
        createForm<TF_ProcessarContabilizacaoInconsistencia>());
    EXPECT_EQ(all->sEmpresaContabil, QStringLiteral("<Todas>"));
    EXPECT_EQ(all->footerCount->text(), QStringLiteral("Total:1.202"));
}

} // namespace
