/*
 * Drives a numeric edit control with real key and mouse events and checks its text, caret, value,
 * beeps and focus. The fixture shows the control in an active window beside a plain line edit,
 * since the control normalises its text on gaining focus and checks its range on losing it. Beeps
 * are counted by a recording service instead of being heard. Tables cover known cases, and a
 * seeded random run then checks the rules that must hold after each step.
 */
#include "forms/NumEdit.h"
#include "recordinguiservices.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <random>

namespace
{

// A window with the control and a second edit to take the focus away.
class NumEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window_);
        edit_ = new TNumEdit(&window_);
        other_ = new QLineEdit(&window_);
        layout->addWidget(edit_);
        layout->addWidget(other_);
        window_.show();
        // Qt delivers focus events only within an active window, so the tests cannot start before
        // activation. Focus then goes to the other edit, which makes a later setFocus on the
        // control a real entry.
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
        other_->setFocus();
    }
    // Focus comes first because entry rewrites the text and selects it; text and caret set earlier
    // would be lost.
    void focusWith(const QString &text, int caret)
    {
        edit_->setFocus();
        edit_->setText(text);
        edit_->setCursorPosition(caret);
    }

    // Declared before the window, so it is still alive while the window and its child edits are
    // destroyed.
    RecordingUiServices ui_;
    QWidget window_;
    TNumEdit *edit_ = nullptr;
    QLineEdit *other_ = nullptr;
};

TEST(NumEditText, ReadsTheNumberOfAnyText)
{
    // Dots are skipped, a second comma is ignored and a minus counts only in front: "1.234,56"
    // gives 1234.56, "1,2,3" gives 1.23 and "12-3" gives 123. Text without digits reads as 0.
    const std::pair<const char *, double> cases[] = {
        {"", 0},         {"1.234,56", 1234.56}, {"12-3", 123}, {"-", 0},
        {"1,2,3", 1.23}, {"-1,5", -1.5},        {"abc", 0},    {"-0", 0},
        {" 7", 7},       {"--2", -2},
    };
    for (const auto &[text, value] : cases)
        EXPECT_DOUBLE_EQ(static_cast<double>(TNumEdit::TextToValue(QString::fromUtf8(text))), value) << text;
}

struct TypingCase {
    const char *title;
    const char *text;
    int caret; // -1: the whole text selected
    int decimals;
    const char *keys; // '<' Backspace
    const char *expected;
    int expectedCaret; // -1: not checked
    int beeps;
};

TEST_F(NumEditTest, TypingTable)
{
    // In the second row a 9 typed at caret 4 of "12,34" would give "12,394"; the cut to two
    // decimals leaves "12,39" with the caret at 5. At the end of the same text there is no digit
    // left to push out, so the key is refused with a beep.
    const TypingCase cases[] = {
        {"digit at the end of a full decimal part", "12,34", 5, 2, "5", "12,34", 5, 1},
        {"digit inside a full decimal part pushes the last out", "12,34", 4, 2, "9", "12,39", 5, 0},
        {"separator cuts to the decimals", "12345", 1, 2, ",", "1,23", 2, 0},
        {"separator jumps behind the existing one", "12,34", 1, 2, ",", "12,34", 3, 0},
        {"'.' types the decimal separator", "1", 1, 2, ".", "1,", 2, 0},
        {"separator refused without decimals", "12", 2, 0, ",", "12", 2, 1},
        {"minus on a positive", "15", 2, 2, "-", "-15", 3, 0},
        {"minus on a negative", "-15", 3, 2, "-", "15", 2, 0},
        {"minus on zero", "0", 1, 2, "-", "0", 1, 0},
        {"minus replaces a selected text", "15", -1, 2, "-", "-", -1, 0},
        {"nothing in front of the minus", "-15", 0, 2, "5", "-15", 0, 1},
        {"letters refused", "12", 2, 2, "a", "12", 2, 1},
        {"backspace inside a full decimal part removes one", "12,34", 4, 2, "<", "12,4", 3, 0},
        {"backspace at the end", "12,34", 5, 2, "<", "12,3", 4, 0},
        {"digits then separator then digits", "", 0, 2, "45,678", "45,67", -1, 1},
    };
    for (const TypingCase &c : cases) {
        // The edit keeps the focus from one row to the next, so the decimals are set before the
        // text and cannot alter the row's starting text.
        edit_->setDecimals(c.decimals);
        focusWith(QString::fromUtf8(c.text), c.caret < 0 ? 0 : c.caret);
        if (c.caret < 0) edit_->selectAll();
        // Reset after the setup, so that the count covers the row's keys alone.
        ui_.beeps = 0;
        for (const char *k = c.keys; *k; ++k) {
            if (*k == '<')
                QTest::keyClick(edit_, Qt::Key_Backspace);
            else
                QTest::keyClick(edit_, *k);
        }
        EXPECT_EQ(edit_->text(), QString::fromUtf8(c.expected)) << c.title;
        if (c.expectedCaret >= 0) {
            EXPECT_EQ(edit_->cursorPosition(), c.expectedCaret) << c.title;
        }
        EXPECT_EQ(ui_.beeps, c.beeps) << c.title;
    }
}

TEST_F(NumEditTest, FocusEntryNormalisesAndPaintingFormats)
{
    EXPECT_EQ(edit_->text(), QStringLiteral("0,00"));
    edit_->setDecimals(0);
    edit_->setFocus();
    EXPECT_EQ(edit_->text(), QStringLiteral("0"));
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("0"));
    other_->setFocus();
    edit_->setDecimals(2);
    edit_->setValue(1234567.5);
    EXPECT_EQ(edit_->text(), QStringLiteral("1234567,50"));
    // The grouping dots exist in the painted text only; text() stays without them.
    EXPECT_EQ(edit_->paintedText(), QStringLiteral("1.234.567,50"));
    edit_->setShowSeparator(false);
    EXPECT_EQ(edit_->paintedText(), QStringLiteral("1234567,50"));
    // Entry drops the typed dots and pads the decimals: "1.234,5" becomes "1234,50".
    edit_->setText(QStringLiteral("1.234,5"));
    edit_->setFocus();
    EXPECT_EQ(edit_->text(), QStringLiteral("1234,50"));
    edit_->grab(); // paints both states without failing
    other_->setFocus();
    edit_->grab();
}

TEST_F(NumEditTest, RangeCheckOnExit)
{
    int exits = 0, outOfRange = 0;
    edit_->OnExit = [&](TNumEdit *) { ++exits; };
    edit_->setMinValue(1);
    edit_->setMaxValue(10);
    edit_->setFocus();
    // 11 is above the maximum of 10. Without an OnOutOfRange handler the control beeps, takes the
    // focus back and does not call OnExit.
    edit_->setText(QStringLiteral("11"));
    other_->setFocus();
    EXPECT_EQ(ui_.beeps, 1);
    EXPECT_TRUE(edit_->hasFocus());
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("11,00")) << "focus back: entry normalises and selects";
    EXPECT_EQ(exits, 0);

    // With a handler set, the handler is called in place of the beep, so the beep count stays at
    // 1.
    edit_->OnOutOfRange = [&](TNumEdit *sender) { outOfRange += sender == edit_; };
    other_->setFocus();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(ui_.beeps, 1);

    // The bounds belong to the range: 10 is accepted and OnExit runs.
    edit_->setText(QStringLiteral("10"));
    other_->setFocus();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(edit_->hasFocus());

    // Minimum and maximum both 0 switch the check off, so even -999 may leave.
    edit_->setMinValue(0);
    edit_->setMaxValue(0);
    edit_->setFocus();
    edit_->setText(QStringLiteral("-999"));
    other_->setFocus();
    EXPECT_EQ(exits, 2);
}

TEST_F(NumEditTest, FirstClickSelectsEverythingTheNextPlacesTheCaret)
{
    edit_->setValue(123.45);
    QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit_->height() / 2));
    EXPECT_TRUE(edit_->hasFocus());
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("123,45"));
    // The control already has the focus, so this click acts as an ordinary one and drops the
    // selection.
    QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, QPoint(edit_->width() - 4, edit_->height() / 2));
    EXPECT_FALSE(edit_->hasSelectedText());
}

TEST_F(NumEditTest, TextWiderThanTheControlCannotBeTyped)
{
    edit_->setFixedWidth(60);
    // Without decimals the width is the sole reason left to refuse a digit.
    edit_->setDecimals(0);
    focusWith(QString(), 0);
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(edit_, '8');
    EXPECT_GT(edit_->text().size(), 0);
    EXPECT_LT(edit_->text().size(), 40);
    EXPECT_LE(edit_->fontMetrics().horizontalAdvance(edit_->text()), edit_->contentsRect().width());
}

// Counts the characters behind the first comma: "12,34" has it at index 2 of 5 characters, giving
// 2. No comma, or one at the end, gives 0.
int decimalsOf(const QString &text)
{
    const int p = static_cast<int>(text.indexOf(QLatin1Char(',')));
    return p < 0 ? 0 : static_cast<int>(text.size()) - p - 1;
}

// Any sequence of keys and clicks: the value is the value of the text, and typing never makes the decimal
// part longer than allowed.
TEST_F(NumEditTest, RandomKeysKeepTheInvariants)
{
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rnd(20261216);
    const int keys[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Home,
                        Qt::Key_End,  Qt::Key_Delete, Qt::Key_Backspace};
    const char chars[] = "0123456789,.-a ";
    for (int sequence = 0; sequence < 3000; ++sequence) {
        const int decimals = static_cast<int>(rnd() % 4);
        edit_->setDecimals(decimals);
        // Leaving and entering again normalises the old text to the new number of decimals.
        other_->setFocus();
        edit_->setFocus();
        for (int step = 0; step < 12; ++step) {
            const QString before = edit_->text();
            const unsigned pick = rnd() % 10;
            // Six steps in ten type a character, three press an editing key and one clicks. The
            // array size less one leaves out the terminating zero.
            if (pick < 6) {
                QTest::keyClick(edit_, chars[rnd() % (sizeof chars - 1)]);
            } else if (pick < 9) {
                const int key = keys[rnd() % std::size(keys)];
                QTest::keyClick(edit_, static_cast<Qt::Key>(key),
                                rnd() % 4 == 0 ? Qt::ShiftModifier : Qt::NoModifier);
            } else {
                QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(static_cast<int>(rnd() % edit_->width()), edit_->height() / 2));
            }
            ASSERT_EQ(edit_->Value(), TNumEdit::TextToValue(edit_->text())) << edit_->text().toStdString();
            // A decimal part already longer than the setting may stay, but not grow: with 1
            // decimal allowed and "1,23" before, up to 2 pass.
            ASSERT_LE(decimalsOf(edit_->text()), std::max(decimals, decimalsOf(before)))
                << before.toStdString() << " -> " << edit_->text().toStdString();
        }
    }
}

} // namespace
