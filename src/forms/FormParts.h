#pragma once

#include "lang/langcomponent.h"

#include <initializer_list>

#include <QSize>
#include <QString>

#include <functional>

class QEvent;
class QHBoxLayout;
class QObject;
class QTableView;
class QToolButton;
class QWidget;

// Pieces the library's windows share: the white tool bar strip, its flat buttons, and Enter in a form.

QWidget *whitePanel(QWidget *parent, const QString &name, int height = 0);

// A window's translations in the session's three languages (Portuguese, Spanish, English), following the
// session's language dispatcher from now on.
lang::LangComponent *addTranslations(QWidget *window, const QString &name,
                                     std::initializer_list<lang::LangComponent::Entry> entries);

// Where a form first appears (called as it is first shown): centred on its owner (its parent's window, else
// for a modal one the program's active window), or on its screen when it has none; wholly on the screen's
// available area; a form of the same kind already at that place is not covered exactly (the new one steps
// down and to the right). A form moved before it was shown stays where it was put. `over`, when given and
// shown, is the window to centre on in place of the owner (a shared dialog opened from whichever form is
// active).
void placeOnFirstShow(QWidget *form, QWidget *over = nullptr);

// The white strip on top of a form: Panel_ToolBar holding Panel_TopToolBar, ToolBar1 (its buttons in a row)
// and the Bevel_Panel line; the form's own layout takes it, with room below for the form's controls.
struct ToolbarStrip {
    QWidget *panel;
    QWidget *top;
    QWidget *bar;
    QWidget *bevel;
    QHBoxLayout *buttons;
};
ToolbarStrip addToolbarStrip(QWidget *form);

// A flat tool button with a bold navy caption (under its glyph when it has one).
QToolButton *flatButton(QWidget *parent, const QString &name, const QString &caption,
                        const QString &hint = {}, QSize size = QSize(65, 26));

// The search buttons' glyph (a magnifier) beside their caption.
void setSearchGlyph(QToolButton *button);
// A fixed width of at least `least` and at least what the control's text needs.
void fitWidth(QWidget *control, int least);
// Alt+letter types nothing into this edit (a disabled button's mnemonic).
void ignoreAltLetters(QWidget *edit);
// Each column as wide as its title and contents, none wider than the grid's view.
void fitColumns(QTableView *grid);

// Enter handling shared by the form bases: moves to the next control, or to the next column of a data-aware
// grid; a memo keeps its line break. Returns true when the key was swallowed.
bool handleEnterKey(QWidget *form, QChar &key);

// Key preview for a form: the first delivery of Enter to a control of `form` goes to `formKeyPress`; returns
// true when the form swallowed the key.
bool previewEnterKey(QWidget *form, QObject *watched, QEvent *event,
                     const std::function<void(QChar &)> &formKeyPress);
