// Numeric edits: TSpinEdit and TAdvCalculatorDropdown.
//
// TSpinEdit
//  - Value reads the integer in the text, or MinValue when the text is no
//    integer; it is not clamped (a typed 50 reads 50 even when MaxValue is 29).
//  - SetValue clamps to MinValue..MaxValue (no clamp when the two are equal)
//    and writes the decimal number.
//  - Typing accepts digits, "+", "-" and the decimal separator; the arrow keys
//    and buttons change the value by Increment within the range.
//  - On leaving the control, OnExit runs first; then the control clamps its own
//    text. Leaving the window (another window activated) is no exit.
//
// TAdvCalculatorDropdown (a decimal edit with a pop-up calculator)
//  - Value first replaces an empty text by "0" (a text change), then reads the
//    text in the user's number format (thousand separators ignored), 0 when it
//    is no number.
//  - SetValue writes the number with Precision (2) decimals in the user's
//    format, to the nearest hundredth; it reads back to the same value.
//  - Every change of the text raises OnChange (by typing, by the calculator or
//    by program); writing the text it already holds raises nothing.
//  - OnExit as for the spin edit.
#pragma once

#include "platform/types.h"

#include <QAbstractSpinBox>
#include <QFrame>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QLabel;

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent);

    TNotifyEvent OnExit;
    TNotifyEvent OnChange;

    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    void SetMaxValue(int value) { maxValue_ = value; }
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value; }

    int Value() const;
    void SetValue(int value);
    QString Text() const;
    void SetText(const QString &text);
    int CheckValue(int value) const;

    // QAbstractSpinBox
    QValidator::State validate(QString &input, int &pos) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void TextChanged();

    int minValue_ = 0;
    int maxValue_ = 100;
    int increment_ = 1;
    bool programmatic_ = false;
};

class TCalculatorPopup;

class TAdvCalculatorDropdown : public QWidget {
    Q_OBJECT
public:
    explicit TAdvCalculatorDropdown(QWidget *parent);

    TNotifyEvent OnChange;
    TNotifyEvent OnExit;

    // Not const: an empty text is first replaced by "0".
    double Value();
    void SetValue(double value);
    QString Text() const;
    void SetText(const QString &text);
    int Precision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }

    QLineEdit *Editor() const { return edit_; }
    // Opens the calculator under the edit.
    void DropDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TCalculatorPopup;
    void TextChanged();
    void CalculatorResult(double value);

    QLineEdit *edit_;
    QToolButton *button_;
    TCalculatorPopup *popup_ = nullptr;
    int precision_ = 2;
    bool programmatic_ = false;
};

// The calculator that drops down under a TAdvCalculatorDropdown.
class TCalculatorPopup : public QFrame {
    Q_OBJECT
public:
    explicit TCalculatorPopup(TAdvCalculatorDropdown *owner);
    void Start(double value);
    // Feeds one key: digits, the decimal separator, + - * / =, C, and
    // Return/OK to accept; Escape closes without a result.
    void Key(const QString &key);
    QString Display() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Accept();
    double Current() const;

    TAdvCalculatorDropdown *owner_;
    QLabel *display_;
    QString entry_;
    double accumulator_ = 0.0;
    QChar operator_;
    bool fresh_ = true;
};
