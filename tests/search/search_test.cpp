/*
 * Drives the search dialogs against a small embedded database, after one test of the statement
 * text alone. A test hands onNextModal a callback and then calls the dialog's Open, which blocks
 * while the callback types, clicks and checks from inside; the callback must therefore be
 * registered first and has to end the dialog, or Open would not return. The chosen value comes
 * back as Open's result, null after a cancel. Three dialogs are compared, and much of what is
 * tested is how they differ: in the columns offered, in what Enter does and in whether a single
 * match confirms by itself.
 */
#include "db/dberror.h"
#include "db/query.h"
#include "embeddedfixture.h"
#include "forms/DBGrid.h"
#include "modal.h"
#include "recordinguiservices.h"
#include "report/U_RPesagemConferenciaCarcaca_Sql.h"
#include "search/C_PesquisaGlobal.h"
#include "search/C_PesquisaGlobal2.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/SearchStatement.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

// Database fixture with five chambers and a recorder for what the dialogs ask of the user
// interface. The helpers are static: they act on the grid or dialog passed in.
class SearchTest : public EmbeddedDbTest
{
protected:
    // The data is chosen for its edges: descriptions in differing case with accents, one null
    // description, chamber 101 with two addresses and chamber 201 with none. Tests that use
    // sqlPesquisaCamara see 101 twice and 201 not at all, whereas those that read the chamber
    // table directly see each chamber once.
    void SetUp() override
    {
        EmbeddedDbTest::SetUp();
        for (const char *s : {
                 "INSERT INTO \"korva_mat.camara\" VALUES (1, 101, 'CÂMARA FRIA 01', 1), (2, 102, 'Câmara "
                 "fria 02', 2), "
                 "(3, 103, 'câmara de resfriamento', 3), (4, 201, 'Túnel', NULL), (5, 202, NULL, 5)",
                 "INSERT INTO \"korva_mat.endereco_almoxarifado\" VALUES (10, 1, 'a'), (11, 1, 'b'), (20, 2, "
                 "'c'), "
                 "(30, 3, 'd'), (50, 5, 'e')",
             })
            raw(QString::fromUtf8(s));
    }

    // The rows of column `column` shown in a dialog's grid.
    static QStringList shown(TDBGrid *grid, int column = 0)
    {
        // Reads the texts the grid's model gives for display, so a null field comes out as an
        // empty string.
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }
    // Performs one search as a user would, ending with Enter in the word box. With no option
    // given, the case choice stays as it was. In the locate dialog this may close the window, when
    // one row matches.
    static void search(TSearchDialog *d, const QString &column, const QString &op, const QString &word,
                       QRadioButton *option = nullptr)
    {
        // Keyboard focus needs an active window, and the test has no window manager to rely on for
        // that.
        QApplication::setActiveWindow(d);
        d->ComboBox1->setCurrentText(column);
        d->ComboBox2->setCurrentText(op);
        if (option) option->setChecked(true);
        d->Word_Search->setText(word);
        d->Word_Search->setFocus();
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
    }

    // Records messages and cursor changes, so a test can check that no message appeared or that a
    // busy cursor was taken back.
    RecordingUiServices ui_;
};

TEST(SearchStatementText, WrapsFiltersAndSortsWithoutTheUsersText)
{
    // The column name is trimmed and quoted. The caller's statement remains a single element of
    // the list despite its line break, so the positions of the lines after it do not depend on its
    // length.
    QStringList lines =
        search::searchStatement(QStringLiteral("select 1 x\nfrom dual"), QStringLiteral(" Código "));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("SELECT * FROM ("), QStringLiteral("select 1 x\nfrom dual"),
                                  QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
                                  QStringLiteral("/* Clausula ORDER BY */"),
                                  QStringLiteral("ORDER BY \"Código\"")}));
    // The filter goes in behind the WHERE marker, at index 4. Quotes inside a column name are
    // doubled, and the word is trimmed, raised to upper case and wrapped in % as a separate value:
    // the text holds the :pesquisa parameter and none of what was typed.
    const auto f = search::withFilter(lines, QStringLiteral("Nome \"x\""), search::CaseOption::Upper,
                                      QStringLiteral("Contendo"), QStringLiteral("  x' or '1'='1 \t"));
    EXPECT_EQ(f.lines[4], QStringLiteral("WHERE UPPER(\"Nome \"\"x\"\"\") LIKE :pesquisa"));
    EXPECT_EQ(f.value, QStringLiteral("%X' OR '1'='1%"));
    EXPECT_FALSE(f.lines.join(QLatin1Char(' ')).contains(QStringLiteral("'1'='1")));
    // Filtering lines that already have a filter must replace it; a second WHERE line would make
    // the statement invalid.
    const auto again = search::withFilter(f.lines, QStringLiteral("y"), search::CaseOption::Identical,
                                          QStringLiteral(">="), QStringLiteral("é"));
    EXPECT_EQ(again.lines.size(), f.lines.size()) << "one filter line";
    EXPECT_EQ(again.lines[4], QStringLiteral("WHERE \"y\" >= :pesquisa"));
    const QStringList sorted = search::withSort(again.lines, QStringLiteral("z"));
    EXPECT_EQ(sorted.last(), QStringLiteral("ORDER BY \"z\""));
    EXPECT_EQ(sorted[4], again.lines[4]) << "the sort keeps the filter";
    // Only a-z are raised and the accented letter stays, which is why the case searches below
    // depend on how the accents were typed.
    EXPECT_EQ(search::asciiUpper(QStringLiteral("câmara")), QStringLiteral("CâMARA"));
}

TEST_F(SearchTest, LocateDialogMatchesAndTheSingleMatchRule)
{
    TF_PesquisaGlobal5 d;
    const QString sql = report::sqlPesquisaCamara();
    struct Case {
        // The three outcomes of a search by prefix: one match, none, and several. "1" finds four
        // rows because chamber 101 is listed once for each of its two addresses, beside 102 and
        // 103.
        const char *word;
        QVariant result; // of Open; invalid: the dialog stays open
        int rows;
    };
    const Case cases[] = {{"103", 103, 1}, {"999", QVariant(), 0}, {"1", QVariant(), 4}};
    for (const Case &c : cases) {
        bool stayedOpen = false;
        int rows = -1;
        QString current;
        // Runs inside Open. It copies what it sees into locals, because Open closes the query
        // before it returns and the rows could not be read afterwards.
        onNextModal([&](QWidget *) {
            EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("Código"));
            // Default operator 1 means "Iniciado" in this dialog; in the predicate dialog the same
            // number gives "Contendo".
            EXPECT_EQ(d.ComboBox2->currentText(), QStringLiteral("Iniciado"));
            search(&d, QStringLiteral("Código"), QStringLiteral("Iniciado"), QString::fromLatin1(c.word));
            stayedOpen = d.isVisible();
            rows = d.Query->isActive() ? d.Query->recordCount() : -1;
            current = d.Query->isActive() && !d.Query->isEmpty() ? d.Query->field(0).asString() : QString();
            // A single match has already closed the dialog, so OK is pressed just in the other
            // cases, where Open would otherwise keep waiting.
            if (stayedOpen) d.B_OK->click();
        });
        const QVariant v = d.Open(sql, 1, 1, 1, pgWordSearch, QString());
        EXPECT_EQ(rows, c.rows) << c.word;
        if (c.rows == 1) {
            EXPECT_FALSE(stayedOpen) << "one row confirms at once";
            EXPECT_EQ(v.toInt(), 103);
        } else {
            EXPECT_TRUE(stayedOpen) << c.word;
        }
        if (c.rows == 4) {
            EXPECT_EQ(current, QStringLiteral("101")) << "the first row stays current";
            EXPECT_EQ(v.toInt(), 101);
        }
        if (c.rows == 0) {
            EXPECT_TRUE(v.isNull()) << "OK on an empty list gives Null";
        }
        EXPECT_FALSE(d.Query->isActive()) << "closed after Open";
    }
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(SearchTest, CaseOptionsWithAccentedWordsAndTheEmptyWord)
{
    TF_PesquisaGlobal5 d;
    struct Case {
        // A pointer to member lets the table name a radio button without tying it to one dialog
        // object; d.*c.option resolves it when the case runs.
        QRadioButton *TSearchDialog::*option;
        const char *op;
        const char *word;
        int rows;
    };
    // The word is converted for a-z alone, while the column's accented letters are converted too.
    // So "câmara" becomes "CâMARA" and misses "CÂMARA", and a lowered "CÂMARA" keeps its capital
    // accent and misses as well. The four matches are chamber 101 twice, 102 and 103.
    const Case cases[] = {
        {&TSearchDialog::RadioMaiuscula, "Contendo", "câmara",
         0}, // only a-z are raised: "CâMARA" is no upper-case value
        {&TSearchDialog::RadioMaiuscula, "Contendo", "CÂMARA", 4},
        {&TSearchDialog::RadioMinuscula, "Contendo", "CÂMARA", 0},
        {&TSearchDialog::RadioMinuscula, "Contendo", "câmara", 4},
        {&TSearchDialog::RadioIdentico, "Iniciado", "câmara", 1},
        {&TSearchDialog::RadioMaiuscula, "Finalizado", "fria 02", 1},
        {&TSearchDialog::RadioIdentico, "Contendo", "", 4}, // every row whose column is not null
        {&TSearchDialog::RadioIdentico, "=", "", 0},        // the empty text is null
        {&TSearchDialog::RadioMaiuscula, "Contendo", "x' or '1'='1", 0},
    };
    onNextModal([&](QWidget *) {
        for (const Case &c : cases) {
            search(&d, QStringLiteral("Descrição"), QString::fromLatin1(c.op), QString::fromUtf8(c.word),
                   d.*c.option);
            EXPECT_EQ(d.Query->recordCount(), c.rows) << c.op << " " << c.word;
            // Counts the lines beginning with WHERE after each search in the same dialog: a filter
            // that was added and not replaced would give two.
            int filterLines = 0;
            for (const QString &l : d.Query->sql())
                filterLines += l.startsWith(QLatin1String("WHERE"));
            EXPECT_EQ(filterLines, 1) << "searching again replaces the filter";
            EXPECT_FALSE(d.Query->sqlText().contains(QStringLiteral("1'='1")));
        }
        // The cancel decides the result: Open gives null although two of the words above leave
        // exactly one row.
        d.B_Cancela->click();
    });
    EXPECT_TRUE(d.Open(report::sqlPesquisaCamara(), 1, 2, 3, pgWordSearch, QString()).isNull());
}

TEST_F(SearchTest, SortAndSearchKeepEachOther)
{
    TF_PesquisaGlobal5 d;
    onNextModal([&](QWidget *) {
        // Three rows: chamber 101 twice, for its two addresses, and 102.
        search(&d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), QStringLiteral("fria 0"),
               d.RadioMaiuscula);
        EXPECT_EQ(shown(d.DBGrid1, 1).size(), 3);
        // The signal is emitted directly, as if the title had been clicked, so the test does not
        // depend on where the header is drawn.
        Q_EMIT d.DBGrid1->titleClick(1); // Descrição ascending
        EXPECT_EQ(shown(d.DBGrid1, 1),
                  (QStringList{QStringLiteral("CÂMARA FRIA 01"), QStringLiteral("CÂMARA FRIA 01"),
                               QStringLiteral("Câmara fria 02")}))
            << "the sort keeps the filter";
        // A new filter in place of the old one, under the same sort. Chamber 202 has no
        // description: it shows as an empty string and stands at the end.
        search(&d, QStringLiteral("Código"), QStringLiteral(">"), QStringLiteral("101"), d.RadioIdentico);
        EXPECT_EQ(shown(d.DBGrid1, 1), (QStringList{QStringLiteral("Câmara fria 02"),
                                                    QStringLiteral("câmara de resfriamento"), QString()}))
            << "the search keeps the order (nulls last)";
        Q_EMIT d.DBGrid1->titleClick(0);
        EXPECT_EQ(shown(d.DBGrid1, 0),
                  (QStringList{QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("202")}));
        d.B_Cancela->click();
    });
    d.Open(report::sqlPesquisaCamara(), 1, 1, 1, pgWordSearch, QStringLiteral("Descrição"));
}

TEST_F(SearchTest, RowIdIsHiddenButCountedAndTheWordCarriesOver)
{
    TF_PesquisaGlobal5 d;
    // ROWID comes first in the statement, so the positions passed to Open differ by one from the
    // columns the user sees.
    const QString sql = QStringLiteral("select rowid, c.codigo_camara \"Código\", c.descricao \"Descrição\" "
                                       "from korva_mat.camara c where c.descricao is not null");
    onNextModal([&](QWidget *) {
        EXPECT_EQ(d.DBGrid1->model()->columnCount(), 2);
        EXPECT_EQ(d.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        QStringList offered;
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            offered << d.ComboBox1->itemText(i);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
        EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("Código")) << "DefaultField 2 counts the ROWID";
        // One row matches, which confirms the dialog; that is why this callback presses no button.
        search(&d, QStringLiteral("Código"), QStringLiteral("="), QStringLiteral("102"));
        EXPECT_EQ(d.DBGrid1->model()->columnCount(), 2) << "hidden again after the search";
    });
    // 2 is the ROWID of chamber 102. The column is hidden in the grid and yet can be returned.
    EXPECT_EQ(d.Open(sql, 1, 2, 4, pgWordSearch, QString()).toInt(), 2) << "ResultField 1 is the ROWID";

    // Second opening of the same dialog object, which keeps the word from the first. The search
    // button is enabled at once, as there is a word to look for.
    onNextModal([&](QWidget *) {
        EXPECT_EQ(d.Word_Search->text(), QStringLiteral("102"));
        EXPECT_EQ(d.Word_Search->selectedText(), QStringLiteral("102"))
            << "typing replaces the previous word";
        EXPECT_TRUE(d.B_Localiza->isEnabled());
        d.B_Cancela->click();
    });
    d.Open(sql, 2, 2, 1, pgWordSearch, QString());
}

TEST_F(SearchTest, SingleStyleAndBadStatements)
{
    TF_PesquisaGlobal5 d;
    // In the pgSingle style there is nothing to search by: panel, button and menu entry are out of
    // use, and the grid has the focus so the keyboard can pick a row straight away.
    onNextModal([&](QWidget *) {
        EXPECT_FALSE(d.Panel1->isVisible());
        EXPECT_FALSE(d.B_Localiza->isVisible());
        EXPECT_FALSE(d.Pesquisar1->isEnabled());
        EXPECT_EQ(d.focusWidget(), d.DBGrid1);
        Q_EMIT d.DBGrid1->titleClick(1);
        EXPECT_EQ(shown(d.DBGrid1, 1).first(), QStringLiteral("CÂMARA FRIA 01"));
        QApplication::setActiveWindow(&d);
        // Index 2 is the third row. Sorted by description, chamber 101 takes the first two, so
        // this is "Câmara fria 02", which Open returns because the result field is 2.
        d.DBGrid1->setCurrentIndex(d.DBGrid1->model()->index(2, 0)); // the grid moves the query's row
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);                  // Enter in the grid confirms
    });
    const QVariant v = d.Open(report::sqlPesquisaCamara(), 2, 1, 1, pgSingle, QString());
    EXPECT_EQ(v.toString(), QStringLiteral("Câmara fria 02"));

    // A filter the database refuses (no column chosen): the error goes on, the cursor comes back, the grid
    // empties.
    onNextModal([&](QWidget *) {
        d.ComboBox1->setCurrentIndex(-1);
        d.Word_Search->setText(QStringLiteral("x"));
        // Called as a function and not through a click, so the exception reaches EXPECT_THROW
        // without passing through Qt's event handling.
        EXPECT_THROW(d.B_LocalizaClick(), db::DbError);
        EXPECT_TRUE(ui_.cursors.empty());
        // An empty cursor stack alone would also be true if no cursor had been set; the count of
        // pushes shows that one was set and then removed.
        EXPECT_GT(ui_.cursorPushes, 0);
        EXPECT_FALSE(d.Query->isActive());
        EXPECT_EQ(d.DBGrid1->model()->rowCount(), 0);
        d.B_Cancela->click();
    });
    EXPECT_TRUE(d.Open(report::sqlPesquisaCamara(), 1, 1, 1, pgWordSearch, QString()).isNull());
    // The statement itself is refused, so Open throws before showing the window. No callback is
    // registered because no modal loop is expected.
    EXPECT_THROW(
        d.Open(QStringLiteral("select * from korva_mat.nao_existe"), 1, 1, 1, pgWordSearch, QString()),
        db::DbError);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(SearchTest, PredicateDialogDiffers)
{
    TF_PesquisaGlobal2 d;
    const QString sql = QStringLiteral("select rowid, c.codigo_camara \"Código\" from korva_mat.camara c");
    // Same kind of statement as for the locate dialog, with other results: ROWID is offered and
    // shown, and a single match leaves the window open until the user confirms.
    onNextModal([&](QWidget *) {
        EXPECT_EQ(d.ComboBox2->currentText(), QStringLiteral("Contendo")) << "DefaultOperator 1";
        EXPECT_EQ(d.ComboBox1->count(), 2) << "ROWID offered";
        EXPECT_EQ(d.DBGrid1->model()->columnCount(), 2) << "ROWID shown";
        EXPECT_EQ(d.focusWidget(), d.Word_Search);
        search(&d, QStringLiteral("Código"), QStringLiteral("="), QStringLiteral("201"));
        EXPECT_TRUE(d.isVisible()) << "no single-match rule";
        EXPECT_EQ(d.Query->recordCount(), 1);
        // The window is made active again and the grid focused, because Enter confirms from the
        // grid and searches from the word box.
        QApplication::setActiveWindow(&d);
        d.DBGrid1->setFocus();
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    // Result field 2 is the code, since ROWID counts as the first field.
    EXPECT_EQ(d.Open(sql, 2, 2, 1, pgWordSearch).toInt(), 201);
    // A second call: the word carried over is in the box, not selected, so typing adds to it.
    onNextModal([&](QWidget *) {
        QApplication::setActiveWindow(&d);
        // Lets pending focus events arrive, so that the focus and the selection are read in their
        // final state.
        QApplication::processEvents();
        EXPECT_EQ(d.Word_Search->text(), QStringLiteral("201"));
        EXPECT_EQ(d.focusWidget(), d.Word_Search);
        EXPECT_FALSE(d.Word_Search->hasSelectedText());
        d.B_Cancela->click();
    });
    d.Open(sql, 2, 2, 1, pgWordSearch);
}

// Every caption fits its control; a disabled search button looks disabled; Alt+L with nothing to search types
// nothing; the grid's columns are as wide as their titles and contents, as far as the window allows.
TEST_F(SearchTest, ControlsFitTheirTexts)
{
    // Shared by the three dialogs, which name their search button differently; it is therefore
    // passed in together with the word box. It runs while the dialog is open, since sizes are
    // settled by the layout of a visible window.
    const auto check = [&](QDialog &d, QLineEdit *word, QToolButton *search) {
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        for (QWidget *w : d.findChildren<QWidget *>()) {
            // Hidden controls may not have been laid out, so their widths say nothing.
            if (!w->isVisible()) continue;
            if (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                qobject_cast<QComboBox *>(w)) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString() << " is cut";
            }
        }
        EXPECT_FALSE(search->icon().isNull()) << "the search button's picture";
        auto *grid = d.findChild<TDBGrid *>();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            // The width wanted is the larger of the title's and the widest cell's. The title
            // "Número Câmara" decides for the codes, the texts for the descriptions.
            int wanted = grid->horizontalHeader()->sectionSizeHint(c);
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                wanted = std::max(wanted, grid->fontMetrics().horizontalAdvance(
                                              grid->model()->index(r, c).data().toString()));
            // A very wide column is let off at half the visible width: with 400 available, a text
            // needing 300 has to get 200.
            EXPECT_GE(grid->columnWidth(c), std::min(wanted, grid->viewport()->width() / 2))
                << "column " << c;
        }
        word->clear();
        word->setFocus();
        // Applies where an empty word disables the button. The two colours must differ, or the
        // user could not see that it is disabled.
        if (!search->isEnabled()) {
            EXPECT_NE(search->palette().color(QPalette::Disabled, QPalette::ButtonText),
                      search->palette().color(QPalette::Active, QPalette::ButtonText));
        }
        // With the word box focused and empty, the shortcut must not leave its letter behind as
        // text.
        QTest::keyClick(word, Qt::Key_L, Qt::AltModifier);
        EXPECT_TRUE(word->text().isEmpty()) << "Alt+L typed into the box";
    };
    const QString sql = QStringLiteral("select c.codigo_camara \"Número Câmara\", c.descricao \"Descrição\" "
                                       "from korva_mat.camara c");
    {
        TF_PesquisaGlobal2 d;
        onNextModal([&](QWidget *) {
            check(d, d.Word_Search, d.B_Localiza);
            d.B_Cancela->click();
        });
        d.Open(sql, 1, 1, 1, pgWordSearch);
    }
    {
        TF_PesquisaGlobal5 d;
        onNextModal([&](QWidget *) {
            check(d, d.Word_Search, d.B_Localiza);
            d.B_Cancela->click();
        });
        d.Open(sql, 1, 1, 3, pgWordSearch, QString());
    }
    {
        TF_PesquisaGlobal d;
        // This dialog takes its settings through members instead of arguments of Open. The
        // statement and the two fields have to be set before Open is called, and the statement
        // must hold the :WordSearch parameter.
        d.Query->setSql(sql + QStringLiteral(" where upper(c.descricao) like :WordSearch"));
        d.ResultField = 1;
        d.WordSearch = true;
        onNextModal([&](QWidget *) {
            check(d, d.Word_Search, d.B_Pesquisa);
            d.B_Cancela->click();
        });
        d.Open();
    }
}

// Follows one dialog object through several openings: patterns first, then sorting, then what
// GetResults keeps between calls.
TEST_F(SearchTest, GlobalDialogPatternsToggleSortAndResults)
{
    TF_PesquisaGlobal d;
    d.Query->setSql(
        QStringLiteral("select c.codigo_camara \"Código\", c.descricao \"Descrição\" from korva_mat.camara c "
                       "where upper(c.descricao) like :WordSearch"));
    d.ResultField = 1;
    d.WordSearch = true;
    onNextModal([&](QWidget *) {
        // The dialog starts with an empty word, so the pattern matches any text. Chamber 202 is
        // left out, as LIKE is not true for null.
        EXPECT_EQ(d.Query->recordCount(), 4) << "'%%' lists every non-null description";
        d.RadioButton2->setChecked(true);
        d.Word_Search->setText(QStringLiteral("  câmara "));
        d.B_Pesquisa->click();
        // RadioButton2 searches by beginning: the word is trimmed, a-z are raised and one % is put
        // at the end. UPPER in the statement raises the accent as well, so "CâMARA%" finds nothing
        // and "CÂMARA" typed in capitals finds three.
        EXPECT_EQ(d.Query->paramByName(QStringLiteral("WordSearch")).asString(), QStringLiteral("CâMARA%"));
        EXPECT_EQ(d.Query->recordCount(), 0) << "accented letters stay as typed";
        d.Word_Search->setText(QStringLiteral("CÂMARA"));
        d.B_Pesquisa->click();
        EXPECT_EQ(d.Query->recordCount(), 3);
        // Sorting the same column repeatedly alternates the direction. The expected SQL ends in a
        // comment beside the direction word, and both must change together.
        const QString order[] = {QStringLiteral(" ASC /* ORDER ASC */"),
                                 QStringLiteral(" DESC /* ORDER DESC */"),
                                 QStringLiteral(" ASC /* ORDER ASC */")};
        for (const QString &direction : order) {
            TF_PesquisaGlobal::SortByColumn(d.DBGrid1, 0);
            EXPECT_TRUE(d.Query->sqlText().endsWith(QStringLiteral("order by \"Código\"") + direction))
                << d.Query->sqlText().toStdString();
            EXPECT_EQ(d.Query->recordCount(), 3) << "the WHERE and the word stay";
        }
        EXPECT_EQ(shown(d.DBGrid1).first(), QStringLiteral("101"));
        // Another column starts ascending again and replaces the earlier order.
        TF_PesquisaGlobal::SortByColumn(d.DBGrid1, 1);
        EXPECT_TRUE(
            d.Query->sqlText().endsWith(QStringLiteral("order by \"Descrição\" ASC /* ORDER ASC */")));
        // The current row is set explicitly, so OK returns the first row whatever the sorts left
        // selected.
        d.DBGrid1->setCurrentIndex(d.DBGrid1->model()->index(0, 0));
        d.B_OK->click();
    });
    const QVariant v = d.Open();
    EXPECT_EQ(v.toInt(), 101);
    // Results are counted from 1: field 2 is the description, and 3 lies beyond the two columns.
    EXPECT_EQ(d.GetResults(2).toString(), QStringLiteral("CÂMARA FRIA 01"));
    EXPECT_THROW(d.GetResults(3), std::out_of_range);
    // The new statement has one column. The cancelled call returns null, and GetResults still
    // answers from the confirmed call before it.
    onNextModal([&](QWidget *) { d.B_Cancela->click(); });
    d.Query->setSql(QStringLiteral(
        "select codigo_camara \"Código\" from korva_mat.camara where upper(descricao) like :WordSearch"));
    EXPECT_TRUE(d.Open().isNull());
    EXPECT_EQ(d.GetResults(1).toInt(), 101) << "a cancel keeps the earlier results";
    // A ResultField outside the row raises before the results change.
    d.ResultField = 5;
    // OK is pressed on a row with one field while ResultField asks for the fifth. The exception
    // comes out of Open, and the earlier results can still be read.
    onNextModal([&](QWidget *) { d.B_OK->click(); });
    EXPECT_THROW(d.Open(), std::exception);
    EXPECT_EQ(d.GetResults(1).toInt(), 101) << "the results stay as they were";
}

TEST_F(SearchTest, GlobalSortRemovesItsOwnOrderAndRestoresARejectedOne)
{
    TF_PesquisaGlobal d;
    d.WordSearch = false;
    d.Query->setSql(
        QStringLiteral("select codigo_camara \"Código\" from korva_mat.camara order by \"Código\""));
    // The statement arrives with an order of its own and no direction comment. Sorting takes that
    // order out and adds none, so the text ends up without "order by".
    onNextModal([&](QWidget *) {
        EXPECT_FALSE(d.Panel1->isVisible());
        TF_PesquisaGlobal::SortByColumn(d.DBGrid1, 0);
        EXPECT_FALSE(d.Query->sqlText().contains(QStringLiteral("order by"), Qt::CaseInsensitive))
            << d.Query->sqlText().toStdString();
        d.B_Cancela->click();
    });
    d.Open();

    // The letters where inside a text: the statement is cut there and the result does not parse.
    d.Query->setSql(
        QStringLiteral("select codigo_camara \"Código\", 'somewhere' x from korva_mat.camara order by 1"));
    onNextModal([&](QWidget *) {
        // Kept for comparison: after the refused statement the dialog must be back at exactly this
        // text, with its five rows open, and must have told the user once.
        const QString before = d.Query->sqlText();
        TF_PesquisaGlobal::SortByColumn(d.DBGrid1, 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].text, QStringLiteral("Erro no filtro!"));
        EXPECT_EQ(d.Query->sqlText(), before);
        EXPECT_EQ(d.Query->recordCount(), 5) << "the previous statement is open again";
        d.B_Cancela->click();
    });
    d.Open();
}

} // namespace

// Enter and the right click act by where the focus or the pointer is, as each dialog's menus are placed: the
// window's menu (locate and predicate dialogs), the grid's, and the search menu of the word box (locate) or
// of the whole search panel (predicate and global).
TEST_F(SearchTest, EnterAndContextMenusFollowTheMenusOwners)
{
    // One fresh dialog per case. The outcome is a plain word, so that Enter and the menus can be
    // checked by the same comparison at the end.
    struct Case {
        const char *dialog; // "global", "predicate" or "locate"
        const char *control;
        const char *action;   // "enter" or "menu"
        const char *expected; // enter: "ok", "search" or "none"; menu: "PopupMenu1", "PopupMenu2" or "none"
    };
    // The dialogs differ most in the column and operator boxes: Enter there searches in the
    // predicate dialog but confirms in the locate one, and a right click there opens the search
    // menu in the first and the window's menu in the second.
    const Case cases[] = {
        {"global", "Word_Search", "enter", "search"},
        {"global", "RadioButton2", "enter", "search"},
        {"global", "DBGrid1", "enter", "ok"},
        {"global", "Word_Search", "menu", "PopupMenu2"},
        {"global", "RadioButton1", "menu", "PopupMenu2"},
        {"global", "DBGrid1", "menu", "PopupMenu1"},
        {"global", "Panel_ToolBar", "menu", "none"},
        {"predicate", "Word_Search", "enter", "search"},
        {"predicate", "ComboBox1", "enter", "search"},
        {"predicate", "ComboBox2", "enter", "search"},
        {"predicate", "RadioMinuscula", "enter", "search"},
        {"predicate", "DBGrid1", "enter", "ok"},
        {"predicate", "Word_Search", "menu", "PopupMenu2"},
        {"predicate", "ComboBox1", "menu", "PopupMenu2"},
        {"predicate", "DBGrid1", "menu", "PopupMenu1"},
        {"predicate", "Panel_ToolBar", "menu", "PopupMenu1"},
        {"locate", "Word_Search", "enter", "search"},
        {"locate", "ComboBox1", "enter", "ok"},
        {"locate", "ComboBox2", "enter", "ok"},
        {"locate", "RadioIdentico", "enter", "ok"},
        {"locate", "DBGrid1", "enter", "ok"},
        {"locate", "Word_Search", "menu", "PopupMenu2"},
        {"locate", "ComboBox1", "menu", "PopupMenu1"},
        {"locate", "RadioMaiuscula", "menu", "PopupMenu1"},
        {"locate", "DBGrid1", "menu", "PopupMenu1"},
        {"locate", "Panel_ToolBar", "menu", "PopupMenu1"},
    };
    for (const Case &c : cases) {
        const QString dialog = QString::fromLatin1(c.dialog);
        SCOPED_TRACE(std::string(c.dialog) + " " + c.control + " " + c.action);
        QString outcome;
        QMenu *menu1 = nullptr, *menu2 = nullptr;
        // Performs the key press or right click inside the open dialog and writes what happened to
        // outcome. menu1 and menu2 must already point to this dialog's menus.
        const auto act = [&](QWidget *d, db::Query *query, TDBGrid *grid) {
            QApplication::setActiveWindow(d);
            QWidget *target = d->findChild<QWidget *>(QString::fromLatin1(c.control));
            ASSERT_NE(target, nullptr);
            // The cells of an item view are drawn on its viewport, and mouse events arrive there;
            // the key press below goes to the grid itself.
            if (target == grid) target = grid->viewport();
            target->setFocus();
            if (QLatin1String(c.action) == QLatin1String("enter")) {
                // A search is recognised by a changed row count, so the words set below must
                // change it: 4 to 3 in the global dialog and 5 to 1 in the predicate dialog. A
                // search leaving the same number of rows would be taken for "none".
                const int before = query->recordCount();
                QTest::keyClick(target == grid->viewport() ? grid : target, Qt::Key_Return);
                outcome = !d->isVisible()                  ? QStringLiteral("ok")
                          : query->recordCount() != before ? QStringLiteral("search")
                                                           : QStringLiteral("none");
            } else {
                // A platform menu would run its own loop: note whatever pops up, then close it.
                QWidget *popped = nullptr;
                // Queued before the event is sent, because a menu running its own loop would not
                // return until something closes it.
                QTimer::singleShot(0, d, [&] {
                    popped = QApplication::activePopupWidget();
                    if (popped) popped->close();
                });
                QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2),
                                    target->mapToGlobal(QPoint(2, 2)));
                QApplication::sendEvent(target, &e);
                // Where no menu opened, the timer has not fired yet. It has to run here, before
                // popped is read and while the variables it refers to still exist.
                QApplication::processEvents();
                outcome = !popped           ? QStringLiteral("none")
                          : popped == menu1 ? QStringLiteral("PopupMenu1")
                          : popped == menu2 ? QStringLiteral("PopupMenu2")
                                            : QStringLiteral("another menu");
            }
            // Ends the dialog where the action left it open, so that Open returns and the next
            // case can start.
            if (d->isVisible()) static_cast<QDialog *>(d)->reject();
        };
        if (dialog == QLatin1String("global")) {
            TF_PesquisaGlobal d;
            menu1 = d.PopupMenu1;
            menu2 = d.PopupMenu2;
            d.Query->setSql(QStringLiteral("select c.codigo_camara \"Código\" from korva_mat.camara c "
                                           "where upper(c.descricao) like :WordSearch"));
            d.ResultField = 1;
            d.WordSearch = true;
            onNextModal([&](QWidget *) {
                d.RadioButton2->setChecked(true);
                d.Word_Search->setText(QStringLiteral("CÂMARA"));
                act(&d, d.Query, d.DBGrid1);
            });
            d.Open();
        } else {
            // Held through the common base, as both dialogs share the controls used here. The
            // global dialog has no such base in this test and gets its own branch.
            std::unique_ptr<TSearchDialog> d;
            if (dialog == QLatin1String("locate"))
                d = std::make_unique<TF_PesquisaGlobal5>();
            else
                d = std::make_unique<TF_PesquisaGlobal2>();
            menu1 = d->PopupMenu1;
            menu2 = d->PopupMenu2;
            onNextModal([&](QWidget *) {
                d->ComboBox1->setCurrentText(QStringLiteral("Código"));
                d->ComboBox2->setCurrentText(dialog == QLatin1String("locate") ? QStringLiteral("Iniciado")
                                                                               : QStringLiteral("="));
                // "10" is chosen to match three chambers: a single match would close the locate
                // dialog by itself, and a search would look like "ok". The predicate dialog has no
                // such rule, so one match for "201" does no harm.
                d->Word_Search->setText(dialog == QLatin1String("locate") ? QStringLiteral("10")
                                                                          : QStringLiteral("201"));
                act(d.get(), d->Query, d->DBGrid1);
            });
            const QString sql = QStringLiteral("select c.codigo_camara \"Código\" from korva_mat.camara c");
            // The two Open methods take different arguments, the locate dialog's having one more,
            // so the call needs the concrete type.
            if (auto *locate = dynamic_cast<TF_PesquisaGlobal5 *>(d.get()))
                locate->Open(sql, 1, 1, 1, pgWordSearch, QString());
            else
                static_cast<TF_PesquisaGlobal2 *>(d.get())->Open(sql, 1, 1, 1, pgWordSearch);
        }
        EXPECT_EQ(outcome, QString::fromLatin1(c.expected));
    }
}
