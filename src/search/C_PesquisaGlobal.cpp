/*
 * Shows a modal list of a query's rows and hands back the row the user confirms. The caller fills
 * in the statement, ResultField and WordSearch and then calls Open, whose exec() leads through
 * showEvent to FormShow, which runs the query. Each search puts a new pattern in the WordSearch
 * parameter and reopens that same query, so grid, search and result share one cursor. Open copies
 * the values out before it closes the query, and GetResults reads from that copy. SortByColumn is
 * static and needs no dialog: it rewrites the statement behind the grid it is given.
 */
#include "search/C_PesquisaGlobal.h"

#include "search/SearchDialog.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "forms/DBGrid.h"
#include "forms/FormParts.h"
#include "forms/PopupMenus.h"
#include "search/SearchStatement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// Starts null, and the constructor does not set it, so whoever creates the dialog has to assign
// it.
TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

namespace
{

// The three buttons made here share one parent, which makes Qt treat them as mutually exclusive;
// pattern() relies on that when it tests two of them and takes the third as the remaining case.
QRadioButton *modeButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setToolTip(hint);
    QFont f = r->font();
    f.setItalic(true);
    r->setFont(f);
    return r;
}

} // namespace

// Builds the widgets and wires them, but opens no query: the statement is the caller's to supply,
// and FormShow runs it at each showing.
TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *owner) : QDialog(owner, Qt::Window)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(426, 336);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    QWidget *toolbar = whitePanel(this, QStringLiteral("Panel_ToolBar"), 37);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(1, 5, 0, 3);
    B_OK = flatButton(toolbar, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = flatButton(toolbar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addStretch();
    root->addWidget(toolbar);

    // The label, modes, word and search button all live in this one panel, so FormShow can hide
    // the whole search area with a single call.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(62);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioButton1 = modeButton(Panel1, QStringLiteral("RadioButton1"), QStringLiteral("Conteúdo"),
                              QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton2 = modeButton(Panel1, QStringLiteral("RadioButton2"), QStringLiteral("Iniciado por"),
                              QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = modeButton(Panel1, QStringLiteral("RadioButton3"), QStringLiteral("Finalizado por"),
                              QStringLiteral("Considera o final do campo para executar a pesquisa"));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(311);
    B_Pesquisa = flatButton(Panel1, QStringLiteral("B_Pesquisa"), QStringLiteral("&Pesquisar"));
    setSearchGlyph(B_Pesquisa);
    ignoreAltLetters(Word_Search);
    auto *panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 6, 2);
    auto *modes = new QHBoxLayout;
    modes->addWidget(Label1);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch();
    auto *word = new QHBoxLayout;
    word->addWidget(Word_Search);
    word->addWidget(B_Pesquisa);
    word->addStretch();
    panel->addLayout(modes);
    panel->addLayout(word);
    root->addWidget(Panel1);

    Query = new db::Query(QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setQuery(Query);
    DBGrid1->setTabKeyNavigation(true);
    // Each reset of the model, as after a reopened query, can bring other columns or contents, so
    // the widths are fitted again.
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, this, [this] { fitColumns(DBGrid1); });
    root->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Pesquisar"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    Pesquisar2 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Pesquisar2->setShortcut(QKeySequence(Qt::Key_Return));
    // The list's menu serves the grid, the search menu the whole search panel; the window has none.
    auto *menus = new PopupMenus(this);
    menus->assign(DBGrid1, PopupMenu1);
    menus->assign(Panel1, PopupMenu2);

    using app::guarded;
    connect(B_OK, &QToolButton::clicked, this, guarded([this] { accept(); }));
    connect(B_Cancela, &QToolButton::clicked, this, guarded([this] { reject(); }));
    connect(B_Pesquisa, &QToolButton::clicked, this, guarded([this] { B_PesquisaClick(); }));
    // Double-click and the menu entries go through the button's click(), which does nothing while
    // the button is disabled, so they follow its state.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded([this] { B_OK->click(); }));
    connect(DBGrid1, &TDBGrid::titleClick, this,
            [this](int column) { app::Application::instance().run([&] { SortByColumn(DBGrid1, column); }); });
    connect(Pesquisar1, &QAction::triggered, this, guarded([this] {
                if (Pesquisar1->isEnabled()) B_Pesquisa->click();
            }));
    connect(OK1, &QAction::triggered, this, guarded([this] { B_OK->click(); }));
    connect(Cancela1, &QAction::triggered, this, guarded([this] { B_Cancela->click(); }));
    // Return is bound in both menus: it searches from the panel and confirms from the grid. Moving
    // the focus to the grid lets a second Return accept the row found.
    connect(Pesquisar2, &QAction::triggered, this, guarded([this] {
                B_PesquisaClick();
                DBGrid1->setFocus();
            }));
}

// Turns the typed word into a pattern with % as the wildcard: BOI becomes %BOI% by content, BOI%
// for the start and %BOI for the end. The word is not escaped, so a % typed by the user acts as a
// wildcard too.
QString TF_PesquisaGlobal::pattern(const QString &word) const
{
    const QString w = search::trimWord(search::asciiUpper(word));
    if (RadioButton2->isChecked()) return w + QLatin1Char('%');
    if (RadioButton3->isChecked()) return QLatin1Char('%') + w;
    return QLatin1Char('%') + w + QLatin1Char('%');
}

void TF_PesquisaGlobal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow for those would clear the typed word and the current list.
    if (!event->spontaneous()) {
        fitColumns(DBGrid1); // now that the window's width is known
        app::Application::instance().run([this] { FormShow(); });
    }
}

// Resets the word but not the mode, so the radio button chosen last still applies at the next
// showing.
void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch) {
        Word_Search->setFocus();
        // The parameter is set only for a word search, since other statements need not have it. It
        // must be set before open(), and the empty word leaves just the wildcards, so the list
        // starts unfiltered by any text.
        Query->paramByName(QStringLiteral("WordSearch")).setAsString(pattern(QString()));
    }
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    // The new value takes effect only when the statement runs again, hence the close and open
    // after it.
    Query->paramByName(QStringLiteral("WordSearch")).setAsString(pattern(Word_Search->text()));
    Query->close();
    Query->open();
}

// Runs the dialog and returns the confirmed row's field number ResultField, counted from 1.
// Cancelling returns a null QVariant and leaves Results from the last confirmation. Confirming
// without a row also returns null, but fills Results with one null per column, or empties it if
// the query is not active.
QVariant TF_PesquisaGlobal::Open()
{
    // The destructor closes the query on every way out, exceptions included, and runs after the
    // return value has been built from the open cursor.
    struct CloseAfter {
        db::Query *q;
        ~CloseAfter() { q->close(); }
    } closeAfter{Query};
    if (exec() != QDialog::Accepted) return QVariant();
    const bool row = Query->isActive() && !Query->isEmpty();
    // A bad ResultField raises before Results changes.
    const QVariant result = row ? Query->field(ResultField - 1).value() : QVariant();
    const int columns = Query->isActive() ? Query->fieldCount() : 0;
    QVariantList values;
    for (int i = 0; i < columns; ++i)
        values << (row ? Query->field(i).value() : QVariant());
    Results = values;
    return result;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    // Index 1 is the first column. Before any row has been confirmed Results is empty, so every
    // index throws.
    if (index < 1 || index > Results.size())
        throw std::out_of_range(QStringLiteral("Result index %1 out of range").arg(index).toStdString());
    return Results[index - 1];
}

// Splits the statement into head, where part and order part, puts it together again with the new
// order, and reopens it. If that fails, the former statement and its parameters are put back.
void TF_PesquisaGlobal::SortByColumn(TDBGrid *grid, int column)
{
    const app::CursorGuard wait(Qt::WaitCursor);
    db::Query *q = grid ? grid->query() : nullptr;
    if (!q) return;
    // A grid column need not have the same position as its query field, and a negative index means
    // it has no field to sort by.
    const int fieldIndex = grid->queryModel()->fieldIndex(column);
    if (fieldIndex < 0) return;
    const QString f = search::quoteIdentifier(q->field(fieldIndex).fieldName());
    const QStringList previous = q->sql();
    QString text;
    for (const QString &line : previous)
        text += line + QStringLiteral("\r\n");
    // Copies, taken before setSql() below replaces the statement, so that the sorted list keeps
    // the same filter values.
    QList<db::Param> kept;
    for (int i = 0; i < q->params().count(); ++i)
        kept << q->params()[i];

    const QString lower = text.toLower();
    const int where = static_cast<int>(lower.indexOf(QLatin1String("where")));
    const int order = static_cast<int>(lower.indexOf(QLatin1String("order by")));
    QString head = text, wherePart, orderPart;
    // Gives an empty string when the clause has no text or the bounds are reversed; mid() would
    // take a length of -1 as the whole rest.
    auto tail = [&](int from, int to) { return from < to ? text.mid(from, to - from) : QString(); };
    if (where >= 0 && order >= 0) {
        head = text.left(where);
        // The 6 skips "where" and the character after it, and the 9 below skips "order by" and one
        // more. The 2 taken off the size is the line break added after the last line.
        wherePart = tail(where + 6, order);
        orderPart = tail(order + 9, static_cast<int>(text.size()) - 2);
    } else if (where >= 0) {
        head = text.left(where);
        wherePart = tail(where + 6, static_cast<int>(text.size()) - 2);
    } else if (order >= 0) {
        head = text.left(order);
        orderPart = tail(order + 9, static_cast<int>(text.size()) - 2);
    }
    QString statement = head;
    if (!wherePart.trimmed().isEmpty()) statement += QStringLiteral(" where ") + wherePart.trimmed();
    // The comment after the direction marks an order written here. The first click on a column
    // finds no ascending mark and writes ASC, the second finds it and writes DESC, the third
    // writes ASC again; another column starts at ASC.
    const QString direction =
        text.contains(QStringLiteral(" order by ") + f + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    if (orderPart != f) statement += QStringLiteral(" order by ") + f + direction;

    auto restoreParams = [&] {
        // Matched by name, and a parameter that the new statement lacks is skipped.
        for (const db::Param &p : kept)
            if (db::Param *now = q->params().find(p.name())) *now = p;
    };
    q->close();
    q->setSql(QStringList{statement});
    // Has to come after setSql() and before open(), so that the statement runs with the values it
    // had.
    restoreParams();
    try {
        q->open();
    } catch (const std::exception &) {
        app::messageDlg(QStringLiteral("Erro no filtro!"), app::MsgIcon::Critical, app::Ok);
        q->close();
        q->setSql(previous);
        restoreParams();
        try {
            q->open();
        } catch (const std::exception &) {
            // The previous statement failed before; nothing more to tell.
        }
    }
}
