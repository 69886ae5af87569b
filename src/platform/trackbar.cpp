/*
 * Wraps a QSlider but keeps the position itself. Calls from code and moves of the slider meet in
 * Apply, which clamps the value, brings the slider into line and fires OnChange only on a real
 * change.
 */
#include "platform/trackbar.h"

#include "platform/application.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

TAdvTrackBar::TAdvTrackBar(QWidget *parent) : QWidget(parent), slider_(new QSlider(Qt::Horizontal, this))
{
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(slider_);
    slider_->setFocusPolicy(Qt::StrongFocus);
    slider_->setRange(min_, max_);
    slider_->setPageStep(pageSize_);
    slider_->setTickPosition(QSlider::NoTicks);
    connect(slider_, &QSlider::valueChanged, this, &TAdvTrackBar::UserMoved);
    Layout();
}

void TAdvTrackBar::SetRange(int minimum, int maximum)
{
    min_ = minimum;
    // std::clamp needs a maximum not below the minimum: SetRange(5, 2) becomes 5 to 5.
    max_ = std::max(minimum, maximum);
    {
        // A narrower range can move the slider's value, and an unblocked signal would count as a
        // user move.
        const QSignalBlocker blocker(slider_);
        slider_->setRange(min_, max_);
    }
    Apply(position_, false);
    update();
}

void TAdvTrackBar::SetPosition(int value)
{
    Apply(value, false);
}

void TAdvTrackBar::SetPageSize(int value)
{
    pageSize_ = value;
    slider_->setPageStep(value);
}

void TAdvTrackBar::Apply(int value, bool byUser)
{
    const int clamped = std::clamp(value, min_, max_);
    if (slider_->value() != clamped) {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(clamped);
    }
    if (clamped == position_)
        return;
    // Stored before OnChange, so a handler that sets the same position again ends at the check
    // above.
    position_ = clamped;
    update();
    if (!OnChange)
        return;
    // Exceptions must not pass through Qt's signal delivery; after a call from code they reach the
    // caller.
    if (byUser)
        pultara::platform::RunGuarded(this, [this] { OnChange(this); });
    else
        OnChange(this);
}

void TAdvTrackBar::UserMoved(int value)
{
    Apply(value, true);
}

void TAdvTrackBar::SetTrackLabelVisible(bool visible)
{
    labelVisible_ = visible;
    Layout();
    update();
}

void TAdvTrackBar::SetTrackLabelFormat(const QString &format)
{
    format_ = format;
    update();
    // Paints at once, even if the caller does not return to the message loop soon.
    repaint();
}

QString TAdvTrackBar::TrackLabelText() const
{
    QString text = format_;
    return text.replace(QStringLiteral("%d"), QString::number(position_));
}

void TAdvTrackBar::Layout()
{
    const int labelHeight = labelVisible_ ? fontMetrics().height() + 1 : 0;
    // With height 30 and a label of 14, the slider gets 16, and never less than 10.
    slider_->setGeometry(0, 0, width(), std::max(10, height() - labelHeight));
}

void TAdvTrackBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void TAdvTrackBar::paintEvent(QPaintEvent *)
{
    if (!labelVisible_)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // QRect::bottom() is the slider's last pixel row, so the label starts one below.
    const int top = slider_->geometry().bottom() + 1;
    painter.drawText(QRect(0, top, width(), height() - top), Qt::AlignHCenter | Qt::AlignTop, TrackLabelText());
}
