/*
 * Implements two numeric input fields, one of them with a pop-up calculator. Both fields keep
 * their value only as the text of an inner line edit: setters format into it and Value() parses it
 * again. Text changes arrive in TextChanged, where programmatic_ decides whether OnChange runs
 * directly, so that its exception reaches the calling code, or under RunGuarded as a user's
 * change. DropDown starts the calculator with the field's value, and its result comes back through
 * CalculatorResult as a user's change.
 */
#include "platform/edits.h"

#include "platform/application.h"
#include "platform/numbers.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using pultara::platform::RunGuarded;

namespace {

// Losing focus because another window became active, or because a popup opened, does not count as
// leaving the field, so OnExit stays quiet then.
bool IsExit(const QFocusEvent *event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

QString DecimalSeparator()
{
    return QLocale().decimalPoint();
}

} // namespace

// ---------------------------------------------------------------- TSpinEdit

TSpinEdit::TSpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setKeyboardTracking(true);
    setAccelerated(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
    SetText(QStringLiteral("0"));
}

// Checks characters only, not the number: an empty text or a lone "-" is accepted, so the user can
// pass through such states while typing. Value() does the real parsing.
QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    const QString separator = DecimalSeparator();
    for (const QChar c : input) {
        if (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || separator.contains(c))
            continue;
        return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const QString text = Text().trimmed();
    // Parsing in 64 bits lets the range test see a number such as 3000000000, which then gives
    // minValue_, as unreadable text does. A readable number is not limited here: with limits 0 to
    // 100, "500" still reads as 500.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return minValue_;
    return static_cast<int>(value);
}

int TSpinEdit::CheckValue(int value) const
{
    // Equal limits mean no limits, so with 0 and 0 any value passes.
    if (maxValue_ != minValue_) {
        if (value < minValue_)
            return minValue_;
        if (value > maxValue_)
            return maxValue_;
    }
    return value;
}

void TSpinEdit::SetValue(int value)
{
    SetText(QString::number(CheckValue(value)));
}

QString TSpinEdit::Text() const
{
    return lineEdit()->text();
}

void TSpinEdit::SetText(const QString &text)
{
    if (lineEdit()->text() == text)
        return;
    // OnChange runs inside setText, so the flag must be put back even when the handler throws;
    // otherwise later typing would count as a program change. Restoring the old value instead of
    // false keeps nested calls from a handler right.
    const bool was = programmatic_;
    programmatic_ = true;
    try {
        lineEdit()->setText(text);
    } catch (...) {
        programmatic_ = was;
        throw;
    }
    programmatic_ = was;
}

void TSpinEdit::TextChanged()
{
    if (!OnChange)
        return;
    if (programmatic_)
        OnChange(this);
    else
        RunGuarded(this, [this] { OnChange(this); });
}

void TSpinEdit::stepBy(int steps)
{
    // Computed in 64 bits because a step near the limits of int would overflow, then narrowed
    // before CheckValue, which may have no limits to apply. With value 95, increment 10 and
    // maximum 100, one step up gives 105 and then 100.
    const long long next = static_cast<long long>(Value()) + static_cast<long long>(steps) * increment_;
    const long long bounded = std::clamp<long long>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // A step is the user's action: its change event is guarded.
    const bool was = programmatic_;
    programmatic_ = false;
    const QString text = QString::number(CheckValue(static_cast<int>(bounded)));
    if (lineEdit()->text() != text)
        lineEdit()->setText(text);
    programmatic_ = was;
}

void TSpinEdit::focusOutEvent(QFocusEvent *event)
{
    if (IsExit(event)) {
        RunGuarded(this, [this] {
            if (OnExit)
                OnExit(this);
        });
        // Runs after OnExit, so that handler still sees the number as typed: with limits 0 to 100
        // it reads 500, and only then does the text become "100". Unreadable text is not rewritten
        // here, since Value() gives the minimum for it.
        RunGuarded(this, [this] {
            if (CheckValue(Value()) != Value())
                SetValue(Value());
        });
    }
    QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent *event)
{
    // The wheel does not change the value; an ignored event goes on to the parent, which can
    // scroll.
    event->ignore();
}

// ---------------------------------------------------------------- TAdvCalculatorDropdown

TAdvCalculatorDropdown::TAdvCalculatorDropdown(QWidget *parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // The inner edit holds the real focus, so focus and key events are caught by the event filter
    // below. The button takes no focus, so pressing it does not make the user leave the field.
    setFocusProxy(edit_);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setArrowType(Qt::DownArrow);
    button_->setAutoRaise(false);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, &TAdvCalculatorDropdown::TextChanged);
    connect(button_, &QToolButton::clicked, this, [this] { RunGuarded(this, [this] { DropDown(); }); });
    SetValue(0.0);
}

void TAdvCalculatorDropdown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The button takes at most a third of a narrow control: 10 pixels of 30, but 17 of 60.
    const int buttonWidth = std::min(17, width() / 3);
    edit_->setGeometry(0, 0, width() - buttonWidth, height());
    button_->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
}

QString TAdvCalculatorDropdown::Text() const
{
    return edit_->text();
}

void TAdvCalculatorDropdown::SetText(const QString &text)
{
    if (edit_->text() == text)
        return;
    const bool was = programmatic_;
    programmatic_ = true;
    try {
        edit_->setText(text);
    } catch (...) {
        programmatic_ = was;
        throw;
    }
    programmatic_ = was;
}

double TAdvCalculatorDropdown::Value()
{
    // Reading an empty field writes "0" into it, which raises OnChange. A handler that calls
    // Value() after the user has cleared the field is therefore entered a second time.
    if (edit_->text().isEmpty())
        SetText(QStringLiteral("0"));
    bool ok = false;
    const double value = pultara::platform::ParseUserNumber(edit_->text(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

void TAdvCalculatorDropdown::SetValue(double value)
{
    // The text is the only store, so a later Value() returns the number with precision_ decimals,
    // not the original double.
    SetText(pultara::platform::FormatFixed(value, precision_));
}

void TAdvCalculatorDropdown::TextChanged()
{
    if (!OnChange)
        return;
    if (programmatic_)
        OnChange(this);
    else
        RunGuarded(this, [this] { OnChange(this); });
}

bool TAdvCalculatorDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_) {
        if (event->type() == QEvent::FocusOut) {
            auto *focus = static_cast<QFocusEvent *>(event);
            if (IsExit(focus) && !(popup_ && popup_->isVisible())) {
                RunGuarded(this, [this] {
                    if (OnExit)
                        OnExit(this);
                });
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
                DropDown();
                return true;
            }
            const QString text = key->text();
            // Keys without printable text, such as arrows and Backspace, pass through; returning
            // true swallows the rest before the edit sees them.
            if (!text.isEmpty() && text.at(0).isPrint()) {
                const QString separator = DecimalSeparator();
                const QChar c = text.at(0);
                if (!(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || separator.contains(c)
                      || QLocale().groupSeparator().contains(c)))
                    return true; // not part of a number
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAdvCalculatorDropdown::DropDown()
{
    // The popup is created once, belongs to this control and is reused; Start clears the previous
    // calculation on each opening.
    if (!popup_)
        popup_ = new TCalculatorPopup(this);
    popup_->Start(Value());
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    popup_->setFocus(Qt::PopupFocusReason);
}

void TAdvCalculatorDropdown::CalculatorResult(double value)
{
    // The calculator's result is the user's change.
    const QString text = pultara::platform::FormatFixed(value, precision_);
    // Goes past SetText so that programmatic_ is not set and OnChange runs guarded. An identical
    // text raises nothing.
    if (edit_->text() != text)
        edit_->setText(text);
    edit_->setFocus(Qt::PopupFocusReason);
}

// ---------------------------------------------------------------- TCalculatorPopup

TCalculatorPopup::TCalculatorPopup(TAdvCalculatorDropdown *owner)
    : QFrame(owner, Qt::Popup), owner_(owner), display_(new QLabel(this))
{
    setFrameShape(QFrame::Box);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    display_->setTextFormat(Qt::PlainText);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setFrameShape(QFrame::Panel);
    display_->setFrameShadow(QFrame::Sunken);
    display_->setMinimumWidth(120);
    layout->addWidget(display_);
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    const QString separator = DecimalSeparator();
    const QStringList keys = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("/"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("*"),
                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("-"),
                              QStringLiteral("0"), separator,          QStringLiteral("="), QStringLiteral("+"),
                              QStringLiteral("C"), QStringLiteral("OK")};
    for (int i = 0; i < keys.size(); ++i) {
        auto *button = new QPushButton(keys[i], this);
        // Focus stays on the popup, so the keyboard still works after a click on a key.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(keys[i] == QStringLiteral("OK") ? 58 : 28, 22);
        const QString key = keys[i];
        connect(button, &QPushButton::clicked, this, [this, key] { RunGuarded(owner_, [&] { Key(key); }); });
        // The first 16 keys fill a 4 by 4 grid, for example index 6 at row 1, column 2. The last
        // two share the fifth row, two columns each.
        if (i < 16)
            grid->addWidget(button, i / 4, i % 4);
        else if (i == 16)
            grid->addWidget(button, 4, 0, 1, 2);
        else
            grid->addWidget(button, 4, 2, 1, 2);
    }
    layout->addLayout(grid);
}

void TCalculatorPopup::Start(double value)
{
    accumulator_ = 0.0;
    operator_ = QChar();
    entry_ = pultara::platform::FormatFixed(value, owner_->Precision());
    // The first digit replaces the shown number, while an operator uses it as its left operand.
    fresh_ = true;
    display_->setText(entry_);
}

QString TCalculatorPopup::Display() const
{
    return display_->text();
}

double TCalculatorPopup::Current() const
{
    bool ok = false;
    const double value = pultara::platform::ParseUserNumber(entry_, &ok);
    return ok ? value : 0.0;
}

// Works strictly from left to right, without precedence: an operator key first completes the
// pending operation, then becomes the pending one. For 2 + 3 * 4 =, "+" stores 2, "*" stores 5 and
// "=" gives 20. accumulator_ keeps the unrounded result while entry_ holds the formatted one, so
// with two decimals 1 / 3 * 3 = gives 1, but 1 / 3 = * 3 = gives 0.99.
void TCalculatorPopup::Key(const QString &key)
{
    const QString separator = DecimalSeparator();
    if (key.size() == 1 && key.at(0).isDigit()) {
        if (fresh_)
            entry_.clear();
        fresh_ = false;
        entry_ += key;
    } else if (key == separator) {
        if (fresh_) {
            entry_ = QStringLiteral("0");
            fresh_ = false;
        }
        if (!entry_.contains(separator))
            entry_ += separator;
    } else if (key == QStringLiteral("C")) {
        Start(0.0);
        return;
    } else if (key == QStringLiteral("+") || key == QStringLiteral("-") || key == QStringLiteral("*")
               || key == QStringLiteral("/") || key == QStringLiteral("=")) {
        const double value = Current();
        double result = value;
        if (operator_ == QLatin1Char('+'))
            result = accumulator_ + value;
        else if (operator_ == QLatin1Char('-'))
            result = accumulator_ - value;
        else if (operator_ == QLatin1Char('*'))
            result = accumulator_ * value;
        else if (operator_ == QLatin1Char('/'))
            result = value != 0.0 ? accumulator_ / value : 0.0;
        // An overflow becomes 0, so infinity never enters the next operation.
        if (!std::isfinite(result))
            result = 0.0;
        accumulator_ = result;
        operator_ = key == QStringLiteral("=") ? QChar() : key.at(0);
        entry_ = pultara::platform::FormatFixed(result, owner_->Precision());
        fresh_ = true;
    } else if (key == QStringLiteral("OK")) {
        // Completes a pending operation first, so 2 + 3 OK delivers 5.
        Key(QStringLiteral("="));
        Accept();
        return;
    }
    display_->setText(entry_);
}

void TCalculatorPopup::Accept()
{
    // Hidden before the result is delivered, so an OnChange handler runs with the popup already
    // closed.
    hide();
    owner_->CalculatorResult(Current());
}

void TCalculatorPopup::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        owner_->Editor()->setFocus(Qt::PopupFocusReason);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        RunGuarded(owner_, [this] { Key(QStringLiteral("OK")); });
        return;
    case Qt::Key_Backspace:
        // Only a number being typed can be shortened; a result or the starting value stays whole.
        if (!fresh_ && !entry_.isEmpty()) {
            entry_.chop(1);
            display_->setText(entry_);
        }
        return;
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty()) {
        QString key = text.left(1);
        // Either character works as the decimal key, whatever the locale uses.
        if (key == QStringLiteral(".") || key == QStringLiteral(","))
            key = DecimalSeparator();
        if (key.toUpper() == QStringLiteral("C"))
            key = QStringLiteral("C");
        RunGuarded(owner_, [&] { Key(key); });
        return;
    }
    QFrame::keyPressEvent(event);
}
