/*
 * Shows the caller's rows in a grid and lets the user filter, sort and pick one, rerunning the
 * statement for each search or title click. openDialog wraps and opens the statement, sets up the
 * panel, runs the dialog modally and returns one field of the current row. In between,
 * B_LocalizaClick and DBGrid1TitleClick read the SQL now in Query, edit it and reopen it, so
 * filter and sort build on each other. Query is the shared state: its cursor decides which row is
 * returned, and it is closed when openDialog ends.
 */
#include "search/SearchDialog.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "forms/DBGrid.h"
#include "forms/FormParts.h"
#include "forms/PopupMenus.h"
#include "search/SearchStatement.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The action belongs to the menu's parent, here the dialog, and not to the menu, which only lists
// it.
QAction *menuAction(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key)
{
    auto *a = new QAction(caption, menu->parent());
    a->setObjectName(name);
    a->setShortcut(key);
    menu->addAction(a);
    return a;
}

} // namespace

TSearchDialog::TSearchDialog(const Variant &variant, QWidget *owner)
    : QDialog(owner, Qt::Window), variant_(variant)
{
    setObjectName(variant.name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(variant.size);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    QWidget *toolbar = whitePanel(this, QStringLiteral("Panel_ToolBar"), 37);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(1, 5, 0, 3);
    bar->setSpacing(0);
    B_OK = flatButton(toolbar, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = flatButton(toolbar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    auto *divider = new QFrame(toolbar);
    divider->setFrameShape(QFrame::VLine);
    bar->addWidget(divider);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems(variant.operators);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(196);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    // The three radio buttons exclude each other because they share Panel1 as parent. One is
    // checked from the start, so a search has a case option without the user choosing.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));

    // One pointer serves both layouts, but the object name differs with the place of the button,
    // so a lookup by name must use the one that fits the variant.
    B_Localiza = flatButton(variant.searchButtonInToolbar ? toolbar : Panel1,
                            variant.searchButtonInToolbar ? QStringLiteral("B_Localiza")
                                                          : QStringLiteral("B_Pesquisa"),
                            variant.searchCaption);
    B_Localiza->setToolTip(QStringLiteral("Localiza um registro"));
    setSearchGlyph(B_Localiza);
    fitWidth(ComboBox2, 81);
    ignoreAltLetters(Word_Search);
    auto *fields = new QHBoxLayout;
    fields->addWidget(ComboBox1);
    fields->addWidget(ComboBox2);
    fields->addWidget(Word_Search);
    auto *options =
        new QBoxLayout(variant.searchButtonInToolbar ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    options->setSpacing(0);
    options->addWidget(RadioMaiuscula);
    options->addWidget(RadioMinuscula);
    options->addWidget(RadioIdentico);
    QBoxLayout *panel;
    if (variant.searchButtonInToolbar) {
        bar->addWidget(B_Localiza);
        // Starts disabled because the word box is empty; Word_SearchChange then follows the text.
        // The button in the panel has no such link and stays enabled.
        B_Localiza->setEnabled(false);
        Panel1->setFixedHeight(54);
        panel = new QHBoxLayout(Panel1);
        panel->addLayout(fields);
        panel->addLayout(options);
    } else {
        Panel1->setFixedHeight(51);
        panel = new QVBoxLayout(Panel1);
        panel->addLayout(fields);
        auto *second = new QHBoxLayout;
        second->addLayout(options);
        second->addWidget(B_Localiza);
        panel->addLayout(second);
    }
    panel->setContentsMargins(6, 2, 6, 2);
    // Added after the optional search button, so that the spare width falls to the right of the
    // last button.
    bar->addStretch();
    root->addWidget(toolbar);
    root->addWidget(Panel1);

    Query = new db::Query(QStringLiteral("Data_Base"), this);
    Query->setObjectName(QStringLiteral("Query"));
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setQuery(Query);
    DBGrid1->setTabKeyNavigation(true);
    root->addWidget(DBGrid1, 1);
    // A newly opened result can bring other text widths, so the columns are fitted again at each
    // model reset.
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, this, [this] { fitColumns(DBGrid1); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = menuAction(PopupMenu1, QStringLiteral("Pesquisar1"),
                            variant.searchButtonInToolbar ? QStringLiteral("&Localizar")
                                                          : QStringLiteral("&Pesquisar"),
                            QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = menuAction(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = menuAction(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                          QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = menuAction(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                            QKeySequence(Qt::Key_Return));

    using app::guarded;
    connect(B_OK, &QToolButton::clicked, this, guarded([this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, guarded([this] { B_CancelaClick(); }));
    connect(B_Localiza, &QToolButton::clicked, this, guarded([this] { B_LocalizaClick(); }));
    // Goes through the button instead of calling accept, so that a double click takes the same
    // path as a press on OK.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded([this] { B_OK->click(); }));
    connect(DBGrid1, &TDBGrid::titleClick, this,
            [this](int column) { app::Application::instance().run([&] { DBGrid1TitleClick(column); }); });
    // openDialog disables this action in the list-only style, where F3 must not start a search
    // from the hidden panel.
    connect(Pesquisar1, &QAction::triggered, this, guarded([this] {
                if (Pesquisar1->isEnabled()) B_LocalizaClick();
            }));
    connect(OK1, &QAction::triggered, this, guarded([this] { B_OK->click(); }));
    connect(Cancela1, &QAction::triggered, this, guarded([this] { B_Cancela->click(); }));
    // Enter in the word box searches (also while the button is disabled), then the list takes the focus.
    connect(Localizar1, &QAction::triggered, this, guarded([this] {
                B_LocalizaClick();
                // A search that found a single row may already have accepted and hidden the
                // dialog; then there is no list to focus.
                if (isVisible()) DBGrid1->setFocus();
            }));
    if (variant.searchButtonInToolbar)
        connect(Word_Search, &QLineEdit::textChanged, this, guarded([this] { Word_SearchChange(); }));
    connect(Query, &db::Query::afterOpen, this, [this] { QueryAfterOpen(); });
    Word_Search->installEventFilter(this);
    // Last, so that a menu's shortcut goes before the word box's own Enter: one press searches once.
    auto *menus = new PopupMenus(this);
    menus->assign(this, PopupMenu1);
    menus->assign(DBGrid1, PopupMenu1);
    menus->assign(variant.wordBoxMenu ? static_cast<QWidget *>(Word_Search) : Panel1, PopupMenu2);
}

// Ends exec with Accepted, upon which openDialog reads the row the cursor stands on. The cursor
// must therefore be on the wanted row before this is called.
void TSearchDialog::B_OKClick()
{
    accept();
}
void TSearchDialog::B_CancelaClick()
{
    reject();
}

void TSearchDialog::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

// Runs from the query's afterOpen signal, so the column is hidden again after the first opening, a
// search and a sort alike. The name is compared without regard to case, and the grid's model is
// refreshed once the fields are marked.
void TSearchDialog::QueryAfterOpen()
{
    if (!variant_.hideRowId) return;
    for (int i = 0; i < Query->fieldCount(); ++i)
        if (Query->field(i).fieldName().toUpper() == QLatin1String("ROWID"))
            Query->field(i).setVisible(false);
    DBGrid1->queryModel()->refresh();
}

// Starts from the SQL now in Query and not from the caller's text, so a sort chosen by a title
// click survives the search and an earlier filter is replaced, not added to.
void TSearchDialog::B_LocalizaClick()
{
    const app::CursorGuard wait(Qt::WaitCursor);
    const search::CaseOption option = RadioMaiuscula->isChecked()   ? search::CaseOption::Upper
                                      : RadioMinuscula->isChecked() ? search::CaseOption::Lower
                                                                    : search::CaseOption::Identical;
    const search::Filter f = search::withFilter(Query->sql(), ComboBox1->currentText(), option,
                                                ComboBox2->currentText(), Word_Search->text());
    Query->close();
    Query->setSql(f.lines);
    // Bound after setSql, since the parameter comes from the new statement text, and before open,
    // which needs its value.
    Query->paramByName(search::kWordParam).setAsString(f.value);
    Query->open();
    if (!variant_.singleMatchCloses || Query->isEmpty()) return;
    // One row confirms at once; two or more leave the first row current.
    int count = 0;
    // Stops at the second row instead of walking the whole result. With one row, count reaches 1
    // and the loop ends at eof; with 500 rows it reaches 2, goes back to the first and returns.
    for (Query->first(); !Query->eof(); Query->next()) {
        if (++count >= 2) {
            Query->first();
            return;
        }
    }
    // The loop has run past the only row; without this step openDialog would not find the cursor
    // on it.
    Query->first();
    B_OKClick();
}

// Returning true keeps Enter from the line edit itself. Other keys, and events of other widgets,
// take the usual way through QDialog.
bool TSearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Word_SearchKeyDown: Enter searches, also while the search button is disabled.
    if (watched == Word_Search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            app::Application::instance().run([this] { B_LocalizaClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The grid column is translated to a field index first, and a column without a field is ignored.
// The sort replaces the previous one, while the filter line and its word are kept.
void TSearchDialog::DBGrid1TitleClick(int column)
{
    const int field = DBGrid1->queryModel()->fieldIndex(column);
    if (field < 0) return;
    const app::CursorGuard wait(Qt::WaitCursor);
    const QString name = Query->field(field).fieldName();
    QStringList lines = search::withSort(Query->sql(), name);
    // Keep the bound word of the filter line.
    const db::Param *word = Query->params().find(search::kWordParam);
    // Copied before setSql, because the pointer leads into the parameters of the statement about
    // to be replaced. Without a search so far there is no such parameter, and nothing is bound
    // again.
    const QVariant value = word ? word->value() : QVariant();
    const bool hasWord = word && word->dataType() != db::DataType::Unknown;
    Query->close();
    Query->setSql(lines);
    if (hasWord) Query->paramByName(search::kWordParam).setAsString(value.toString());
    Query->open();
}

// Field and operator numbers count from 1. The statement is opened before the dialog appears,
// because the column box is filled from its fields. Returns an invalid QVariant when the user
// cancels or no row is there to take.
QVariant TSearchDialog::openDialog(const QString &sql, int resultField, int defaultField, int defaultOperator,
                                   pgStyle style, const QString &orderField)
{
    Query->close();
    Query->setSql(search::searchStatement(sql, orderField));
    Query->open();
    // Closes the query on each way out of the function. The returned value is built before the
    // destructor runs, so it is read while the query is still open.
    struct CloseAfter {
        db::Query *q;
        ~CloseAfter() { q->close(); }
    } closeAfter{Query};

    wordSearch_ = style == pgWordSearch;
    Panel1->setVisible(wordSearch_);
    B_Localiza->setVisible(wordSearch_);
    Pesquisar1->setEnabled(wordSearch_);
    if (wordSearch_) {
        ComboBox1->clear();
        for (int i = 0; i < Query->fieldCount(); ++i)
            ComboBox1->addItem(Query->field(i).fieldName());
        // With five columns, 3 selects index 2; 0 or 6 gives -1, which leaves the box without a
        // selection.
        ComboBox1->setCurrentIndex(defaultField - 1 < ComboBox1->count() ? defaultField - 1 : -1);
        if (variant_.hideRowId) {
            // Removed after the preselection, so that positions count the hidden column.
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID")) {
                    // Qt selects a neighbour when the current item is removed, so a preselected
                    // ROWID is remembered and the selection cleared. With ROWID at index 0 and
                    // default field 2, index 1 is selected first and becomes index 0 after the
                    // removal: the same column.
                    const bool selected = ComboBox1->currentIndex() == i;
                    ComboBox1->removeItem(i);
                    if (selected) ComboBox1->setCurrentIndex(-1);
                    break;
                }
        }
        ComboBox2->setCurrentIndex(defaultOperator - 1 < ComboBox2->count() ? defaultOperator - 1 : -1);
    }
    if (exec() != QDialog::Accepted || !Query->isActive() || Query->isEmpty()) return QVariant();
    // Hiding ROWID does not take it out of the fields, so resultField counts it too.
    return Query->field(resultField - 1).value();
}

void TSearchDialog::showEvent(QShowEvent *event)
{
    // Centred on the form it is opened from (the active window; its owner is the program's window, shared
    // by every form) and wholly on the screen with its frame, as the forms are; again at each opening. At its
    // final size: its layout may still grow it to what its controls need.
    if (!event->spontaneous()) {
        // Activating the layout first makes the minimum size hint current, and the placing below
        // then works with the final size.
        if (layout()) layout()->activate();
        resize(size().expandedTo(minimumSizeHint()));
        // Marks left by the previous opening are cleared, or the dialog would count as already
        // placed.
        setProperty("korvaPlaced", false);
        setAttribute(Qt::WA_Moved, false);
        placeOnFirstShow(this, QApplication::activeWindow());
    }
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        fitColumns(DBGrid1); // now that the window's width is known
        // Comes last, so that the derived dialog sets the focus on a window already sized and
        // placed. Showings that the window system causes, such as a restore, skip it and leave the
        // user's focus as it was.
        app::Application::instance().run([this] { FormShow(); });
    }
}

// Does nothing by default; derived dialogs override it to choose the first focus.
void TSearchDialog::FormShow() {}
