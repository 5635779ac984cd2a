#pragma once

#include <QLineEdit>

#include <functional>

// A single-line edit for numbers. Focused, it shows the number as plain text with a fixed number of decimals
// and filters the keys typed; unfocused, it paints the number formatted (thousands separators when asked).
// The number is always read from the text.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *owner = nullptr);

    Qt::Alignment Alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment alignment);
    int Decimals() const { return FDecimals; }
    void setDecimals(int decimals);
    long double MaxValue() const { return FMaxValue; }
    void setMaxValue(long double v) { FMaxValue = v; }
    long double MinValue() const { return FMinValue; }
    void setMinValue(long double v) { FMinValue = v; }
    bool ShowSeparator() const { return FShowSeparator; }
    void setShowSeparator(bool show);

    long double Value() const;
    void setValue(long double v);

    // The number a text stands for: digits and the first decimal separator, negative when the text begins
    // with '-'. Anything else is skipped, so no text fails.
    static long double TextToValue(const QString &text);
    // What the control paints while it has no focus.
    QString paintedText() const;

    // Events of the edit control. A handler clears the character or the key (0) to drop it.
    std::function<void(TNumEdit *, QChar &)> OnKeyPress;
    std::function<void(TNumEdit *, int &key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TNumEdit *)> OnEnter;
    std::function<void(TNumEdit *)> OnExit;
    std::function<void(TNumEdit *)> OnOutOfRange;

    // Runs the range check and the exit handling as leaving the control does; false when the range check
    // or the exit handler refused.
    bool DoExit();
    // Whether the latest exit passed the range check and its handler.
    bool lastExitSucceeded() const { return lastExitOk_; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FilterKey(QChar &key);
    void ToggleSign(QChar &key);
    void HandleDecimalSeparator(QChar &key);
    void LimitDecimals(QChar &key);
    bool CheckRange();
    QMargins GetTextMargins() const;

    QString fixedText(long double v) const;
    bool wholeTextSelected() const;
    bool fitsWidth(const QString &candidate) const;

    Qt::Alignment FAlignment = Qt::AlignRight;
    int FDecimals = 2;
    long double FMaxValue = 0;
    long double FMinValue = 0;
    bool FShowSeparator = true;
    bool selectOnPress_ = false;
    bool lastExitOk_ = true;
};
