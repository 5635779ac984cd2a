/*
 * Turns a line edit into a number field whose text is the single store of the value: reading
 * parses the text, writing replaces it. A key runs through the handlers and then through filter
 * steps that share one character by reference; a step that deals with the key clears it, and what
 * is left goes to QLineEdit. Gaining focus rewrites the text in plain fixed form, and losing it
 * runs the range check before the exit handler. Without focus the formatted number is only
 * painted, so text() keeps the plain form.
 */
#include "forms/NumEdit.h"

#include "app/application.h"
#include "app/uiservices.h"
#include "text/formatsettings.h"
#include "text/numberformat.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace
{

constexpr char16_t kCopy = 3, kBackspace = 8, kPaste = 22, kCut = 24;

QChar decimalSeparator()
{
    return text::formatSettings().decimalSeparator;
}

// The character a key stands for, as the edit's character handling sees it; a null character for keys that
// type nothing (arrows, Delete, Enter, Tab, function keys), which go to the edit unfiltered.
QChar characterOf(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace) return QChar(kBackspace);
    if (e->matches(QKeySequence::Copy)) return QChar(kCopy);
    if (e->matches(QKeySequence::Paste)) return QChar(kPaste);
    if (e->matches(QKeySequence::Cut)) return QChar(kCut);
    if (e->modifiers() & Qt::ControlModifier) {
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z) return QChar(char16_t(e->key() - Qt::Key_A + 1));
        return QChar();
    }
    const QString t = e->text();
    if (t.isEmpty() || t[0] == QLatin1Char('\r') || t[0] == QLatin1Char('\n') || t[0] == QLatin1Char('\t') ||
        t[0] == QChar(27) || t[0] == QChar(127))
        return QChar();
    return t[0];
}

} // namespace

TNumEdit::TNumEdit(QWidget *owner) : QLineEdit(owner)
{
    setDecimals(2);
    setAlignment(Qt::AlignRight);
    setShowSeparator(true);
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    // FAlignment starts as AlignRight, so the constructor's call finds it unchanged; the second
    // test looks at the base class's own alignment and still applies it.
    if (alignment != FAlignment || QLineEdit::alignment() != (alignment | Qt::AlignVCenter)) {
        FAlignment = alignment;
        QLineEdit::setAlignment(alignment | Qt::AlignVCenter);
    }
    if (hasFocus()) selectAll();
}

void TNumEdit::setDecimals(int decimals)
{
    // Read before FDecimals changes and written back after it. Fewer decimals lose digits for
    // good, since no copy of the number exists beside the text.
    const long double v = Value();
    FDecimals = std::clamp(decimals, 0, 255);
    setText(fixedText(v));
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show != FShowSeparator) {
        FShowSeparator = show;
        update();
    }
}

long double TNumEdit::TextToValue(const QString &textIn)
{
    // The leading zero lets an empty text read as 0 and ",5" as 0.5. With ',' as the separator,
    // "-1.234,50" collects "01234,50" and becomes -1234.5: the dot is skipped and the sign is
    // applied at the end.
    QString digits = QStringLiteral("0");
    const QChar sep = decimalSeparator();
    bool hasSeparator = false;
    for (QChar c : textIn) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (c == sep && !hasSeparator) {
            digits += c;
            hasSeparator = true;
        }
    }
    double v = 0;
    if (!text::tryStrToFloat(digits, &v)) v = 0;
    if (digits != QLatin1String("0") && textIn.startsWith(QLatin1Char('-'))) v = -v;
    return v;
}

long double TNumEdit::Value() const
{
    // A text equal to the object name counts as 0; a control named NumEdit1 holding that text
    // would otherwise read as 1 from its digit.
    if (!objectName().isEmpty() && text() == objectName()) return 0;
    return TextToValue(text());
}

QString TNumEdit::fixedText(long double v) const
{
    return text::floatToStrF(static_cast<double>(v), text::FloatFormat::Fixed, 17, FDecimals);
}

void TNumEdit::setValue(long double v)
{
    setText(fixedText(v));
    if (hasFocus()) selectAll();
    update();
}

QString TNumEdit::paintedText() const
{
    return text::floatToStrF(static_cast<double>(Value()),
                             FShowSeparator ? text::FloatFormat::Number : text::FloatFormat::Fixed, 17,
                             FDecimals);
}

bool TNumEdit::wholeTextSelected() const
{
    // An empty text counts as wholly selected (0 == 0), so a sign or separator typed into it is
    // passed on as if it replaced everything.
    const int selected = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    return selected == text().size();
}

void TNumEdit::FilterKey(QChar &key)
{
    if (key == QLatin1Char(',') || key == QLatin1Char('.')) key = decimalSeparator();
    const char16_t c = key.unicode();
    const bool accepted = c == kCopy || c == kBackspace || c == kPaste || c == kCut || c == u',' ||
                          c == u'-' || c == u'.' || key == decimalSeparator() || (c >= u'0' && c <= u'9');
    bool refuse = !accepted;
    // Nothing may be typed in front of the minus sign.
    if (!refuse && Value() < 0 && cursorPosition() == 0 && !hasSelectedText() && key != QLatin1Char('-'))
        refuse = true;
    if (!refuse && key == decimalSeparator() && FDecimals == 0) refuse = true;
    if (refuse) {
        app::ui().beep();
        key = QChar();
    }
}

void TNumEdit::ToggleSign(QChar &key)
{
    // With everything selected the minus is left in key and replaces the selection. Otherwise the
    // key is consumed here, and a value of 0 keeps its text.
    if (wholeTextSelected()) return;
    const int caret = cursorPosition();
    const int before = static_cast<int>(text().size());
    const long double v = Value();
    if (v > 0)
        setText(QLatin1Char('-') + text());
    else if (v < 0)
        setText(text().mid(1));
    // setText puts the caret at the end; it goes back beside the same digit. "5" with the caret at
    // 1 becomes "-5" with the caret at 1 + 2 - 1 = 2.
    setCursorPosition(caret + static_cast<int>(text().size()) - before);
    key = QChar();
}

void TNumEdit::HandleDecimalSeparator(QChar &key)
{
    const int p = static_cast<int>(text().indexOf(decimalSeparator())) + 1;
    const int len = static_cast<int>(text().size());
    if (wholeTextSelected()) return;
    // p is the caret position just behind the separator, 0 when there is none. In "12,34" it is 3:
    // the caret jumps there and no second separator is typed.
    if (p > 0) {
        setCursorPosition(p);
        key = QChar();
        return;
    }
    const int caret = cursorPosition();
    // Leaves at most FDecimals digits behind the caret: "12345" with the caret at 2 and two
    // decimals is cut to "1234", and the separator then makes it "12,34".
    if (caret + FDecimals < len) {
        setText(text().left(caret + FDecimals));
        setCursorPosition(caret);
    }
}

void TNumEdit::LimitDecimals(QChar &key)
{
    const int p = static_cast<int>(text().indexOf(decimalSeparator())) + 1;
    const int len = static_cast<int>(text().size());
    const int caret = cursorPosition();
    if (!(p > 0 && caret >= p && len - p >= FDecimals && !hasSelectedText())) return;
    const char16_t c = key.unicode();
    // Backspace and the clipboard keys add no digit: they are spared.
    if (c == kBackspace || c == kCopy || c == kPaste || c == kCut) return;
    // Inside full decimals the last digit makes room for the new one: "1,25" with the caret at 2
    // is cut to "1,2", and typing 7 gives "1,72". At the end there is nothing to push out, so the
    // key is refused.
    if (caret < len) {
        setText(text().left(len - 1));
        setCursorPosition(caret);
    } else {
        app::ui().beep();
        key = QChar();
    }
}

bool TNumEdit::fitsWidth(const QString &candidate) const
{
    const QRect r = contentsRect().marginsRemoved(GetTextMargins());
    return fontMetrics().horizontalAdvance(candidate) <= r.width() - 2;
}

bool TNumEdit::event(QEvent *event)
{
    // Of the Ctrl keys the control keeps only the clipboard ones; the others (Ctrl+Z, Ctrl+G ...) stay the
    // window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & Qt::ControlModifier) && !k->matches(QKeySequence::Copy) &&
            !k->matches(QKeySequence::Paste) && !k->matches(QKeySequence::Cut)) {
            event->ignore();
            return false;
        }
    }
    return QLineEdit::event(event);
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    int key = event->key();
    // The handler gets a copy of the key code: only 0 has an effect, another code is not passed
    // on.
    if (OnKeyDown) {
        const bool ok = app::Application::instance().run([&] { OnKeyDown(this, key, event->modifiers()); });
        if (!ok || key == 0) {
            event->accept();
            return;
        }
    }
    QChar c = characterOf(event);
    if (c.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (OnKeyPress && !app::Application::instance().run([&] { OnKeyPress(this, c); })) c = QChar();
    // FilterKey comes first because it turns '.' and ',' into the decimal separator the later
    // steps test for. A null character ends the chain.
    if (!c.isNull()) FilterKey(c);
    if (c == QLatin1Char('-')) ToggleSign(c);
    if (!c.isNull() && c == decimalSeparator()) HandleDecimalSeparator(c);
    if (!c.isNull()) LimitDecimals(c);
    event->accept();
    if (c.isNull()) return;

    // Taken after the filter steps, so undoing a text that is too wide keeps the cuts they made.
    const QString before = text();
    const int caret = cursorPosition();
    const char16_t code = c.unicode();
    if (code == kBackspace || code == kCopy || code == kPaste || code == kCut) {
        QLineEdit::keyPressEvent(event);
    } else {
        // Built anew because c may differ from the key pressed, for example ',' for a typed '.'.
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QLineEdit::keyPressEvent(&typed);
    }
    // Without horizontal scrolling the edit takes no more text than fits in its visible width.
    if (text() != before && !fitsWidth(text())) {
        setText(before);
        setCursorPosition(caret);
    }
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    setText(fixedText(Value()));
    QLineEdit::focusInEvent(event);
    if (OnEnter) app::Application::instance().run([&] { OnEnter(this); });
    selectAll();
    // On a mouse focus the press arrives after this and would drop the selection, so
    // mousePressEvent selects everything once more.
    selectOnPress_ = event->reason() == Qt::MouseFocusReason;
}

bool TNumEdit::CheckRange()
{
    // Both limits at 0 mean no range. One limit set brings the other in as 0: with a maximum of
    // 10, -1 is refused.
    if (FMaxValue == 0 && FMinValue == 0) return true;
    const long double v = Value();
    if (FMinValue <= v && v <= FMaxValue) return true;
    if (OnOutOfRange)
        app::Application::instance().run([&] { OnOutOfRange(this); });
    else
        app::ui().beep();
    selectAll();
    setFocus();
    return false;
}

bool TNumEdit::DoExit()
{
    // Cleared first, so each early return leaves the exit recorded as failed.
    lastExitOk_ = false;
    if (!CheckRange()) return false;
    update();
    if (OnExit && !app::Application::instance().run([&] { OnExit(this); })) return false;
    lastExitOk_ = true;
    return true;
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    selectOnPress_ = false;
    // A focus that only went to another window (a menu, a dialog) is no exit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    DoExit();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The first click into the control selects everything.
    if (selectOnPress_ && event->button() == Qt::LeftButton) selectAll();
    selectOnPress_ = false;
}

QMargins TNumEdit::GetTextMargins() const
{
    const int b = hasFrame() ? 1 : 0;
    const QMargins m = textMargins();
    return QMargins(b + m.left() + 2, b, b + m.right(), b);
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins m = GetTextMargins();
    const QString shown = paintedText();
    const int width = fontMetrics().horizontalAdvance(shown);
    // Right alignment, also the fallback, ends the text m.left() + 1 pixels before the edge:
    // r.right() 100, width 40 and left margin 3 give x = 56.
    int x;
    if (FAlignment & Qt::AlignLeft)
        x = r.left() + m.left();
    else if (FAlignment & Qt::AlignHCenter)
        x = (r.left() + r.right() - width) / 2;
    else
        x = r.right() - width - m.left() - 1;
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const int y = r.top() + (r.height() - fontMetrics().height()) / 2 + fontMetrics().ascent();
    p.drawText(x, y, shown);
}
