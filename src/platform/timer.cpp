/*
 * Turns each QTimer timeout into a queued Dispatch, which calls OnTimer only if no setting has
 * changed since.
 */
#include "platform/timer.h"

#include "platform/application.h"

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TTimer::Elapsed);
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::SetInterval(int milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Update();
}

void TTimer::Update()
{
    // A queued Dispatch cannot be taken back, but the new number makes it return early.
    ++generation_;
    pending_ = false;
    if (enabled_ && interval_ > 0)
        timer_.start(interval_);
    else
        timer_.stop();
}

void TTimer::Elapsed()
{
    if (pending_)
        return;
    pending_ = true;
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(this, [this, generation] { Dispatch(generation); }, Qt::QueuedConnection);
}

void TTimer::Dispatch(quint64 generation)
{
    // Leaves pending_ alone, since it may already belong to a newer tick.
    if (generation != generation_)
        return;
    // Cleared before OnTimer runs, so Elapsed can queue further ticks while a handler sits in a
    // modal dialog.
    pending_ = false;
    if (!enabled_ || interval_ <= 0 || !OnTimer)
        return;
    pultara::platform::RunGuarded(this, [this] { OnTimer(this); });
}
